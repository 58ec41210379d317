#pragma once
// Stand-in for sealkit.dll: authenticated encryption of short texts (the
// stored connection string MONCONNECT) with a machine key. AES-256-GCM with a
// random 96-bit nonce per call; a sealed text is "SK1:" + base64 of
// nonce|ciphertext|tag, plain ASCII that fits a REG_SZ value. The machine key
// is 32 random bytes in an owner-only file (mode 0600), created on first use;
// its path is the HKLM setting below, else <root>/sealkit/machine.key. A key
// file with another size or with group/other permissions is refused, never
// replaced. Neither plaintext nor key ever goes into an error text or a log.
// Free functions, no state kept between calls; no exceptions cross them.
// Thread: any; several processes may race to create the key and end with one.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::sealkit {

// Version prefix of a sealed text.
inline constexpr std::string_view kPrefix = "SK1:";
inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;

// HKLM key and value naming the key file (a Windows or native absolute path).
inline constexpr const char* kSettingsKey = "SOFTWARE\\ZelSoft\\Sealkit";
inline constexpr const char* kKeyFileValue = "KeyFile";

// Seals `plain` with the machine key, creating the key when there is none.
// nullopt with a reason in *error when the key cannot be had.
std::optional<std::string> encrypts(std::string_view plain, std::string* error = nullptr);

// Opens a text made by encrypts(). nullopt with a reason in *error when the
// text is not of this version, is damaged, cut or altered, was sealed with
// another key, or the machine key is missing or refused. Never creates a key.
std::optional<std::string> decrypts(std::string_view cipher, std::string* error = nullptr);

// The native path of the key file from the setting (default when the value is
// missing or empty). nullopt with a reason when the setting cannot be read,
// is not a text, or is not an absolute path.
std::optional<std::filesystem::path> keyFilePath(std::string* error = nullptr);

}  // namespace platform::sealkit
