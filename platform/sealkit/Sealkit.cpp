/*
 * Seals short texts with AES-GCM under the machine key and opens them again. encrypts() and
 * decrypts() are thin shells that turn exceptions into an error text; seal() and open() do the
 * work. Both get the key through loadKey(), which asks keyFilePath() for the place and
 * detail::machineKey() for the bytes, and only sealing may create it. Both sides must agree on the
 * layout nonce, body, tag and on the prefix as authenticated data. The key is loaded anew on each
 * call, so a changed setting or file takes effect with the next one.
 */
#include "sealkit/Sealkit.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/gcm.h>
#include <cryptopp/osrng.h>

#include <exception>

#include "machine/Machine.h"
#include "registry/RegKey.h"
#include "sealkit/MachineKey.h"
#include "winpath/WinPath.h"

namespace platform::sealkit {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using CryptoPP::byte;
using CryptoPP::SecByteBlock;

void setError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

const byte* bytes(std::string_view text) {
  // Crypto++ is given a valid pointer even for an empty text.
  static const byte kNone = 0;
  // data() of an empty string_view may be null; the static byte stands in as an address that is
  // never read, its length being 0.
  return text.empty() ? &kNone : reinterpret_cast<const byte*>(text.data());
}

// The version prefix is authenticated too, so a body cannot be moved under
// another version's prefix.
const byte* aad() { return bytes(kPrefix); }

std::string toBase64(const std::string& blob) {
  std::string out;
  // The final false turns off line breaks, which keeps the text on one line and lets fromBase64()
  // compare it exactly. The source takes ownership of the filters made with new, so nothing is
  // deleted here.
  CryptoPP::StringSource source(blob, true,
                                new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out), false));
  return out;
}

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Strict: Crypto++'s decoder skips characters it does not know, so the text
// is checked first and must be the canonical encoding of what it decodes to.
std::optional<std::string> fromBase64(std::string_view text) {
  // Base64 comes in groups of four. Refusing the empty text here also keeps the index from the
  // end, below, within bounds.
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::size_t pad = 0;
  while (pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
  // At most two closing '=' were counted as padding, so "A===" fails here on its first '='.
  for (std::size_t i = 0; i < text.size() - pad; ++i)
    if (!isBase64Char(text[i])) return std::nullopt;
  std::string blob;
  CryptoPP::StringSource source(reinterpret_cast<const byte*>(text.data()), text.size(), true,
                                new CryptoPP::Base64Decoder(new CryptoPP::StringSink(blob)));
  // Catches spare bits that decoding drops: "AB==" decodes to one zero byte, which encodes to
  // "AA==", so it is refused. Each blob thus has exactly one accepted text.
  if (toBase64(blob) != text) return std::nullopt;
  return blob;
}

// "SK<digits>:" names a version; anything else is not a sealed text at all.
std::string versionError(std::string_view cipher) {
  const std::size_t colon = cipher.find(':');
  // One to six digits may stand between "SK" and the colon. "SK2:..." has its colon at 3 and is
  // reported as version SK2; "SK:..." has it at 2 and is no sealed text.
  bool versioned = cipher.size() > 2 && cipher.substr(0, 2) == "SK" &&
                   colon != std::string_view::npos && colon > 2 && colon <= 8;
  for (std::size_t i = 2; versioned && i < colon; ++i)
    versioned = cipher[i] >= '0' && cipher[i] <= '9';
  // Quotes only the part before the colon, at most eight characters, so the rest of the input
  // stays out of the message.
  if (versioned)
    return "sealkit: sealed text of version " + std::string(cipher.substr(0, colon)) +
           ", this sealkit reads only " + std::string(kPrefix.substr(0, kPrefix.size() - 1));
  return "sealkit: not a sealed text (it does not start with " + std::string(kPrefix) + ")";
}

std::optional<SecByteBlock> loadKey(bool create, std::string* error) {
  const auto file = keyFilePath(error);
  if (!file) return std::nullopt;
  return detail::machineKey(*file, create, error);
}

std::optional<std::string> seal(std::string_view plain, std::string* error) {
  auto key = loadKey(true, error);
  if (!key) return std::nullopt;
  // One buffer for all three parts: a plain text of 16 bytes needs 12 + 16 + 16 = 44, which
  // becomes 60 base64 characters, or 64 with the prefix.
  std::string blob(kNonceBytes + plain.size() + kTagBytes, '\0');
  byte* nonce = reinterpret_cast<byte*>(blob.data());
  byte* body = nonce + kNonceBytes;
  byte* tag = body + plain.size();
  CryptoPP::AutoSeededRandomPool rng;
  // A fresh nonce for every call is essential: GCM loses its protection when one key meets the
  // same nonce twice. It also makes two sealings of one text differ.
  rng.GenerateBlock(nonce, kNonceBytes);
  CryptoPP::GCM<CryptoPP::AES>::Encryption cipher;
  cipher.SetKeyWithIV(key->data(), key->size(), nonce, kNonceBytes);
  cipher.EncryptAndAuthenticate(body, tag, kTagBytes, nonce, kNonceBytes, aad(), kPrefix.size(),
                                bytes(plain), plain.size());
  return std::string(kPrefix) + toBase64(blob);
}

// The shape of the text is checked before the key is loaded, so a damaged text is reported as such
// even on a machine without a key.
std::optional<std::string> open(std::string_view text, std::string* error) {
  if (text.substr(0, kPrefix.size()) != kPrefix) {
    setError(error, versionError(text));
    return std::nullopt;
  }
  const auto blob = fromBase64(text.substr(kPrefix.size()));
  if (!blob) {
    setError(error, "sealkit: damaged sealed text (not valid base64)");
    return std::nullopt;
  }
  // Nonce and tag alone take 28 bytes. Exactly 28 is valid, the sealing of an empty text; less
  // would make bodySize below wrap around.
  if (blob->size() < kNonceBytes + kTagBytes) {
    setError(error, "sealkit: damaged sealed text (too short)");
    return std::nullopt;
  }
  auto key = loadKey(false, error);
  if (!key) return std::nullopt;
  const std::size_t bodySize = blob->size() - kNonceBytes - kTagBytes;
  const byte* nonce = reinterpret_cast<const byte*>(blob->data());
  const byte* body = nonce + kNonceBytes;
  const byte* tag = body + bodySize;
  // Wiped when it goes out of scope: on a failed check it holds unverified bytes.
  SecByteBlock plain(bodySize == 0 ? 1 : bodySize);
  CryptoPP::GCM<CryptoPP::AES>::Decryption cipher;
  cipher.SetKeyWithIV(key->data(), key->size(), nonce, kNonceBytes);
  // The prefix and lengths must match what seal() passed, or the tag fails. The plain text is
  // returned only after this check.
  if (!cipher.DecryptAndVerify(plain.data(), tag, kTagBytes, nonce, kNonceBytes, aad(),
                               kPrefix.size(), body, bodySize)) {
    setError(error,
             "sealkit: sealed text fails its check (altered, cut, or sealed with another key)");
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(plain.data()), bodySize);
}

}  // namespace

