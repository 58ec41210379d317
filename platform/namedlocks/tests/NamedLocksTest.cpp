/*
 * Checks the named locks against real lock files, both between objects of this process and against
 * a second process. Each test begins with a TempRoot, so that names used by one test do not meet
 * those of another. The second process is a Holder, which reports in a line of text how taking the
 * lock went and releases it when asked. Tries with timeout 0 check a state that must already hold,
 * while kPatience bounds the waits that depend on another thread or process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "namedlocks/LockName.h"
#include "namedlocks/NamedMutex.h"
#include "namedlocks/NamedSemaphore.h"
#include "process/Pipe.h"
#include "process/Process.h"
#include "testing/ChildProcess.h"
#include "testing/TempRoot.h"

namespace platform::locks {
namespace {

namespace fs = std::filesystem;

// An upper bound for waits that should succeed; a passing run does not use it up, so it can be
// generous for slow machines.
constexpr std::uint32_t kPatienceMs = 10000;
constexpr auto kPatience = std::chrono::milliseconds(kPatienceMs);
const std::string kRelayName = "CAMRELAY_M-{44E678F7-DA79-11d3-9FE9-006067718D04}";

// lock_holder in another process, talked to over its stdin and stdout.
class Holder : public testing::ChildProcess {
 public:
  explicit Holder(std::vector<std::string> args) : ChildProcess(withProgram(std::move(args))) {}

 private:
  // The program's path goes first in the list and the arguments for lock_holder follow it.
  static std::vector<std::string> withProgram(std::vector<std::string> args) {
    args.insert(args.begin(), HOLDER_PATH);
    return args;
  }
};

// Each name is turned into a file name, checked for its characters and length, and then really
// used for a mutex, so that the rules are tested on the file system as well.
TEST(LockName, AwkwardNamesStayInsideTheLockFolder) {
  testing::TempRoot root;
  const std::string names[] = {kRelayName,
                               "Global\\ZelService",
                               ".",
                               "..",
                               "../../etc/passwd",
                               "a/b",
                               "a\\b\\c",
                               "%41",
                               "A",
                               "a",
                               " ",
                               "tab\tnew\nline",
                               "Монитор",
                               std::string(1000, 'x'),
                               std::string(999, 'x') + "y"};
  // A set drops duplicates, so two names that share a file would make it smaller than the list.
  std::set<std::string> files;
  for (const std::string& name : names) {
    const std::string file = lockFileName("mutex", name);
    EXPECT_EQ(file.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789_.-%~"),
              std::string::npos)
        << file;
    // The last two names have 1000 characters and differ only in the final one, so cutting them to
    // this length alone would make them collide.
    EXPECT_LE(file.size(), 200u) << name;
    EXPECT_EQ(lockFilePath("mutex", name).parent_path(), lockFolder());
    files.insert(file);
    NamedMutex m = NamedMutex::create(name, true);
    ASSERT_TRUE(m.valid()) << m.errorText();
    EXPECT_TRUE(fs::is_regular_file(lockFolder() / file)) << file;
  }
  EXPECT_EQ(files.size(), std::size(names));  // case-sensitive, and no two names collide
  // Walks the whole root and not just the lock folder, to catch a file that a name with ".." or a
  // slash had put elsewhere.
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    if (!entry.is_directory()) {
      EXPECT_EQ(entry.path().parent_path(), lockFolder());
    }
  }
  // One session: the namespace prefixes name the bare object.
  EXPECT_EQ(lockFileName("mutex", "Global\\x"), lockFileName("mutex", "x"));
  EXPECT_EQ(lockFileName("mutex", "Local\\x"), lockFileName("mutex", "x"));
  // The kind is part of the file name, so a mutex and a semaphore may have the same name without
  // meeting.
  EXPECT_NE(lockFileName("mutex", "x"), lockFileName("semaphore", "x"));
}

// Two objects in one process must exclude each other just as two processes do, even when the same
// thread uses both.
TEST(NamedMutex, ASecondObjectInThisProcessIsRefused) {
  testing::TempRoot root;
  NamedMutex first = NamedMutex::create(kRelayName, true);
  ASSERT_TRUE(first.valid()) << first.errorText();
  EXPECT_EQ(first.lastError(), ERROR_SUCCESS);
  EXPECT_TRUE(first.ownedByThisThread());

  NamedMutex second = NamedMutex::create(kRelayName, true);
  ASSERT_TRUE(second.valid()) << second.errorText();
  EXPECT_EQ(second.lastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(second.alreadyExisted());
  // initialOwner was true here too, but it counts only for the object that creates the name.
  EXPECT_FALSE(second.ownedByThisThread());
  EXPECT_EQ(second.acquire(0), WaitResult::timedOut);
  // A timeout above 0 has to end in the same refusal as the single try before it.
  EXPECT_EQ(second.acquire(30), WaitResult::timedOut);

  ASSERT_TRUE(first.release());
  EXPECT_EQ(second.acquire(0), WaitResult::acquired);
  EXPECT_EQ(first.acquire(0), WaitResult::timedOut);
  // The assignment destroys the old state without a release() call, and the first object can take
  // the mutex at once.
  second = NamedMutex();  // closing gives it up
  EXPECT_EQ(first.acquire(0), WaitResult::acquired);
}

// Takes the mutex twice on one thread and follows the count down: after one release it is still
// owned, after the second it is free for the waiter.
TEST(NamedMutex, OwnershipIsCountedAndBelongsToAThread) {
  testing::TempRoot root;
  NamedMutex m = NamedMutex::create("counted", false);
  ASSERT_TRUE(m.valid()) << m.errorText();
  EXPECT_FALSE(m.ownedByThisThread());
  EXPECT_FALSE(m.release());
  ASSERT_EQ(m.acquire(0), WaitResult::acquired);
  ASSERT_EQ(m.acquire(0), WaitResult::acquired);

  // Another thread sharing the object neither owns it nor may release it,
  // and its wait ends when the owner lets go completely.
  std::string error;
  // The release runs on a thread of its own, because ownership goes by the calling thread and not
  // by the object.
  EXPECT_FALSE(std::async(std::launch::async, [&] { return m.release(&error); }).get());
  EXPECT_NE(error.find("not owned"), std::string::npos);
  // The waiter may start before or after the releases below; either way it gets the mutex only
  // once both levels are gone. It also releases it itself, since no other thread could.
  auto waiter = std::async(std::launch::async, [&] {
    const WaitResult r = m.acquire(INFINITE);
    const bool owned = m.ownedByThisThread();
    m.release();
    return r == WaitResult::acquired && owned;
  });
  EXPECT_TRUE(m.release());
  EXPECT_TRUE(m.ownedByThisThread());
  EXPECT_TRUE(m.release());
  EXPECT_FALSE(m.ownedByThisThread());
  ASSERT_EQ(waiter.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(waiter.get());
}

TEST(NamedMutex, OpenFindsOnlyAnObjectSomeoneHasOpen) {
  testing::TempRoot root;
  // Asked twice, because a failed open must not leave anything behind that the next one would take
  // for an existing object.
  EXPECT_EQ(NamedMutex::open("later").lastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(NamedMutex::open("later").valid());
  NamedMutex created = NamedMutex::create("later", false);
  NamedMutex opened = NamedMutex::open("later");
  ASSERT_TRUE(opened.valid()) << opened.errorText();
  // Finding the object is the normal result for open(), so it reports success where create() would
  // report ERROR_ALREADY_EXISTS.
  EXPECT_EQ(opened.lastError(), ERROR_SUCCESS);
  EXPECT_EQ(NamedMutex::create("", true).lastError(), ERROR_INVALID_NAME);
}

TEST(NamedMutex, AHolderInAnotherProcessRefusesUsAndWeRefuseIt) {
  testing::TempRoot root;
  {
    Holder other({"mutex", kRelayName});
    ASSERT_TRUE(other.started()) << other.error();
    ASSERT_EQ(other.reply(), "owned");
    NamedMutex m = NamedMutex::create(kRelayName, true);
    ASSERT_TRUE(m.valid()) << m.errorText();
    EXPECT_EQ(m.lastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(m.acquire(0), WaitResult::timedOut);
    EXPECT_EQ(other.ask("release"), "released");
    // The other process is still running and has the name open, so this shows that its release
    // alone is enough.
    EXPECT_EQ(m.acquire(kPatienceMs), WaitResult::acquired);
  }
  // Nobody may have the name open any more at this point: initialOwner takes effect only for a new
  // object, and the next line needs the ownership.
  NamedMutex mine = NamedMutex::create(kRelayName, true);
  ASSERT_TRUE(mine.ownedByThisThread());
  Holder other({"mutex", kRelayName});
  // 183 is ERROR_ALREADY_EXISTS, which lock_holder prints when its object is valid but not owned.
  EXPECT_EQ(other.reply(), "exists 183");
}

// Our object is open before the holder dies, which keeps the mutex in existence and lets the next
// owner hear of the death. The two names differ only in the "Global\" prefix and so mean the same
// mutex.
TEST(NamedMutex, AKilledHolderFreesItAsAbandoned) {
  testing::TempRoot root;
  Holder other({"mutex", "Global\\ZelService"});
  ASSERT_EQ(other.reply(), "owned");
  NamedMutex m = NamedMutex::create("ZelService", false);
  EXPECT_TRUE(m.alreadyExisted());
  EXPECT_EQ(m.acquire(0), WaitResult::timedOut);
  ASSERT_TRUE(other.kill());
  // There is no waiting here, so the dead process's locks must be gone by the time kill() returns.
  EXPECT_EQ(m.acquire(0), WaitResult::abandoned);
  EXPECT_TRUE(m.ownedByThisThread());
  NamedMutex again = NamedMutex::create("ZelService", true);
  EXPECT_TRUE(again.alreadyExisted());  // we still have it open
  // Released properly, it is no longer abandoned for the next owner.
  ASSERT_TRUE(m.release());
  EXPECT_EQ(again.acquire(0), WaitResult::acquired);
}

// The counterpart of the test above: here the holder dies before we open the name, so its death
// must leave no trace.
TEST(NamedMutex, ANewObjectForgetsAnAbandonedOne) {
  testing::TempRoot root;
  {
    Holder other({"mutex", "ZelService"});
    ASSERT_EQ(other.reply(), "owned");
    ASSERT_TRUE(other.kill());
  }
  // Nobody had it open any more: this is a new mutex, not an abandoned one.
  NamedMutex m = NamedMutex::create("ZelService", false);
  EXPECT_FALSE(m.alreadyExisted());
  EXPECT_EQ(m.acquire(0), WaitResult::acquired);
}

TEST(NamedMutex, AnUnreadableLockFileIsAccessDenied) {
  testing::TempRoot root;
  const std::string name = "private";
  if (::geteuid() == 0) {
    // Root passes any mode, so ask an ordinary user, who may not even enter
    // the test's root folder.
    Holder other({"mutex", name, "65534"});
    ASSERT_TRUE(other.started()) << other.error();
    // 5 is ERROR_ACCESS_DENIED, sent as text by the process that became the ordinary user.
    EXPECT_EQ(other.reply(), "error 5");
  } else {
    { NamedMutex once = NamedMutex::create(name, false); }
    // The object above was closed again and left its lock file behind; mode 0 then refuses the
    // file even to its owner.
    ASSERT_EQ(::chmod(lockFilePath("mutex", name).c_str(), 0), 0);
    NamedMutex m = NamedMutex::create(name, true);
    EXPECT_FALSE(m.valid());
    EXPECT_EQ(m.lastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(m.errorText().empty());
  }
}

// Goes through both ways of waiting in SlotSet::take(): the limited waits poll with pauses, and
// the unlimited one on a single slot sleeps in the kernel.
TEST(NamedSemaphore, AcquireTimesOutWhileHeldElsewhereAndSucceedsAfterRelease) {
  testing::TempRoot root;
  Holder other({"semaphore", "IniWrite", "1"});
  ASSERT_EQ(other.reply(), "acquired");
  NamedSemaphore s = NamedSemaphore::create("IniWrite", 1, 1);
  ASSERT_TRUE(s.valid()) << s.errorText();
  EXPECT_TRUE(s.alreadyExisted());
  EXPECT_EQ(s.acquire(0), WaitResult::timedOut);
  EXPECT_EQ(s.acquire(50), WaitResult::timedOut);
  EXPECT_EQ(other.ask("release"), "released");
  EXPECT_EQ(s.acquire(kPatienceMs), WaitResult::acquired);
  EXPECT_EQ(s.held(), 1u);

  // The other way round, with a wait without limit in the kernel.
  ASSERT_TRUE(s.release());
  // s still has the name open, so this holder joins the semaphore and takes the slot that was just
  // released.
  Holder third({"semaphore", "IniWrite", "1"});
  ASSERT_EQ(third.reply(), "acquired");
  auto waiter = std::async(std::launch::async, [&] { return s.acquire(INFINITE); });
  EXPECT_EQ(third.ask("release"), "released");
  ASSERT_EQ(waiter.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(waiter.get(), WaitResult::acquired);
}

TEST(NamedSemaphore, AKilledHolderGivesItsSlotBack) {
  testing::TempRoot root;
  Holder other({"semaphore", "IniWrite", "1"});
  ASSERT_EQ(other.reply(), "acquired");
  NamedSemaphore s = NamedSemaphore::create("IniWrite", 1, 1);
  EXPECT_EQ(s.acquire(0), WaitResult::timedOut);
  ASSERT_TRUE(other.kill());
  // A semaphore slot has no owner to be missed, so the result is acquired and not abandoned as for
  // a mutex.
  EXPECT_EQ(s.acquire(0), WaitResult::acquired);
}

// Three objects share two slots. a and b take one each, so c is refused until a gives its slot
// back.
TEST(NamedSemaphore, CountsItsSlots) {
  testing::TempRoot root;
  NamedSemaphore a = NamedSemaphore::create("pool", 2, 2);
  NamedSemaphore b = NamedSemaphore::create("pool", 2, 7);  // the creator's count holds
  NamedSemaphore c = NamedSemaphore::create("pool", 2, 2);
  ASSERT_TRUE(a.valid() && b.valid() && c.valid()) << a.errorText() << b.errorText();
  EXPECT_EQ(b.maxCount(), 2u);
  // Both slots are free, yet a holds neither of them and so has nothing to give back.
  EXPECT_FALSE(a.release());
  EXPECT_EQ(a.acquire(0), WaitResult::acquired);
  EXPECT_EQ(b.acquire(0), WaitResult::acquired);
  EXPECT_EQ(c.acquire(20), WaitResult::timedOut);
  // a must not be granted the slot it already holds a second time.
  EXPECT_EQ(a.acquire(0), WaitResult::timedOut);
  ASSERT_TRUE(a.release());
  EXPECT_EQ(c.acquire(0), WaitResult::acquired);

  // b and c hold the two slots now, so a joiner from another process finds none.
  Holder other({"semaphore", "pool", "2"});
  EXPECT_EQ(other.reply(), "busy");
}

// An initial count of 0 lets the creator use the semaphore as a signal: others wait until it
// releases the slot it took in create().
TEST(NamedSemaphore, TheCreatorHoldsWhatTheInitialCountLeavesOut) {
  testing::TempRoot root;
  NamedSemaphore creator = NamedSemaphore::create("signal", 0, 1);
  ASSERT_TRUE(creator.valid()) << creator.errorText();
  EXPECT_EQ(creator.held(), 1u);
  NamedSemaphore other = NamedSemaphore::create("signal", 0, 1);
  EXPECT_EQ(other.held(), 0u);
  EXPECT_EQ(other.acquire(0), WaitResult::timedOut);
  ASSERT_TRUE(creator.release());
  EXPECT_EQ(other.acquire(0), WaitResult::acquired);

  struct Counts {
    std::uint32_t initial, max;
  };
  // In turn: no slots at all, more free slots than there are, and more than the limit of 1024.
  for (Counts bad : {Counts{0, 0}, Counts{2, 1}, Counts{1, 100000}}) {
    NamedSemaphore s = NamedSemaphore::create("bad", bad.initial, bad.max);
    EXPECT_FALSE(s.valid());
    EXPECT_EQ(s.lastError(), ERROR_INVALID_PARAMETER);
  }
}

}  // namespace
}  // namespace platform::locks
