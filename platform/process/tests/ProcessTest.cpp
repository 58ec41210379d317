#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process/CommandLine.h"
#include "process/Pipe.h"
#include "process/Process.h"
#include "process/ProcessList.h"
#include "testing/TempRoot.h"

namespace platform::process {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPatienceMs = 10000;

// The fields the probe's "record" mode wrote, each ended by '\0'.
std::vector<std::string> readRecord(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t nul; (nul = all.find('\0', start)) != std::string::npos; start = nul + 1)
    fields.push_back(all.substr(start, nul - start));
  return fields;
}

fs::path copyProbe(const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(PROBE_PATH, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_all);
  return to;
}

const std::vector<std::string> kAwkwardArguments = {
    "a;b", "$(touch pwned)", "`id`", "with  blanks", "\"quoted\"", "'single'", "*", "back\\slash\\",
    "",    "line\nbreak",    "|&>",  "При",          "%PATH%"};

TEST(Spawn, EachArgumentArrivesLiterally) {
  testing::TempRoot root;
  const fs::path out = root.path() / "record";
  std::vector<std::string> argv = {PROBE_PATH, "record", out.string()};
  argv.insert(argv.end(), kAwkwardArguments.begin(), kAwkwardArguments.end());
  SpawnOptions options;
  options.wait = true;
  options.waitTimeoutMs = kPatienceMs;
  options.workingFolder = root.path();
  const SpawnResult r = spawn(argv, options);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exit.state, WaitState::exited);
  EXPECT_EQ(r.exit.exitCode, 0);
  const std::vector<std::string> got = readRecord(out);
  ASSERT_EQ(got.size(), 2 + kAwkwardArguments.size());
  EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()), kAwkwardArguments);
  EXPECT_FALSE(fs::exists(root.path() / "pwned"));
}

TEST(Spawn, WorkingFolderAndEnvironmentReachTheChild) {
  testing::TempRoot root;
  const fs::path folder = root.path() / "work dir";
  fs::create_directories(folder);
  SpawnOptions options;
  options.wait = true;
  options.waitTimeoutMs = kPatienceMs;
  options.workingFolder = folder;
  options.environment = {{"ZRN_PROBE", "first"}, {"ZRN_PROBE", "value with = and blanks"}};
  const SpawnResult r = spawn({PROBE_PATH, "record", (root.path() / "rec").string()}, options);
  ASSERT_TRUE(r.ok) << r.error;
  const std::vector<std::string> got = readRecord(root.path() / "rec");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(fs::path(got[0]), fs::canonical(folder));
  EXPECT_EQ(got[1], "value with = and blanks");
}

TEST(Spawn, ReportsTheExitCode) {
  for (int code : {0, 3, 255}) {
    SpawnOptions options;
    options.wait = true;
    options.waitTimeoutMs = kPatienceMs;
    const SpawnResult r = spawn({PROBE_PATH, "exit", std::to_string(code)}, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.exit.state, WaitState::exited);
    EXPECT_EQ(r.exit.exitCode, code);
    EXPECT_EQ(r.exit.signal, 0);
  }
}

TEST(Spawn, WhatCannotStartIsAnError) {
  testing::TempRoot root;
  const fs::path plain = root.path() / "plain.txt";
  std::ofstream(plain) << "not a program\n";
  ::chmod(plain.c_str(), 0644);
  const fs::path script = root.path() / "noshebang";
  std::ofstream(script) << "echo hi\n";
  ::chmod(script.c_str(), 0755);
  struct Case {
    std::vector<std::string> argv;
    fs::path workingFolder;
  };
  const Case cases[] = {
      {{(root.path() / "missing" / "prog").string()}, {}},
      {{"zrn-no-such-program-anywhere"}, {}},
      {{root.path().string()}, {}},
      {{script.string()}, {}},
      {{PROBE_PATH, "exit", "0"}, root.path() / "no-such-folder"},
      {{}, {}},
  };
  if (::geteuid() != 0) {
    const SpawnResult r = spawn({plain.string()});
    EXPECT_FALSE(r.ok);
  }
  for (const Case& c : cases) {
    SpawnOptions options;
    options.workingFolder = c.workingFolder;
    const SpawnResult r = spawn(c.argv, options);
    const std::string what = c.argv.empty() ? "(empty)" : c.argv[0];
    EXPECT_FALSE(r.ok) << what;
    EXPECT_EQ(r.pid, -1) << what;
    EXPECT_FALSE(r.error.empty()) << what;
  }
  const SpawnResult missing = spawn({(root.path() / "missing" / "prog").string()});
  EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
}

