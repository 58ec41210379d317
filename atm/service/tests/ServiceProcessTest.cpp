// The real zelservice program with the relay test library: the tests play
// the NDC, VIDEO and HOST peers over Unix sockets.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "PeerSocket.h"
#include "ServiceFixture.h"
#include "eventlog/EventLogReader.h"
#include "process/Pipe.h"
#include "process/Process.h"

namespace {

// Runs the service as a child process and judges it from outside, by the frames its peers get, the
// event log and the exit code. SetUp gives the three links their library and socket path, a test
// adds its own settings and any peer sockets it needs, and start() then spawns the child. The
// tests share pid_ with TearDown: it is set while a child runs, and stop() or a test that waits by
// itself puts it back to -1, so that TearDown has nothing to kill. The long waits end after
// kPatienceMs.
constexpr int kPatienceMs = 15000;
const std::string FS = "\x1c";

// Compares the two characters after the leading \x01. The length check comes first because compare
// throws when it starts past the end, as it would on an empty frame.
bool isKind(const std::string& f, const char* kind) {
  return f.size() >= 3 && f.compare(1, 2, kind) == 0;
}

class ServiceProcess : public ::testing::Test {
 protected:
  // The poll time of 100 keeps the tests short against the default of 10000. A test may write a
  // setting again before start() to override it.
  void SetUp() override {
    for (const char* key : {"VIDEO", "HOST", "NDC"}) {
      putSetting(key, "LIBRARY", ZEL_RELAY_PATH);
      putSetting(key, "PARAMETER", (root_.path() / (std::string(key) + ".sock")).string());
    }
    putSetting("PARAMETERS", "POLL", "100");
    putSetting("PARAMETERS", "TERMINAL", "ATM42");
  }
  // Has to give the path that SetUp wrote as PARAMETER, or the peer waits where no link connects.
  std::string sock(const char* key) {
    return (root_.path() / (std::string(key) + ".sock")).string();
  }
  void start() {
    const auto r = platform::process::spawn({ZELSERVICE_PATH});
    ASSERT_TRUE(r.ok) << r.error;
    pid_ = r.pid;
  }
  int stop(int signal) {
    platform::process::terminate(pid_, signal);
    const auto w = platform::process::waitForExit(pid_, kPatienceMs);
    pid_ = -1;
    return w.exitCode;
  }
  // A test that returned early at an assertion leaves its child running; it is killed here.
  void TearDown() override {
    if (pid_ > 0) stop(SIGKILL);
  }
  std::vector<std::vector<std::string>> events() {
    std::vector<std::vector<std::string>> out;
    for (const auto& e : platform::eventlog::readLog("ZELSERVICE").entries) {
      // The first two strings are the source and the time stamp.
      out.emplace_back(e.strings.begin() + std::min<std::size_t>(2, e.strings.size()),
                       e.strings.end());
    }
    return out;
  }

