#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/CommandLine.h"

namespace platform::process {
namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> args;
};

// The examples of Microsoft's "Parsing C++ command-line arguments" (the
// rules since the 2008 runtime), then program-name and edge cases.
const SplitCase kSplitCases[] = {
    {R"(p "abc" d e)", {"p", "abc", "d", "e"}},
    {R"(p "a b c" d e)", {"p", "a b c", "d", "e"}},
    {R"(p "ab\"c" "\\" d)", {"p", R"(ab"c)", R"(\)", "d"}},
    {R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
    {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
    {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
    {R"(p a"b"" c d)", {"p", R"(ab" c d)"}},
    {R"(p """")", {"p", R"(")"}},
    {R"(p "" b)", {"p", "", "b"}},
    {R"(p "a\\" b)", {"p", R"(a\)", "b"}},
    {R"(p \\server\share\x)", {"p", R"(\\server\share\x)"}},
    {R"(p "open end)", {"p", "open end"}},
    {"p\ta\t\tb", {"p", "a", "b"}},
    {"   p   a   ", {"p", "a"}},
    // The program name: quotes only toggle, backslashes are plain.
    {R"("C:\Program Files\App\app.exe" -x)", {R"(C:\Program Files\App\app.exe)", "-x"}},
    {R"("c:\my dir\"x.exe y)", {R"(c:\my dir\x.exe)", "y"}},
    {R"(c:\dir\app.exe\ a)", {R"(c:\dir\app.exe\)", "a"}},
    {R"(c:\a"b c"\d.exe e)", {R"(c:\ab c\d.exe)", "e"}},
    {"", {}},
    {"  \t ", {}},
};

TEST(CommandLine, SplitsByWindowsRules) {
  for (const SplitCase& c : kSplitCases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, NativeNamesStayAsTheyAre) {
  EXPECT_EQ(nativeProgramPath("relay.exe"), "relay.exe");
  EXPECT_EQ(nativeProgramPath("/usr/bin/env"), "/usr/bin/env");
}

}  // namespace
}  // namespace platform::process