TEST(Spawn, WaitTimesOutWhileTheChildRuns) {
  Pipe in;
  Pipe out;
  ASSERT_TRUE(in.valid() && out.valid());
  SpawnOptions options;
  options.stdinFd = in.readFd();
  options.stdoutFd = out.writeFd();
  const SpawnResult r = spawn({PROBE_PATH, "block"}, options);
  ASSERT_TRUE(r.ok) << r.error;
  in.closeRead();
  out.closeWrite();
  std::string line;
  ASSERT_TRUE(out.readLine(line, kPatienceMs));
  EXPECT_EQ(line, "ready");
  EXPECT_EQ(waitForExit(r.pid, 0).state, WaitState::running);
  EXPECT_TRUE(isAlive(r.pid));
  in.closeWrite();  // the probe's stdin ends, so it exits
  const WaitResult w = waitForExit(r.pid, kPatienceMs);
  EXPECT_EQ(w.state, WaitState::exited);
  EXPECT_EQ(w.exitCode, 0);
  EXPECT_FALSE(isAlive(r.pid));
}

TEST(ProcessList, ImageNamesMatchAsOnWindows) {
  struct Case {
    const char* name;
    const char* image;
    bool match;
  };
  const Case cases[] = {
      {"relay", "relay", true},
      {"relay", "RELAY.EXE", true},
      {"Relay.exe", "relay", true},
      {"/opt/zrn/bin/relay", "relay.exe", true},
      {"c:\\bin\\Relay.EXE", "relay", true},
      {"relay", "c:\\bin\\relay.exe", true},
      {"relay2", "relay", false},
      {"relay", "relay.com", false},
      {"relay.exe.exe", "relay", false},
      {"", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(imageNameMatches(c.name, c.image), c.match) << c.name << " / " << c.image;
}

TEST(ProcessList, FindsARunningProgramByImageNameUntilItEnds) {
  testing::TempRoot root;
  const std::string stem = "ZrnProbeFind" + std::to_string(::getpid());
  const fs::path program = copyProbe(root.path() / "bin" / (stem + ".exe"));
  Pipe in;  // stays open: the probe runs until it is killed
  Pipe out;
  ASSERT_TRUE(in.valid() && out.valid());
  SpawnOptions options;
  options.stdinFd = in.readFd();
  options.stdoutFd = out.writeFd();
  const SpawnResult r = spawn({program.string(), "block"}, options);
  ASSERT_TRUE(r.ok) << r.error;
  out.closeWrite();
  std::string line;
  ASSERT_TRUE(out.readLine(line, kPatienceMs));

  for (const std::string& image :
       {stem, stem + ".EXE", "zrnprobefind" + std::to_string(::getpid())})
    EXPECT_EQ(findByImageName(image), std::vector<pid_t>{r.pid}) << image;
  EXPECT_TRUE(findByImageName(stem + "x").empty());

  ASSERT_TRUE(terminate(r.pid).ok);
  const WaitResult w = waitForExit(r.pid, kPatienceMs);
  ASSERT_EQ(w.state, WaitState::exited);
  EXPECT_EQ(w.signal, SIGKILL);
  EXPECT_TRUE(findByImageName(stem).empty());
  EXPECT_FALSE(isAlive(r.pid));
  EXPECT_FALSE(terminate(r.pid).ok);
}

// Another stand-in machine's process of the same program is not this one's.
TEST(ProcessList, OnThisMachineOnlyThoseOfTheCallersRoot) {
  testing::TempRoot root;
  const std::string stem = "ZrnProbeMachine" + std::to_string(::getpid());
  const fs::path program = copyProbe(root.path() / "bin" / (stem + ".exe"));
  struct Run {
    std::string root;
    pid_t pid = -1;
  };
  std::vector<Run> runs{{root.path().string()}, {(root.path() / "other").string()}};
  Pipe in;  // stays open: the probes run until they are killed
  ASSERT_TRUE(in.valid());
  for (Run& run : runs) {
    Pipe out;
    ASSERT_TRUE(out.valid());
    SpawnOptions options;
    options.stdinFd = in.readFd();
    options.stdoutFd = out.writeFd();
    options.environment = {{"STANDIN_ROOT", run.root}};
    const SpawnResult r = spawn({program.string(), "block"}, options);
    ASSERT_TRUE(r.ok) << r.error;
    run.pid = r.pid;
    out.closeWrite();
    std::string line;
    ASSERT_TRUE(out.readLine(line, kPatienceMs));
  }
  EXPECT_EQ(findByImageName(stem).size(), 2u);
  EXPECT_EQ(findOnThisMachine(stem), std::vector<pid_t>{runs[0].pid});
  for (const Run& run : runs) {
    ASSERT_TRUE(terminate(run.pid).ok);
    EXPECT_EQ(waitForExit(run.pid, kPatienceMs).state, WaitState::exited);
  }
}

TEST(StartCommandLine, MapsAWindowsProgramPathAndSplitsTheArguments) {
  testing::TempRoot root;
  copyProbe(root.path() / "c" / "Tools" / "Probe Dir" / "probe");
  const fs::path out = root.path() / "record";
  const std::string line = R"("C:\tools\PROBE DIR\Probe.exe" record ")" + out.string() +
                           R"(" "a b" c;d $(x) * "say \"hi\"" c:\data\x.ini)";
  SpawnOptions options;
  options.wait = true;
  options.waitTimeoutMs = kPatienceMs;
  const SpawnResult r = startCommandLine(line, options);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exit.exitCode, 0);
  const std::vector<std::string> got = readRecord(out);
  const std::vector<std::string> want = {"a b", "c;d",        "$(x)",
                                         "*",   "say \"hi\"", "c:\\data\\x.ini"};
  ASSERT_EQ(got.size(), 2 + want.size());
  EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()), want);
}

