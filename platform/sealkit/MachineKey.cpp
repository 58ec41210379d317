/*
 * Reads the machine key from its file, or makes one when there is none and the caller allows it.
 * machineKey() drives at most two rounds: readKeyFile() reports Ok, Missing or Failed, and only
 * Missing leads on to createKeyFile(), which reports Created, Exists or Failed. Exists means that
 * another process was faster, so the next round reads the key that process made. The file is the
 * only state shared between calls and processes, and link() decides who wins it.
 */
#include "sealkit/MachineKey.h"

#include <cryptopp/osrng.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "sealkit/Sealkit.h"

namespace platform::sealkit::detail {
namespace {

namespace fs = std::filesystem;
using CryptoPP::SecByteBlock;

std::string systemText(int err) { return std::generic_category().message(err); }

// Callers may pass null when they do not want the reason; the text is then dropped.
void setError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// Owns one descriptor; closes it when destroyed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failed close is seen by the caller.
  int release() {
    // The descriptor is marked as gone even when close() fails, so the destructor cannot close the
    // same number a second time.
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Reads until `size` bytes or end of file. A short file is no failure: 16 bytes in the file give
// true with got = 16, and the caller judges the length. False means a read error, with errno still
// set.
bool readAll(int fd, unsigned char* out, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
    // A signal before any byte arrived only interrupts the call; nothing is lost by asking again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// write() may take only part of the data, so the loop goes on from `done` until everything is
// handed over.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

enum class Read { Ok, Missing, Failed };

// Fills `key` only on Ok. The checks run on the opened descriptor and not on the path, so the file
// that is checked is the file that is read, even if the name is pointed elsewhere in between.
Read readKeyFile(const fs::path& file, SecByteBlock& key, std::string* error) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    // Only an absent file may lead to a new key. Any other error, such as denied access, is a
    // failure, since a key may well be there.
    if (errno == ENOENT) return Read::Missing;
    setError(error, "sealkit: cannot open key file " + file.string() + ": " + systemText(errno));
    return Read::Failed;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    setError(error, "sealkit: cannot stat key file " + file.string() + ": " + systemText(errno));
    return Read::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    setError(error, "sealkit: key file " + file.string() + " is not a regular file; refused");
    return Read::Failed;
  }
  if (st.st_uid != ::geteuid()) {
    setError(error, "sealkit: key file " + file.string() + " belongs to another user; refused");
    return Read::Failed;
  }
  // Any bit for group or others is enough: 0640 & 077 is 040, so it is refused, while 0600 and
  // 0400 give 0 and pass.
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    // Masked with 07777 the mode has at most four octal digits, which fit the buffer with their
    // terminator.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    setError(error, "sealkit: key file " + file.string() + " is open to group or others (mode " +
                        mode + "); refused, make it owner-only (chmod 600)");
    return Read::Failed;
  }
  // One byte more than a key, so that a longer file is seen.
  SecByteBlock buffer(kKeyBytes + 1);
  std::size_t got = 0;
  if (!readAll(fd.get(), buffer.data(), buffer.size(), got)) {
    setError(error, "sealkit: cannot read key file " + file.string() + ": " + systemText(errno));
    return Read::Failed;
  }
  // With a 4096-byte file the read stops at 33 bytes, so the true size is unknown and the text
  // says "more than 32"; a 16-byte file is reported as 16.
  if (got != kKeyBytes) {
    setError(error, "sealkit: key file " + file.string() + " has " +
                        (got > kKeyBytes ? "more than " + std::to_string(kKeyBytes)
                                         : std::to_string(got)) +
                        " bytes, a machine key has " + std::to_string(kKeyBytes) + "; refused");
    return Read::Failed;
  }
  key.Assign(buffer.data(), kKeyBytes);
  return Read::Ok;
}

