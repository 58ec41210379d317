// What the console-link object tells the console, seen by windows on the
// bus that record it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ConsoleLinkFixture.h"
#include "ConsoleWindow.h"
#include "TesqCamRelayMon.h"

namespace consolelink::testing {
namespace {

constexpr char kDefaultsText[] = "3;1;1;0;50;100;50;1;0;0;100;50;1;1;1;1;0;0;25;1";

std::string text(const Received& r) {
  return r.data.empty() || r.data.back() != '\0' ? "(not zero-terminated) " + r.data
                                                 : r.data.substr(0, r.data.size() - 1);
}

// Sends are answered before the module goes on, so what was sent has been
// recorded when the platform's call returns; posts are waited for.
using ConsoleMessagesTest = ConsoleLinkFixture;

TEST_F(ConsoleMessagesTest, ActivationSendsTheDisplaysSettingsToTheMainWindow) {
  RecordingConsole console;
  createLink("7", "3", {{"x2", "25"}, {"VideoFPS", "12"}, {"AlrReserv", "1"}});
  settle();
  message("DISPLAY", "3", "ACTIVATE");
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, wb::kWmCopyData);
  EXPECT_EQ(got[0].dwData, 48u);
  EXPECT_EQ(text(got[0]), "3;1;1;0;50;100;50;1;25;0;100;50;1;1;1;1;0;1;12;1");
}

TEST_F(ConsoleMessagesTest, ADisplayActivatedBeforeTheConsoleRanIsSentOnceItIsFound) {
  createLink("7", "3");
  message("DISPLAY", "3", "ACTIVATE");
  RecordingConsole console;
  settle();
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(text(got[0]), kDefaultsText);
}

TEST_F(ConsoleMessagesTest, MessagesForAnotherComputerAreNotHeard) {
  RecordingConsole console;
  createLink("7", "3");
  settle();
  message("DISPLAY", "3", "ACTIVATE", "pc1");
  message("SLAVE", "PC1", "SHUTDOWN", "PC2");
  message("DISPLAY", "3", "ACTIVATE");  // this one is heard, and its answer is the last
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(text(got[0]), kDefaultsText);
}

TEST_F(ConsoleMessagesTest, ShutdownPostsOnlyTheCloseToTheMainWindow) {
  RecordingConsole console;
  createLink("7", "3");
  message("SLAVE", "PC1", "SHUTDOWN");
  const std::vector<Received> got = console.waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 0xBD0u);
  EXPECT_EQ(got[0].wParam, 0u);
}

TEST_F(ConsoleMessagesTest, ALongSettingsTextIsCutTo259Characters) {
  const std::string display(250, '9');
  host_->world().addObject("DISPLAY", display, "Display nines").params["parent_id"] = "PC1";
  RecordingConsole console;
  createLink("7", display);
  settle();
  message("DISPLAY", display, "ACTIVATE");
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  const std::string full = display + ";1;1;0;50;100;50;1;0;0;100;50;1;1;1;1;0;0;25;1";
  EXPECT_EQ(text(got[0]), full.substr(0, 259));
}

// A console that has stopped taking messages holds the platform's thread
// for one budget per call, however many sends the call makes, and the
// lookups do not wait on it. (Each send used to wait on its own, and each
// lookup 200 ms: an activation took 10 s, and 50 clock messages as long.)
TEST_F(ConsoleMessagesTest, AConsoleThatDoesNotAnswerDoesNotHoldThePlatform) {
  wb::WindowHost deaf("TfMain", "Monitor ZRN - version 3.0",
                      static_cast<std::uint64_t>(::gettid()),
                      [](const wb::Message&) -> std::int64_t { return 0; });
  ASSERT_TRUE(deaf.valid()) << deaf.error();  // never pumped
  for (int i = 0; i < 70; ++i) ASSERT_TRUE(findTitledConsole());
  createLink("7", "3");
  constexpr auto kBound = std::chrono::seconds(3);
  // The settings of the display and the first late send: two sends in one call.
  std::future<void> activated =
      std::async(std::launch::async, [&] { message("DISPLAY", "3", "ACTIVATE"); });
  EXPECT_EQ(activated.wait_for(kBound), std::future_status::ready);
  activated.wait();
  std::future<void> clock = std::async(std::launch::async, [&] {
    for (int i = 0; i < 50; ++i) message("TIME_ZONE", "1", "TIME");
  });
  EXPECT_EQ(clock.wait_for(kBound), std::future_status::ready);
}