TEST(StartCommandLine, AMissingProgramIsAnError) {
  testing::TempRoot root;
  for (const char* line : {R"(c:\nowhere\missing.exe a b)", "zrn-missing-tool.exe", "   "}) {
    const SpawnResult r = startCommandLine(line);
    EXPECT_FALSE(r.ok) << line;
    EXPECT_FALSE(r.error.empty()) << line;
  }
}

TEST(ShellOpen, StartsTheProgramWithTheParameterTextSplitAsArguments) {
  testing::TempRoot root;
  copyProbe(root.path() / "c" / "Halvo" / "SYSTEM" / "picshow");
  const fs::path out = root.path() / "record";
  SpawnOptions options;
  options.wait = true;
  options.waitTimeoutMs = kPatienceMs;
  const std::string params = "record \"" + out.string() +
                             R"(" --source "C:\Export\ALARM\03_2007\a b.jpg" --topmost "1")";
  const SpawnResult r = shellOpen(R"(C:\Halvo\SYSTEM\picshow.exe)", params, options);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exit.exitCode, 0);
  const std::vector<std::string> got = readRecord(out);
  const std::vector<std::string> want = {"--source", R"(C:\Export\ALARM\03_2007\a b.jpg)",
                                         "--topmost", "1"};
  ASSERT_EQ(got.size(), 2 + want.size());
  EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()), want);
}

TEST(ShellOpen, AProgramThatIsNotThereDoesNotStart) {
  testing::TempRoot root;
  for (const char* program : {R"(C:\Halvo\SYSTEM\picshow.exe)", ""}) {
    const SpawnResult r = shellOpen(program, "x.jpg");
    EXPECT_FALSE(r.ok) << program;
    EXPECT_FALSE(r.error.empty()) << program;
  }
}

TEST(Pipe, ReadsLinesWithATimeOutAndSurvivesAGoneReader) {
  Pipe p;
  ASSERT_TRUE(p.valid()) << p.error();
  std::string line;
  std::string error;
  EXPECT_FALSE(p.readLine(line, 0, &error));
  EXPECT_EQ(error, "timed out");
  ASSERT_TRUE(p.writeAll("one\ntwo\n"));
  ASSERT_TRUE(p.readLine(line, kPatienceMs));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(p.readLine(line, kPatienceMs));
  EXPECT_EQ(line, "two");
  p.closeRead();
  EXPECT_FALSE(p.writeAll("nobody reads\n", &error));
  EXPECT_NE(error.find("Broken pipe"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform::process
