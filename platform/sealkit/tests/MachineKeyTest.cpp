/*
 * Exercises the machine key file through the public calls encrypts(), decrypts() and
 * keyFilePath(), against real files in a temporary root. One group of tests checks that a key is
 * created once and reused; another puts an unsuitable file or folder in its place and checks that
 * it is refused and left untouched. The last forks processes that all need a key at once. Each
 * scenario starts from its own root, because a key left by an earlier one would be found and
 * reused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sealkit/Sealkit.h"
#include "testing/TempRoot.h"

namespace platform::sealkit {
namespace {

namespace fs = std::filesystem;

// The place used when no setting names another file. Inside platform::sealkit, `testing::` finds
// platform::testing, whereas googletest's own names need the leading `::`.
fs::path defaultKeyFile(const testing::TempRoot& root) {
  return root.path() / "sealkit" / "machine.key";
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the permission bits and the special bits above them, so an unexpected set-uid bit would
// show in a comparison as well.
unsigned mode(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

// Returns void because ASSERT_ needs that; a failure leaves only this helper, not the test that
// called it.
void writeFile(const fs::path& file, const std::string& data, unsigned fileMode) {
  fs::create_directories(file.parent_path());
  {
    // The inner scope closes the stream, so the data is in the file before the mode is set. The
    // explicit chmod makes the mode independent of the umask.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << data;
  }
  ASSERT_EQ(::chmod(file.c_str(), fileMode), 0);
}

TEST(MachineKey, IsCreatedOwnerOnlyAndReused) {
  testing::TempRoot root;
  const fs::path file = defaultKeyFile(root);
  // Makes sure that the key seen later was made by the call below and was not there before.
  ASSERT_FALSE(fs::exists(file));
  const auto first = encrypts("Password=hunter2");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(keyFilePath(), file);
  EXPECT_EQ(mode(file), 0600u);
  const std::string key = contents(file);
  EXPECT_EQ(key.size(), kKeyBytes);

  const auto second = encrypts("Password=hunter2");
  ASSERT_TRUE(second.has_value());
  // Comparing the bytes shows reuse directly: a replaced key of the same size would pass a check
  // of the size alone.
  EXPECT_EQ(contents(file), key);
  EXPECT_EQ(decrypts(*first), "Password=hunter2");
  EXPECT_EQ(decrypts(*second), "Password=hunter2");
  // Only the key: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(MachineKey, IsRefusedWhenOpenToGroupOrOthersAndLeftAsItIs) {
  // The modes cover reading and writing, for group and for others: 0640 opens only group read,
  // 0602 only write for others. The owner's bits stay 06, so nothing else can cause the refusal.
  for (unsigned badMode : {0640u, 0604u, 0660u, 0644u, 0602u, 0620u}) {
    testing::TempRoot root;
    const fs::path file = defaultKeyFile(root);
    // Sealed while the key is still acceptable, so that decrypts() below gets a valid text and can
    // fail only because of the file.
    const auto sealed = encrypts("Password=hunter2");
    ASSERT_TRUE(sealed.has_value());
    const std::string key = contents(file);
    ASSERT_EQ(::chmod(file.c_str(), badMode), 0);

    std::string error;
    EXPECT_FALSE(encrypts("Password=hunter2", &error).has_value()) << badMode;
    EXPECT_NE(error.find("group or others"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(decrypts(*sealed, &error).has_value()) << badMode;
    EXPECT_NE(error.find("group or others"), std::string::npos) << error;
    EXPECT_EQ(mode(file), badMode);
    EXPECT_EQ(contents(file), key);
  }
}

TEST(MachineKey, IsRefusedWhenOfTheWrongSizeAndLeftAsItIs) {
  // 31 and 33 sit directly on either side of the valid 32; 0 and 4096 cover an empty file and one
  // far too long.
  for (std::size_t size :
       {std::size_t{0}, std::size_t{16}, kKeyBytes - 1, kKeyBytes + 1, std::size_t{4096}}) {
    testing::TempRoot root;
    const fs::path file = defaultKeyFile(root);
    const std::string data(size, '\x5a');
    // Mode 0600 lets the file pass the permission check, which comes before the check of its size.
    writeFile(file, data, 0600);

    std::string error;
    EXPECT_FALSE(encrypts("Password=hunter2", &error).has_value()) << size;
    EXPECT_NE(error.find("bytes"), std::string::npos) << error;
    // Forty 'A's are canonical base64 for 30 bytes, above the minimum of 28, so the call gets past
    // the checks of the text and as far as the key file.
    EXPECT_FALSE(decrypts("SK1:" + std::string(40, 'A'), &error).has_value());
    EXPECT_EQ(contents(file), data);
    EXPECT_EQ(mode(file), 0600u);
  }
}

TEST(MachineKey, AFolderInPlaceOfTheKeyIsRefused) {
  testing::TempRoot root;
  // Creates machine.key itself as a folder. Opening a folder for reading succeeds, so the refusal
  // has to come from the later checks on the opened file.
  fs::create_directories(defaultKeyFile(root));
  std::string error;
  EXPECT_FALSE(encrypts("Password=hunter2", &error).has_value());
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(defaultKeyFile(root)));
}

// Children that wait on one pipe all start at its close, then each seals a
// text and sends it back. Whatever their order, one key must survive and
// open every child's text.
TEST(MachineKey, ProcessesRacingToCreateItEndWithOneKey) {
  constexpr int kRounds = 10;
  constexpr int kChildren = 4;
  for (int round = 0; round < kRounds; ++round) {
    testing::TempRoot root;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    std::vector<int> outputs;
    for (int c = 0; c < kChildren; ++c) {
      int out[2];
      ASSERT_EQ(::pipe(out), 0);
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(start[1]);
        ::close(out[0]);
        char byte;
        // Blocks until every write end of the pipe is closed and then returns 0. Each child closes
        // its own copy first, otherwise it would wait for itself. Children leave with _exit, which
        // skips destructors and exit handlers, so the copied `root` is not torn down under the
        // others.
        if (::read(start[0], &byte, 1) != 0) ::_exit(2);
        const auto sealed = encrypts("child " + std::to_string(c));
        if (!sealed) ::_exit(3);
        const bool sent =
            ::write(out[1], sealed->data(), sealed->size()) == static_cast<ssize_t>(sealed->size());
        ::_exit(sent ? 0 : 4);
      }
      ::close(out[1]);
      // The parent has closed its write end by now, so later children do not inherit it, and end
      // of file comes as soon as this child is done.
      children.push_back(pid);
      outputs.push_back(out[0]);
    }
    ::close(start[0]);
    ::close(start[1]);

    for (int c = 0; c < kChildren; ++c) {
      std::string sealed;
      char buffer[512];
      // Reads up to end of file, since a pipe may deliver the text in pieces. "child 0" seals to 4
      // + 48 = 52 characters.
      for (ssize_t n; (n = ::read(outputs[c], buffer, sizeof buffer)) > 0;)
        sealed.append(buffer, n);
      ::close(outputs[c]);
      int status = 0;
      ASSERT_EQ(::waitpid(children[c], &status, 0), children[c]);
      // The exit code names the step that failed: 2 the start signal, 3 the sealing, 4 the
      // sending. The message shows the raw status, where on Linux exit code 3 appears as 768.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      std::string error;
      const auto opened = decrypts(sealed, &error);
      ASSERT_TRUE(opened.has_value()) << "round " << round << ": " << error;
      EXPECT_EQ(*opened, "child " + std::to_string(c));
    }
    const fs::path file = defaultKeyFile(root);
    EXPECT_EQ(mode(file), 0600u);
    // One entry means that the losers removed their temporary files too, not just the winner.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
  }
}

}  // namespace
}  // namespace platform::sealkit