  platform::testing::TempRoot root_;
  pid_t pid_ = -1;
};

TEST_F(ServiceProcess, NdcFirstThenVideoAndHostOnHelloAndFramesFlow) {
  // Far beyond the length of the test, so that the hello alone can start VIDEO and HOST.
  putSetting("PARAMETERS", "AUTOSTART", "100000");
  PeerSocket ndc(sock("NDC")), video(sock("VIDEO")), host(sock("HOST"));
  start();
  ASSERT_TRUE(ndc.accept(kPatienceMs));
  EXPECT_FALSE(video.accept(300));  // nothing but the hello starts them
  ASSERT_TRUE(ndc.send(std::string("\x01"
                                   "T1") +
                       '\0'));
  ASSERT_TRUE(video.accept(kPatienceMs));
  ASSERT_TRUE(host.accept(kPatienceMs));

  // The libraries were loaded VIDEO, HOST, NDC; a healthy start writes
  // information entries, no errors.
  std::vector<std::string> loads;
  for (const auto& e : platform::eventlog::readLog("ZELSERVICE").entries) {
    // The four strings are the source, the time stamp, LOAD and a text that begins with the link's
    // key and a space; the part before that space is kept.
    if (e.strings.size() == 4 && e.strings[2] == "LOAD") {
      loads.push_back(e.strings[3].substr(0, e.strings[3].find(' ')));
      EXPECT_EQ(e.type, platform::eventlog::EVENTLOG_INFORMATION_TYPE);
    } else {
      ADD_FAILURE() << "unexpected entry " << (e.strings.size() > 2 ? e.strings[2] : "");
    }
  }
  EXPECT_EQ(loads, (std::vector<std::string>{"VIDEO", "HOST", "NDC"}));

  std::string frame;
  // HOST hears the video link up.
  ASSERT_TRUE(host.receiveWhere(frame, kPatienceMs, [](const std::string& f) {
    return f ==
           "\x01"
           "12" +
               FS + "ATM42" + FS + "6" + FS + "001\x04";
  }));
  std::string record(177, '\0');
  record[0] = 'E';
  // Five digits replace five bytes, so the record keeps its length of 177. The frame later shows
  // them padded with zeros on the left to twelve digits, 000000012345.
  record.replace(25, 5, "12345");
  ASSERT_TRUE(ndc.send(record));
  ASSERT_TRUE(
      video.receiveWhere(frame, kPatienceMs, [](const std::string& f) { return isKind(f, "13"); }));
  // Twelve bytes cover \x01, 13, FS, ATM42, FS, the sequence number 1 and the FS after it.
  EXPECT_EQ(frame.substr(0, 12),
            "\x01"
            "13" +
                FS + "ATM42" + FS + "1" + FS);
  EXPECT_NE(frame.find(FS + "000000012345" + FS), std::string::npos);
  ASSERT_TRUE(video.receiveWhere(frame, kPatienceMs, [](const std::string& f) {
    return f ==
           "\x01"
           "15\x04";
  }));
  ASSERT_TRUE(
      video.send("\x01"
                 "23" +
                 FS + "OK\x04"));
  // Status frames are of kind 12 as well, and a missed poll may put some in between, so the text
  // OK picks out the forwarded answer.
  ASSERT_TRUE(host.receiveWhere(frame, kPatienceMs, [](const std::string& f) {
    return isKind(f, "12") && f.find("OK") != std::string::npos;
  }));
  EXPECT_EQ(frame,
            "\x01"
            "12" +
                FS + "ATM42" + FS + "OK\x04");
  EXPECT_EQ(stop(SIGTERM), 0);
}

// Its command line: "--help" shows the usage; any other argument shows it
// on stderr and ends with 2 without running the service, so that a typing
// mistake takes no link from the running one. It is read before anything is
// built: a task library that cannot be loaded changes nothing, and nothing
// is written to the event log.
TEST_F(ServiceProcess, OnlyHelpIsTakenFromTheCommandLineBeforeAnythingIsBuilt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    bool usageOut, usageErr;
  } cases[] = {
      {"help", {"--help"}, 0, true, false},
      {"mistyped option", {"--hepl"}, 2, false, true},
      {"a word", {"start"}, 2, false, true},
      {"help and more", {"--help", "now"}, 2, false, true},
  };
  const auto hasUsage = [](const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (line.starts_with("usage: zelservice")) return true;
    return false;
  };
  PeerSocket ndc(sock("NDC"));
  // The whole set runs twice, with a library that loads and with one that does not; equal results
  // show that the arguments are settled before any loading.
  for (const char* video : {ZEL_RELAY_PATH, "/nonexistent/zel_none.dll"}) {
    putSetting("VIDEO", "LIBRARY", video);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", VIDEO library " + video);
      std::vector<std::string> argv{ZELSERVICE_PATH};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      const std::size_t logged = events().size();
      platform::process::Pipe out, err;
      platform::process::SpawnOptions options;
      options.stdoutFd = out.writeFd();
      options.stderrFd = err.writeFd();
      const auto r = platform::process::spawn(argv, options);
      ASSERT_TRUE(r.ok) << r.error;
      pid_ = r.pid;
      // The test's own copies of the write ends must go, or the reads below would see no end of
      // file after the child exits and would wait out kPatienceMs.
      out.closeWrite();
      err.closeWrite();
      const auto w = platform::process::waitForExit(pid_, kPatienceMs);
      ASSERT_EQ(w.state, platform::process::WaitState::exited) << "it runs the service";
      // Cleared after the state check: if the child were still running, the assertion would return
      // with pid_ set and TearDown would kill it.
      pid_ = -1;
      std::vector<std::string> lines, errors;
      for (std::string line; out.readLine(line, kPatienceMs);) lines.push_back(line);
      for (std::string line; err.readLine(line, kPatienceMs);) errors.push_back(line);
      EXPECT_EQ(w.exitCode, c.exitCode);
      EXPECT_EQ(hasUsage(lines), c.usageOut);
      EXPECT_EQ(hasUsage(errors), c.usageErr);
      // No wait is needed, since the process has already ended.
      EXPECT_FALSE(ndc.accept(0)) << "the NDC link was opened";
      EXPECT_EQ(events().size(), logged) << "entries in the event log";
    }
  }
}

TEST_F(ServiceProcess, AutostartAfterTheDelay) {
  putSetting("PARAMETERS", "AUTOSTART", "1");
  PeerSocket ndc(sock("NDC")), video(sock("VIDEO")), host(sock("HOST"));
  start();
  ASSERT_TRUE(ndc.accept(kPatienceMs));
  EXPECT_TRUE(video.accept(kPatienceMs));
  EXPECT_TRUE(host.accept(kPatienceMs));
  EXPECT_EQ(stop(SIGINT), 0);
}