// The console's main window, busy for a while (a long query, a modal box:
// its messages wait in its socket), then pumping; it records what arrives.
// Without a busy time it stays busy until pump().
class BusyConsole {
 public:
  explicit BusyConsole(std::optional<std::chrono::milliseconds> busy) {
    thread_ = std::thread([this, busy] { run(busy); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return info_.has_value() || failed_; });
  }
  ~BusyConsole() {
    {
      std::scoped_lock lock(mutex_);
      pump_ = stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  BusyConsole(const BusyConsole&) = delete;
  BusyConsole& operator=(const BusyConsole&) = delete;

  // nullopt when the window could not register.
  std::optional<wb::WindowInfo> info() {
    std::scoped_lock lock(mutex_);
    return info_;
  }
  void pump() {
    {
      std::scoped_lock lock(mutex_);
      pump_ = true;
    }
    changed_.notify_all();
  }
  // Waits until n messages have come; all that came.
  std::vector<Received> waitFor(std::size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return received_.size() >= n; });
    return received_;
  }

  // From now on the console answers a sent message once the platform call
  // that sent it has returned, or after `hold`: whether that call waited
  // for the answer shows in awaited().
  void watchAnswers(std::chrono::milliseconds hold) {
    std::scoped_lock lock(mutex_);
    hold_ = hold;
  }
  // Around each platform call while answers are watched.
  void callStarts() { setReturned(false); }
  void callReturned() { setReturned(true); }
  // For each message sent since watchAnswers, its code and whether its call
  // was still waiting when the console answered.
  std::vector<std::pair<std::uint64_t, bool>> awaited() {
    std::scoped_lock lock(mutex_);
    return awaited_;
  }

 private:
  void setReturned(bool returned) {
    {
      std::scoped_lock lock(mutex_);
      returned_ = returned;
    }
    changed_.notify_all();
  }
  std::int64_t handle(const wb::Message& m) {
    std::unique_lock lock(mutex_);
    received_.push_back({kConsoleClass, m.code, m.wParam, m.dwData, m.data});
    changed_.notify_all();
    if (hold_ && m.delivery == wb::Delivery::sent) {
      const bool returned = changed_.wait_for(lock, *hold_, [this] { return returned_; });
      awaited_.emplace_back(m.code == wb::kWmCopyData ? m.dwData : m.code, !returned);
    }
    return 0;
  }

  // The window belongs to this thread, which lets it pump once it is free.
  void run(std::optional<std::chrono::milliseconds> busy) {
    wb::WindowHost host(kConsoleClass, kConsoleTitle, 77,
                        [this](const wb::Message& m) { return handle(m); });
    std::unique_lock lock(mutex_);
    if (!host.valid()) {
      failed_ = true;
      changed_.notify_all();
      return;
    }
    info_ = host.info();
    changed_.notify_all();
    const auto free = [this] { return pump_; };
    if (busy)
      changed_.wait_for(lock, *busy, free);
    else
      changed_.wait(lock, free);
    if (!stop_) host.runOnThread();
    changed_.wait(lock, [this] { return stop_; });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<wb::WindowInfo> info_;  // guarded by mutex_, as are the flags
  bool failed_ = false, pump_ = false, stop_ = false, returned_ = false;
  std::optional<std::chrono::milliseconds> hold_;
  std::vector<Received> received_;                       // guarded by mutex_
  std::vector<std::pair<std::uint64_t, bool>> awaited_;  // guarded by mutex_
  std::thread thread_;
};

// The module's log while this lives: each line also goes to the debugger
// output, which the stand-in writes to standard error at once. The log and
// its writer thread stay until the process ends (the host keeps modules
// mapped), while later tests of the process change the environment for
// roots of their own: the writer sleeps until the log ends and so wakes
// only after the last change, which it then sees.
class LogCapture {
 public:
  explicit LogCapture(const fs::path& file) : file_(file) {
    setMachineNumber(kDebugKey, "DebugOptions", 0x10);  // the debugger only
    setMachineText(kDebugKey, "DebugLevel", "1");       // warnings
    setMachineText(kDebugKey, "DebugFlushPeriod", std::to_string(INT_MAX));
    setMachineText(kDebugKey, "Path", "C:\\logs");
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~LogCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::ifstream in(file_);  // what else came there stays in sight
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::cerr << text;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The messages that the log tells did not reach the console ("message 49").
  std::vector<std::string> losses() const {
    std::vector<std::string> out;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) {
      const std::size_t end = line.find(" not delivered: ");
      const std::size_t start = line.rfind("message ", end);
      if (end != std::string::npos && start != std::string::npos)
        out.push_back(line.substr(start, end - start));
    }
    return out;
  }

