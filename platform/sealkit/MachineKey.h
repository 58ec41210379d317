#pragma once
// The machine key file of sealkit: reads and checks an existing key file and
// creates a new one without ever overwriting a file that is there. Internal to
// platform_sealkit. Thread: any.

#include <cryptopp/secblock.h>

#include <filesystem>
#include <optional>
#include <string>

namespace platform::sealkit::detail {

// The key in `file`, created with fresh random bytes when the file is missing
// and `create` is set. A second process that creates it at the same moment
// gets the winner's key. nullopt with a reason when the file is refused
// (size, permissions, owner, not a regular file) or cannot be read or made.
std::optional<CryptoPP::SecByteBlock> machineKey(const std::filesystem::path& file, bool create,
                                                 std::string* error);

}  // namespace platform::sealkit::detail