struct BrokenHost {
  const char* name;
  std::string library;
};

void PrintTo(const BrokenHost& c, std::ostream* os) { *os << c.name; }

class MissingHost : public ServiceProcess, public ::testing::WithParamInterface<BrokenHost> {};

// No signal is sent: the service has to end by itself with 1. Libraries load in the order VIDEO,
// HOST, NDC, so a failure at HOST must leave no LOAD entry for NDC; rfind from position 0 tests
// for that prefix.
TEST_P(MissingHost, EndsWithAFailureAfterTheEntry) {
  putSetting("HOST", "LIBRARY", GetParam().library);
  start();
  const auto w = platform::process::waitForExit(pid_, kPatienceMs);
  pid_ = -1;
  EXPECT_EQ(w.state, platform::process::WaitState::exited);
  EXPECT_EQ(w.exitCode, 1);
  const auto log = events();
  bool entry = false;
  for (const auto& e : log) {
    if (e == std::vector<std::string>{"INIT", "NO HOST TASK"}) entry = true;
    EXPECT_FALSE(e.size() == 2 && e[0] == "LOAD" && e[1].rfind("NDC", 0) == 0);
  }
  EXPECT_TRUE(entry);
}

// The file is absent, the library lacks the export, or its create call yields nothing; the outcome
// must be the same for all three.
INSTANTIATE_TEST_SUITE_P(Libraries, MissingHost,
                         ::testing::Values(BrokenHost{"Missing", "/nonexistent/zel_none.dll"},
                                           BrokenHost{"NoExport", ZEL_NOEXPORT_PATH},
                                           BrokenHost{"CreateTaskGivesNothing", ZEL_NULLTASK_PATH}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ServiceProcess, SigtermWhileALinkPostsFromAThreadOfItsOwn) {
  for (const char* key : {"VIDEO", "HOST", "NDC"}) putSetting(key, "LIBRARY", ZEL_POSTER_PATH);
  // With no hello and so late an autostart, VIDEO and HOST stay unstarted and NDC is the link that
  // runs.
  putSetting("PARAMETERS", "AUTOSTART", "100000");
  start();
  const auto running = [&] {
    for (const auto& e : events())
      if (e == std::vector<std::string>{"POSTER", "RUNNING"}) return true;
    return false;
  };
  // The entry is written by the other process: look for it until it is there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (!running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(running());
  // Under the sanitizers a post that reached a freed system task ends the
  // process with a report and a failure code.
  EXPECT_EQ(stop(SIGTERM), 0);
}

TEST_F(ServiceProcess, SigtermWhileFramesFlow) {
  // Brings VIDEO and HOST up without a hello. The short poll time and a level at which each
  // message is logged keep the service busy while it is stopped.
  putSetting("PARAMETERS", "AUTOSTART", "0");
  putSetting("PARAMETERS", "POLL", "10");
  putSetting("DEBUG", "LEVEL", "100");
  PeerSocket ndc(sock("NDC")), video(sock("VIDEO")), host(sock("HOST"));
  start();
  ASSERT_TRUE(ndc.accept(kPatienceMs));
  ASSERT_TRUE(video.accept(kPatienceMs));
  ASSERT_TRUE(host.accept(kPatienceMs));
  std::atomic<bool> running{true};
  // Peers that keep sending while the service stops; their sends may fail.
  std::thread ndcPeer([&] {
    std::string record(177, '\0');
    record[0] = 'E';
    while (running && ndc.send(record)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  std::thread hostPeer([&] {
    while (running && host.send("\x01"
                                "77\x04"))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // Waiting for a 13 and then a 77 proves that records from NDC and frames from HOST are both
  // passing through before the stop.
  std::string frame;
  ASSERT_TRUE(
      video.receiveWhere(frame, kPatienceMs, [](const std::string& f) { return isKind(f, "13"); }));
  ASSERT_TRUE(
      video.receiveWhere(frame, kPatienceMs, [](const std::string& f) { return isKind(f, "77"); }));
  // Keep reading what the service sends, so that no link task waits on a
  // full socket while it is stopped.
  auto drain = [](PeerSocket& peer) {
    // Ends when receive fails, which is expected once the service has gone and closed its end.
    std::string f;
    while (peer.receive(f, kPatienceMs)) {
    }
  };
  std::thread videoDrain(drain, std::ref(video));
  std::thread hostDrain([&] {
    std::string f;
    while (host.receive(f, kPatienceMs)) {
    }
  });
  // The flag is cleared after the stop, so the peers go on sending right through it. The four
  // threads are joined before the sockets they use go out of scope.
  const int code = stop(SIGTERM);
  running = false;
  ndcPeer.join();
  hostPeer.join();
  videoDrain.join();
  hostDrain.join();
  EXPECT_EQ(code, 0);
}

}  // namespace