 private:
  static void setMachineNumber(const char* key, const char* name, std::uint32_t value) {
    platform::registry::RegKey k;
    ASSERT_EQ(k.create(platform::registry::Hive::LocalMachine, key), 0);
    ASSERT_EQ(k.setDword(name, value), 0);
  }
  static constexpr const char* kDebugKey = "SOFTWARE\\Kavrel\\Veltrane\\Debug";
  fs::path file_;
  int saved_ = -1;
};

// What the console got from the module: the data code of a WM_COPYDATA, the
// message code of a post.
std::vector<std::uint64_t> codes(const std::vector<Received>& got, std::uint32_t except = 0) {
  std::vector<std::uint64_t> out;
  for (const Received& r : got)
    if (r.code != except) out.push_back(r.code == wb::kWmCopyData ? r.dwData : r.code);
  return out;
}

class BusyConsoleFixture : public ConsoleLinkFixture {
 protected:
  void SetUp() override {
    ConsoleLinkFixture::SetUp();
    vh::World& w = host_->world();
    w.addObject("PERSON", "P9", "Иванов И.И.");
    w.setPersonAt("pc1", "P9");
  }
  // The rights, the display's settings and the first late send, the hide,
  // the close: 49, 48, 48, 0x402, 0xBD0.
  void activateDeactivateShutDown() {
    message("DISPLAY", "3", "ACTIVATE");
    message("DISPLAY", "3", "DEACTIVATE");
    message("SLAVE", "PC1", "SHUTDOWN");
  }
  LogCapture log_{root_.path() / "stderr.txt"};
};

const std::vector<std::uint64_t> kFive = {49, 48, 48, 0x402, 0xBD0};

// A console busy while the module looks it up again and again and then
// tells it things: everything arrives once it pumps, each message once.
// (Each lookup used to connect to the console's socket and leave the
// connection in its backlog of 64: after some 65 lookups every send found no
// room, was dropped unlogged, and the rights and the first settings were
// never sent again.)
struct BusyCase {
  std::string name;
  int lookups;
  std::chrono::milliseconds busy;
};

class BusyConsoleTest : public BusyConsoleFixture,
                        public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyConsoleTest, GetsEveryMessageOnceItPumps) {
  BusyConsole console(GetParam().busy);
  ASSERT_TRUE(console.info());
  ASSERT_TRUE(host_->createObject("CAMRELAY_M", "7", "Link 7", {{"parent_id", "3"}}));
  // Clock messages before the object starts: each looks the console up.
  for (int i = 0; i < GetParam().lookups; ++i) settle();
  ASSERT_TRUE(host_->initObject("CAMRELAY_M", "7"));
  activateDeactivateShutDown();
  const std::vector<Received> got = console.waitFor(kFive.size(), std::chrono::seconds(20));
  EXPECT_EQ(codes(got), kFive);
  EXPECT_EQ(log_.losses(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, BusyConsoleTest,
    ::testing::Values(BusyCase{"FortyFourSeconds", 40, std::chrono::seconds(4)},
                      BusyCase{"SeventyFourSeconds", 70, std::chrono::seconds(4)}),
    [](const ::testing::TestParamInfo<BusyCase>& p) { return p.param.name; });

// A console that does not pump, while the platform sends it event after
// event: it costs the platform one budget in all, not one per event; what
// found no room is logged, the rights and the first late send stay pending
// and go at the next event once the console pumps, once and in order. The
// settings an activation sends have no second chance: the next activation
// sends them anew. With room in its socket every message gets in at once
// and waits there. (Each try used to wait out a budget of its own while a
// flag was pending: 20 clock messages held the platform 20 s.)
struct HungCase {
  std::string name;
  int lookups;        // before the object starts
  bool person;        // logged on: the rights are pending
  bool full;          // the backlog full of other programs' posts
  int activations;    // of display 3 while the console is hung
  int clockMessages;  // then
  std::vector<std::string> losses;   // logged while it is hung
  std::vector<std::uint64_t> after;  // what it gets of the module once it pumps
};

std::vector<std::string> repeated(std::vector<std::string> these, int times,
                                  std::vector<std::string> before = {}) {
  for (int i = 0; i < times; ++i) before.insert(before.end(), these.begin(), these.end());
  return before;
}

class HungConsoleTest : public ConsoleLinkFixture, public ::testing::WithParamInterface<HungCase> {
 protected:
  LogCapture log_{root_.path() / "stderr.txt"};
};

TEST_P(HungConsoleTest, HoldsThePlatformOneBudgetAndGetsThePendingMessagesOnceItPumps) {
  constexpr std::uint32_t kFiller = 0x7FF0;
  const HungCase& c = GetParam();
  BusyConsole console(std::nullopt);
  ASSERT_TRUE(console.info());
  if (c.person) {
    host_->world().addObject("PERSON", "P9", "Иванов И.И.");
    host_->world().setPersonAt("pc1", "P9");
  }
  for (int i = 0; i < c.lookups; ++i) ASSERT_TRUE(findTitledConsole());
  createLink("7", "3");
  std::size_t fillers = 0;
  if (c.full)
    while (wb::postMessage(*console.info(), kFiller, 0, 0, std::chrono::milliseconds(0)))
      ++fillers;
  ASSERT_EQ(fillers > 0, c.full);
  // One budget, and time to spare for the lookups of every event.
  constexpr auto kBound = kCallBudget + std::chrono::seconds(3);
  std::future<void> hung = std::async(std::launch::async, [&] {
    for (int i = 0; i < c.activations; ++i) message("DISPLAY", "3", "ACTIVATE");
    for (int i = 0; i < c.clockMessages; ++i) message("TIME_ZONE", "1", "TIME");
  });
  EXPECT_EQ(hung.wait_for(kBound), std::future_status::ready);
  hung.wait();
  EXPECT_EQ(log_.losses(), c.losses);
  console.pump();
  // The fillers come first; what the module left in the socket may follow.
  ASSERT_GE(console.waitFor(fillers, std::chrono::seconds(10)).size(), fillers);
  settle();
  const std::size_t all = fillers + c.after.size();
  EXPECT_EQ(codes(console.waitFor(all, std::chrono::seconds(10)), kFiller), c.after);
  settle();  // sent once
  EXPECT_EQ(codes(console.waitFor(all, std::chrono::seconds(0)), kFiller), c.after);
  EXPECT_EQ(log_.losses(), c.losses);
}

const std::vector<std::string> kBothPending = {"message 49", "message 48"};

INSTANTIATE_TEST_SUITE_P(
    Events, HungConsoleTest,
    ::testing::Values(
        HungCase{"RightsPendingTwentyClockMessages", 70, true, true, 0, 20,
                 repeated({"message 49"}, 20), {49}},
        HungCase{"FirstSettingsPendingTwentyClockMessages", 0, false, true, 1, 20,
                 repeated({"message 48"}, 22), {48}},
        HungCase{"BothPendingTwoActivations", 0, true, true, 2, 0,
                 repeated({"message 49", "message 48", "message 48"}, 2), {49, 48}},
        HungCase{"BothPendingActivationAndTwentyClockMessages", 70, true, true, 1, 20,
                 repeated(kBothPending, 20, {"message 49", "message 48", "message 48"}),
                 {49, 48}},
        HungCase{"RoomForAllFiveActivations", 0, true, false, 5, 20, {},
                 {49, 48, 48, 48, 48, 48, 48}}),
    [](const ::testing::TestParamInfo<HungCase>& p) { return p.param.name; });

// A console busy for longer than a call's budget while a message waited in
// its socket, then quick again: it answers that message, and from then on
// the module waits for every answer again, so that each display's settings
// have been handled before the platform's call returns and before the
// display's hide is posted. (Such a console used to count as hung for good:
// the settings went without waiting, a hide could overtake them, and a
// burst filled the socket and lost settings for good.)
struct BackCase {
  std::string name;
  bool person;                        // logged on: the rights are due
  int activations;                    // of display 3 while the console is busy
  std::vector<std::uint64_t> before;  // what it gets of those once it pumps
};
void PrintTo(const BackCase& c, std::ostream* out) { *out << c.name; }

class BackFromBusyTest : public ConsoleLinkFixture, public ::testing::WithParamInterface<BackCase> {
 protected:
  LogCapture log_{root_.path() / "stderr.txt"};
};

TEST_P(BackFromBusyTest, EachMessageWaitsForItsAnswerAgainAndInOrder) {
  constexpr std::uint32_t kPing = 0x7FF1;
  // Well within the budget, so that a module that waits gets every answer.
  constexpr auto kHold = std::chrono::milliseconds(200);
  constexpr int kPairs = 3;
  const BackCase& c = GetParam();
  BusyConsole console(std::nullopt);
  ASSERT_TRUE(console.info());
  if (c.person) {
    host_->world().addObject("PERSON", "P9", "Иванов И.И.");
    host_->world().setPersonAt("pc1", "P9");
  }
  createLink("7", "3");
  settle();  // the rights, when due, wait out the budget here
  for (int i = 0; i < c.activations; ++i) message("DISPLAY", "3", "ACTIVATE");
  console.pump();
  // What did not arrive in time fails here: nothing is lost while it is busy.
  ASSERT_EQ(codes(console.waitFor(c.before.size(), std::chrono::seconds(10))), c.before);
  // Once this answer is in, so is the one to the message that found it hung.
  ASSERT_EQ(wb::sendMessage(*console.info(), kPing, 0, 0, 10000), std::optional<std::int64_t>(0));

  console.watchAnswers(kHold);
  std::vector<std::uint64_t> expected = c.before;
  for (int i = 0; i < kPairs; ++i) {
    console.callStarts();
    message("DISPLAY", "3", "ACTIVATE");
    console.callReturned();
    message("DISPLAY", "3", "DEACTIVATE");
    expected.insert(expected.end(), {48, 0x402});
    // A hide that does not come in time fails here; posts are not waited for.
    const std::size_t all = expected.size() + 1;  // and the ping
    ASSERT_EQ(codes(console.waitFor(all, std::chrono::seconds(10)), kPing), expected);
  }
  const std::vector<std::pair<std::uint64_t, bool>> waited(kPairs, {48, true});
  EXPECT_EQ(console.awaited(), waited);
  EXPECT_EQ(log_.losses(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Spells, BackFromBusyTest,
    ::testing::Values(BackCase{"SettingsWhileBusy", false, 1, {48}},
                      BackCase{"RightsWhileBusy", true, 0, {49}},
                      BackCase{"RightsAndTwoSettingsWhileBusy", true, 2, {49, 48, 48}}),
    [](const ::testing::TestParamInfo<BackCase>& p) { return p.param.name; });

// The hides of a display, whichever road they take, reach TfMain and not the
// window that carries the title.
struct HideCase {
  std::string name;
  void (*act)(ConsoleLinkFixture&, vh::VideoHost&);
};

class HideTest : public ConsoleLinkFixture, public ::testing::WithParamInterface<HideCase> {
 public:
  void send(const std::string& type, const std::string& id, const std::string& action) {
    message(type, id, action);
  }
};

TEST_P(HideTest, HidesGoToTheMainWindowWithTheDisplayId) {
  RecordingConsole console("TApplication");
  createLink("7", "3");
  settle();
  message("DISPLAY", "3", "ACTIVATE");
  ASSERT_EQ(console.received().size(), 1u);
  GetParam().act(*this, *host_);
  const std::vector<Received> got = console.waitFor(2);
  ASSERT_GE(got.size(), 2u);
  const Received& hide = got.back();
  EXPECT_EQ(hide.window, "TfMain");
  EXPECT_EQ(hide.code, 0x402u);
  EXPECT_EQ(hide.wParam, 3u);
  for (const Received& r : got) EXPECT_EQ(r.window, "TfMain") << r.code;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, HideTest,
    ::testing::Values(
        HideCase{"DisplayDeactivated",
                 [](ConsoleLinkFixture& f, vh::VideoHost&) {
                   static_cast<HideTest&>(f).send("DISPLAY", "3", "DEACTIVATE");
                 }},
        HideCase{"ObjectMovedToAnotherDisplay",
                 [](ConsoleLinkFixture&, vh::VideoHost& h) {
                   ASSERT_TRUE(h.changeObject("CAMRELAY_M", "7", {{"parent_id", "4"}}));
                 }},
        HideCase{"ObjectDeleted",
                 [](ConsoleLinkFixture&, vh::VideoHost& h) {
                   ASSERT_TRUE(h.deleteObject("CAMRELAY_M", "7"));
                 }},
        HideCase{"DisplayUpdated",
                 [](ConsoleLinkFixture&, vh::VideoHost& h) {
                   h.world().find("DISPLAY", "3")->testAnswer = true;
                   ASSERT_EQ(h.objectUpdated("DISPLAY", "3"), 1);
                 }}),
    [](const ::testing::TestParamInfo<HideCase>& p) { return p.param.name; });

// Positions and the frame rate must be numbers, or nothing is sent.
struct BadValueCase {
  std::string name;
  std::string param;
  std::string value;
};

class BadValueTest : public ConsoleLinkFixture,
                     public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadValueTest, IsNotSent) {
  RecordingConsole console;
  createLink("7", "3", {{GetParam().param, GetParam().value}});
  settle();
  message("DISPLAY", "3", "ACTIVATE");
  // The same display with good values afterwards is sent: the bad one was
  // dropped, not delayed.
  host_->world().find("CAMRELAY_M", "7")->params[GetParam().param] = "10";
  message("DISPLAY", "3", "ACTIVATE");
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(text(got[0]).find(";10;"), std::string::npos) << text(got[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadValueTest,
    ::testing::Values(BadValueCase{"LeftAWord", "x1", "left"},
                      BadValueCase{"TopWithAUnit", "y2", "50%"},
                      BadValueCase{"WidthEmpty", "w1", ""},
                      BadValueCase{"HeightWithASeparator", "h2", "5;0"},
                      BadValueCase{"FrameRateBeyondInt", "VideoFPS", "99999999999"},
                      BadValueCase{"FrameRateFraction", "VideoFPS", "12.5"}),
    [](const ::testing::TestParamInfo<BadValueCase>& p) { return p.param.name; });

// Rights from the platform's persons.
struct RightsCase {
  std::string name;
  std::vector<std::string> rights;  // "id:forbid_arch:person,person"
  std::string expected;             // the text of 49; empty: none sent
};

class RightsTest : public ConsoleLinkFixture, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(RightsTest, BecomeTheRightsMessage) {
  vh::World& w = host_->world();
  w.addObject("PERSON", "P9", "Иванов И.И.");
  w.setPersonAt("pc1", "P9");
  for (const std::string& r : GetParam().rights) {
    const std::size_t a = r.find(':'), b = r.find(':', a + 1);
    vh::PlatformObject& o = w.addObject("RIGHTS", r.substr(0, a));
    o.params["forbid_arch"] = r.substr(a + 1, b - a - 1);
    std::vector<std::string>& persons = o.lists[{"person", "PERSON"}];
    for (std::size_t p = b + 1; p <= r.size();) {
      const std::size_t end = std::min(r.find(',', p), r.size());
      persons.push_back(r.substr(p, end - p));
      p = end + 1;
    }
  }
  RecordingConsole console;
  createLink("7", "3");
  settle();
  settle();  // rights go once
  const std::vector<Received> got = console.received();
  std::vector<std::string> rights;
  for (const Received& r : got)
    if (r.dwData == 49) rights.push_back(text(r));
  ASSERT_EQ(rights.size(), 1u);
  EXPECT_EQ(rights[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Persons, RightsTest,
    ::testing::Values(
        RightsCase{"InNoRightsObject", {"R1:0:P1,P2"}, "1;Иванов И.И."},
        RightsCase{"ForbiddenByTheFirstThatNamesThem", {"R1:0:P1", "R2:1:P2,P9", "R3:0:P9"},
                   "1;Иванов И.И."},
        RightsCase{"AllowedByTheFirstThatNamesThem", {"R2:0:P9", "R3:1:P9"}, "0;Иванов И.И."},
        RightsCase{"AnEmptyFlagAllows", {"R2::P9"}, "0;Иванов И.И."}),
    [](const ::testing::TestParamInfo<RightsCase>& p) { return p.param.name; });

TEST_F(ConsoleMessagesTest, NoPersonLoggedOnSendsNoRights) {
  RecordingConsole console;
  createLink("7", "3");
  settle();
  message("DISPLAY", "3", "ACTIVATE");
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].dwData, 48u);
}

// Programs are only ever run from the folders the machine's settings name;
// the same values in the user's settings choose nothing.
struct CommandCase {
  std::string name;
  std::string installPath, folderLog;  // "-": not set; "(no key)": nor its key
  std::string console, relay, loader;
  std::string userInstallPath = "-", userFolderLog = "-";
};

class CommandTest : public ConsoleLinkFixture, public ::testing::WithParamInterface<CommandCase> {};

void setOrDelete(platform::registry::Hive hive, const char* key, const char* name,
                 const std::string& value) {
  platform::registry::RegKey k;
  if (value == "(no key)") {
    const std::string path = key;
    const std::size_t last = path.rfind('\\');
    ASSERT_EQ(k.open(hive, path.substr(0, last)), 0);
    k.deleteSubKey(path.substr(last + 1));
    return;
  }
  ASSERT_EQ(k.create(hive, key), 0);
  if (value == "-") k.deleteValue(name);
  else ASSERT_EQ(k.setString(name, value), 0);
}

TEST_P(CommandTest, ComeFromTheMachinesSettingsOnly) {
  using platform::registry::Hive;
  const CommandCase& c = GetParam();
  setOrDelete(Hive::LocalMachine, kPlatformKey, "InstallPath", c.installPath);
  setOrDelete(Hive::LocalMachine, kRelayKey, "FolderLog", c.folderLog);
  setOrDelete(Hive::CurrentUser, kPlatformKey, "InstallPath", c.userInstallPath);
  setOrDelete(Hive::CurrentUser, kRelayKey, "FolderLog", c.userFolderLog);
  TesqCamRelayMon link(&host_->host());
  EXPECT_EQ(link.consoleCommand(), GetParam().console);
  EXPECT_EQ(link.relayCommand(), GetParam().relay);
  EXPECT_EQ(link.loaderCommand(), GetParam().loader);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CommandTest,
    ::testing::Values(
        CommandCase{"BothSet", "C:\\Veltrane\\", "D:\\Halvo\\",
                    "\"C:\\Veltrane\\Modules\\camrelay_m.run\"", "\"D:\\Halvo\\camrelay.exe\"",
                    "\"D:\\Halvo\\MONITOR\\LOADER\\datafeeder.exe\""},
        CommandCase{"NoneSet", "-", "-", "", "", ""},
        CommandCase{"BothEmpty", "", "", "", "", ""},
        CommandCase{"OnlyTheUsers", "(no key)", "(no key)", "", "", "", "C:\\Mine\\",
                    "C:\\Mine\\"},
        CommandCase{"UsersBesideEmptyMachines", "", "", "", "", "", "C:\\Mine\\",
                    "C:\\Mine\\"},
        CommandCase{"MachinesBeforeTheUsers", "C:\\Veltrane\\", "D:\\Halvo\\",
                    "\"C:\\Veltrane\\Modules\\camrelay_m.run\"", "\"D:\\Halvo\\camrelay.exe\"",
                    "\"D:\\Halvo\\MONITOR\\LOADER\\datafeeder.exe\"", "C:\\Mine\\",
                    "C:\\Mine\\"}),
    [](const ::testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

}  // namespace
}  // namespace consolelink::testing