// Missing parent folders are made owner-only: the key's folder is nobody
// else's business.
bool makeParents(const fs::path& file, std::string* error) {
  std::vector<fs::path> missing;
  std::error_code ec;
  // Walks upwards to the first folder that exists. For /a/b/c/machine.key with only /a present it
  // collects /a/b/c, then /a/b.
  for (fs::path p = file.parent_path(); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    // The root is its own parent; without this stop the walk would never end there.
    if (p == p.parent_path()) break;
  }
  // Backwards, outermost folder first, because mkdir() makes only one level. EEXIST is accepted
  // since another process may be making the same folders.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      setError(error, "sealkit: cannot create folder " + it->string() + ": " + systemText(errno));
      return false;
    }
  }
  return true;
}

enum class Create { Created, Exists, Failed };

// The new key is written in full to a private temporary file and then linked
// to its name: link() never replaces, and a racing reader sees either no file
// or the whole key, never a half-written one.
Create createKeyFile(const fs::path& file, SecByteBlock& key, std::string* error) {
  if (!makeParents(file, error)) return Create::Failed;
  CryptoPP::AutoSeededRandomPool rng;
  SecByteBlock fresh(kKeyBytes);
  rng.GenerateBlock(fresh.data(), fresh.size());
  // Together with the pid, the random tag keeps the temporary names of concurrent creators apart.
  std::uint32_t tag = 0;
  rng.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(&tag), sizeof tag);
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".new-%ld-%08x", static_cast<long>(::getpid()), tag);
  // In the same folder as the key, because link() cannot cross file systems. For machine.key the
  // name has the form .machine.key.new-<pid>-<8 hex digits>.
  const fs::path temp = file.parent_path() / ("." + file.filename().string() + suffix);

  // O_EXCL fails if the name is taken, so an existing file or link is never written through.
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) {
    setError(error, "sealkit: cannot create key file " + temp.string() + ": " + systemText(errno));
    return Create::Failed;
  }
  // The umask may have taken bits away; the mode is exactly owner read/write.
  const bool written = ::fchmod(fd.get(), 0600) == 0 &&
                       writeAll(fd.get(), fresh.data(), fresh.size()) && ::fsync(fd.get()) == 0;
  // Saved at once, because the close that follows may overwrite errno; the message then names the
  // step that failed first.
  const int writeErrno = errno;
  const int closed = fd.release();
  const int closeErrno = errno;
  if (closed != 0 || !written) {
    ::unlink(temp.c_str());
    setError(error, "sealkit: cannot write key file " + temp.string() + ": " +
                        systemText(written ? closeErrno : writeErrno));
    return Create::Failed;
  }
  const int linked = ::link(temp.c_str(), file.c_str());
  // Saved before the unlink below, which may change errno, as the choice between Exists and Failed
  // hangs on it.
  const int linkErrno = errno;
  ::unlink(temp.c_str());
  if (linked != 0) {
    if (linkErrno == EEXIST) return Create::Exists;
    setError(error,
             "sealkit: cannot create key file " + file.string() + ": " + systemText(linkErrno));
    return Create::Failed;
  }
  // Handed over only after the link succeeded, so the caller never gets a key that is not in the
  // file.
  key.swap(fresh);
  return Create::Created;
}

}  // namespace

// Round 0 may find the file missing, lose the race and get Exists; round 1 then reads the winner's
// key. Failed ends the call in either step, so a refused file is never replaced.
std::optional<SecByteBlock> machineKey(const fs::path& file, bool create, std::string* error) {
  SecByteBlock key;
  // A second round reads the key of a process that created it first.
  for (int round = 0; round < 2; ++round) {
    switch (readKeyFile(file, key, error)) {
      case Read::Ok:
        return key;
      case Read::Failed:
        return std::nullopt;
      case Read::Missing:
        break;
    }
    // Opening a text must not create a key, as a fresh one could not open anything sealed before.
    if (!create) {
      setError(error, "sealkit: no machine key at " + file.string() +
                          " (the text was sealed with a key this machine does not have)");
      return std::nullopt;
    }
    switch (createKeyFile(file, key, error)) {
      case Create::Created:
        return key;
      case Create::Failed:
        return std::nullopt;
      case Create::Exists:
        break;
    }
  }
  // Reached when both rounds found the file missing and yet met it when linking; giving up here
  // keeps the loop from running without end.
  setError(error, "sealkit: key file " + file.string() + " appeared and vanished while read");
  return std::nullopt;
}

}  // namespace platform::sealkit::detail