// Every way to fail, a thrown exception included, ends in nullopt with a reason; the file itself
// is not touched or looked for.
std::optional<fs::path> keyFilePath(std::string* error) {
  try {
    reg::RegKey key;
    const std::string where = std::string("HKLM\\") + kSettingsKey + " " + kKeyFileValue;
    std::string value;
    reg::LStatus status = key.open(reg::Hive::LocalMachine, kSettingsKey);
    // Queried only after a successful open, so `status` holds the first failure and the tests
    // below cover both steps.
    if (status == reg::kErrorSuccess) status = key.queryString(kKeyFileValue, value);
    // A missing key, a missing value and an empty value all mean the default. Other errors do not
    // fall back to it, since that could silently pick a different key.
    if (status == reg::kErrorFileNotFound || (status == reg::kErrorSuccess && value.empty())) {
      return machineRoot() / "sealkit" / "machine.key";
    }
    if (status == reg::kErrorInvalidData) {
      setError(error, "sealkit: setting " + where + " is not a text");
      return std::nullopt;
    }
    if (status != reg::kErrorSuccess) {
      setError(error, "sealkit: cannot read setting " + where + ": " + key.lastErrorText());
      return std::nullopt;
    }
    fs::path file = winpath::toNative(value);
    // A relative key path would follow the working folder and find another key.
    if (!file.is_absolute() || !file.has_filename()) {
      // has_filename() refuses a path that ends in a separator and so names a folder.
      setError(error, "sealkit: setting " + where + " is not an absolute file path: " + value);
      return std::nullopt;
    }
    return file;
  } catch (const std::exception& e) {
    setError(error, std::string("sealkit: cannot find the key file: ") + e.what());
    return std::nullopt;
  }
}

// Crypto++ reports trouble, such as a failing random source, by throwing; the catch keeps that
// from the caller.
std::optional<std::string> encrypts(std::string_view plain, std::string* error) {
  try {
    return seal(plain, error);
  } catch (const std::exception& e) {
    setError(error, std::string("sealkit: cannot seal: ") + e.what());
    return std::nullopt;
  }
}

std::optional<std::string> decrypts(std::string_view cipher, std::string* error) {
  try {
    return open(cipher, error);
  } catch (const std::exception& e) {
    setError(error, std::string("sealkit: cannot open: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace platform::sealkit
