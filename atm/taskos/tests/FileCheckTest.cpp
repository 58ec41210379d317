/*
 * Checks the folder watcher against real changes in a temporary folder, which the watcher knows as
 * c:\data. A watcher posts its batches to a parent task, which decodes them, frees them and keeps
 * the result under a mutex. The test thread makes changes, then waits on a condition over the
 * batches kept so far. A watcher must outlive the parent's handling of its release message, so the
 * tests stop it, wait for that message and only then destroy it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TaskTestKit.h"
#include "quelmar_os/CFileCheck.h"
#include "testing/TempRoot.h"
#include "threads/Event.h"

namespace {

namespace fs = std::filesystem;
using taskos_test::Recorder;
using taskos_test::Seen;

// The message code given to each watcher; the parent tells batches from its other messages by it.
constexpr std::uint32_t kChanges = 0x9601;

// One decoded record. The default comparison lets whole lists be compared and searched.
struct Change {
  std::uint32_t action;
  std::u16string name;
  bool operator==(const Change&) const = default;
};

void PrintTo(const Change& c, std::ostream* os) {
  *os << "{" << c.action << ", ";
  // Name units beyond ASCII print as a question mark, so failure output stays readable for any
  // name.
  for (char16_t u : c.name) *os << (u < 0x80 ? static_cast<char>(u) : '?');
  *os << "}";
}

// A received batch in decoded form. The byte length is kept beside the changes so that a batch
// sent empty can be told from one whose records could not be read.
struct Batch {
  TaskWParam wParam;
  std::uint32_t length;
  std::vector<Change> changes;
  bool wellFormed;
};

// The records of a batch, walked as a reader of the system's records does.
Batch decode(TaskWParam wParam, const qCDATA_Comm& comm) {
  // Each record has three 32-bit fields, the offset to the next record, the action and the name's
  // length in bytes, followed by the UTF-16 name. For "a.txt" that is 12 + 10 = 22 bytes, so a
  // following record starts no earlier than offset 24, the next multiple of four.
  Batch batch{wParam, comm.qCDATA_Comm_GetLength(), {}, true};
  const std::uint8_t* data = comm.qCDATA_Comm_GetBuffer();
  std::uint32_t offset = 0;
  while (offset + 12 <= batch.length) {
    std::uint32_t header[3];
    std::memcpy(header, data + offset, sizeof header);
    // The name must lie wholly inside the batch and consist of whole two-byte units; otherwise the
    // walk stops before reading it.
    if (offset + 12 + header[2] > batch.length || header[2] % 2 != 0) break;
    std::u16string name(header[2] / 2, u'\0');
    std::memcpy(name.data(), data + offset + 12, header[2]);
    batch.changes.push_back({header[1], name});
    // An offset of zero marks the last record. This is the one way a batch with content counts as
    // well formed.
    if (header[0] == 0) return batch;
    // Records start on four-byte boundaries, so any other offset is taken as damage.
    if (header[0] % 4 != 0) break;
    offset += header[0];
  }
  // Reached when the walk broke off or ran out of bytes without a last record; only an empty batch
  // is still well formed then.
  batch.wellFormed = batch.length == 0;
  return batch;
}

// The parent: keeps every batch it receives and frees its object.
class WatchParent : public Recorder {
 public:
  WatchParent() : Recorder(nullptr, "PARENT") {}
  // The thread is stopped here, while mutex_ and batches_ still exist, because the message handler
  // uses both.
  ~WatchParent() override { qCOS_Task_Stop(); }

  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    if (code == kChanges) {
      // The batch message carries a pointer in lParam, and the receiver owns the object. Decoding
      // copies everything out, so it can be deleted before the lock is taken.
      auto* comm = reinterpret_cast<qCDATA_Comm*>(l);
      Batch batch = decode(w, *comm);
      qCDATA_Comm_Delete(comm);
      std::scoped_lock lock(mutex_);
      batches_.push_back(std::move(batch));
    }
    // Passed on after the batch is stored, so whoever sees the message recorded also finds its
    // batch. For a batch, the lParam recorded is by now only a number: its object has been
    // deleted.
    return Recorder::qCOS_Task_Call(code, w, l);
  }

  bool waitForBatches(const std::function<bool(const std::vector<Batch>&)>& done) {
    // The recorder's own list is ignored here; its wait is used only to check the condition again
    // over batches_, under the lock that guards them.
    return waitFor([&](const std::vector<Seen>&) {
      std::scoped_lock lock(mutex_);
      return done(batches_);
    });
  }
  // Matches on the child's address as well as the code, so the release of another child does not
  // end the wait.
  bool waitForRelease(const qCOS_Task* child) {
    return waitFor([child](const std::vector<Seen>& all) {
      for (const Seen& s : all)
        if (s.code == qCOS_MSG_RELEASED && s.lParam == reinterpret_cast<TaskLParam>(child))
          return true;
      return false;
    });
  }
  // Returns a copy, so a test can walk the batches while the parent's thread adds more.
  std::vector<Batch> batches() {
    std::scoped_lock lock(mutex_);
    return batches_;
  }

 private:
  std::mutex mutex_;
  std::vector<Batch> batches_;  // guarded by mutex_
};

// Joins the batches in order of arrival, since it is not fixed how changes are divided among them.
std::vector<Change> allChanges(const std::vector<Batch>& batches) {
  std::vector<Change> all;
  for (const Batch& b : batches) all.insert(all.end(), b.changes.begin(), b.changes.end());
  return all;
}

// The run must appear unbroken and in order, which is what ties the two halves of a rename
// together. Records before and after it do not matter.
bool containsRun(const std::vector<Change>& all, const std::vector<Change>& run) {
  return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
}

class FileCheckFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder comes first, because a watcher on a missing folder is refused at construction.
    fs::create_directories(folder_);
    ASSERT_EQ(parent_.qCOS_Task_Start(0, 0, 1), 1);
  }
  std::unique_ptr<CFileCheck> watch(std::uint32_t filter) {
    return std::make_unique<CFileCheck>(kChanges, "c:\\data\\", filter, &parent_);
  }
  // Stops the watcher and lets the parent take its release first.
  void finish(std::unique_ptr<CFileCheck>& watcher) {
    // The release message holds the watcher's address, so the object is kept until the parent has
    // taken the message. Destroying it earlier would leave the parent with the address of a dead
    // object.
    EXPECT_EQ(watcher->qCOS_Task_Stop(), 1);
    EXPECT_TRUE(parent_.waitForRelease(watcher.get()));
    watcher.reset();
  }
  void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::app) << text;
  }

  // The order of these members matters: folder_ is built from root_, and parent_, declared last,
  // is destroyed first, so its thread has stopped before the temporary folder goes.
  platform::testing::TempRoot root_;
  fs::path folder_ = root_.path() / "c" / "data";
  WatchParent parent_;
};

// One kind of change. The first step runs before the watcher is built, so what it does must not be
// reported; the second runs once the watcher has started and has to produce the expected records
// in this order.
struct ChangeCase {
  const char* name;
  std::uint32_t filter;
  std::function<void(const fs::path& folder, const fs::path& outside)> before;
  std::function<void(const fs::path& folder, const fs::path& outside)> action;
  std::vector<Change> expected;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// Creates an empty file, or empties one that exists.
void touch(const fs::path& file) { std::ofstream{file}; }

class FileCheckChangeTest : public FileCheckFixture,
                            public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(FileCheckChangeTest, AChangeReachesTheParentAsItsRecords) {
  const ChangeCase& c = GetParam();
  const fs::path outside = root_.path();
  if (c.before) c.before(folder_, outside);
  auto watcher = watch(c.filter);
  ASSERT_EQ(watcher->qCOS_Task_Start(0, 0, 1), 1);
  c.action(folder_, outside);
  // Not an assertion that leaves the test: the watcher must still be stopped and released in order
  // when the records fail to come.
  EXPECT_TRUE(parent_.waitForBatches(
      [&](const std::vector<Batch>& b) { return containsRun(allChanges(b), c.expected); }));
  finish(watcher);
  // Nothing else was reported: no sub-folder's content, no filtered kind.
  for (const Batch& b : parent_.batches()) {
    EXPECT_EQ(b.wParam, 0u);
    EXPECT_TRUE(b.wellFormed);
    // Only names are compared, so several records for an expected name pass, while one for an
    // unexpected name fails.
    for (const Change& change : b.changes)
      EXPECT_NE(std::find_if(c.expected.begin(), c.expected.end(),
                             [&](const Change& e) { return e.name == change.name; }),
                c.expected.end());
  }
}

constexpr std::uint32_t kNames = FILE_NOTIFY_CHANGE_FILE_NAME;

INSTANTIATE_TEST_SUITE_P(
    Kinds, FileCheckChangeTest,
    ::testing::Values(ChangeCase{"Added",
                                 kNames,
                                 nullptr,
                                 [](const fs::path& d, const fs::path&) { touch(d / "a.txt"); },
                                 {{FILE_ACTION_ADDED, u"a.txt"}}},
                      ChangeCase{
                          "Removed",
                          kNames,
                          [](const fs::path& d, const fs::path&) { touch(d / "a.txt"); },
                          [](const fs::path& d, const fs::path&) { fs::remove(d / "a.txt"); },
                          {{FILE_ACTION_REMOVED, u"a.txt"}}},
                      ChangeCase{"Modified",
                                 FILE_NOTIFY_CHANGE_LAST_WRITE,
                                 [](const fs::path& d, const fs::path&) { touch(d / "a.txt"); },
                                 [](const fs::path& d, const fs::path&) {
                                   // Opened for appending, so the write adds to the file's content
                                   // and does not empty it first.
                                   std::ofstream(d / "a.txt", std::ios::app) << "more";
                                 },
                                 {{FILE_ACTION_MODIFIED, u"a.txt"}}},
                      ChangeCase{"AttributesChanged",
                                 FILE_NOTIFY_CHANGE_ATTRIBUTES,
                                 [](const fs::path& d, const fs::path&) { touch(d / "a.txt"); },
                                 [](const fs::path& d, const fs::path&) {
                                   // Leaves only the owner's read right, which changes the file's
                                   // attributes and not its content.
                                   fs::permissions(d / "a.txt", fs::perms::owner_read);
                                 },
                                 {{FILE_ACTION_MODIFIED, u"a.txt"}}},
                      ChangeCase{"Renamed",
                                 kNames,
                                 [](const fs::path& d, const fs::path&) { touch(d / "a.txt"); },
                                 [](const fs::path& d, const fs::path&) {
                                   // One rename inside the folder gives two records, the old name
                                   // directly followed by the new one.
                                   fs::rename(d / "a.txt", d / "b.txt");
                                 },
                                 {{FILE_ACTION_RENAMED_OLD_NAME, u"a.txt"},
                                  {FILE_ACTION_RENAMED_NEW_NAME, u"b.txt"}}},
                      ChangeCase{"MovedIn",
                                 kNames,
                                 [](const fs::path&, const fs::path& o) { touch(o / "in.txt"); },
                                 [](const fs::path& d, const fs::path& o) {
                                   // The source lies outside the watched folder, so only the
                                   // arrival is seen, and it counts as an added file.
                                   fs::rename(o / "in.txt", d / "in.txt");
                                 },
                                 {{FILE_ACTION_ADDED, u"in.txt"}}},
                      ChangeCase{"MovedOut",
                                 kNames,
                                 [](const fs::path& d, const fs::path&) { touch(d / "out.txt"); },
                                 [](const fs::path& d, const fs::path& o) {
                                   // The target lies outside the watched folder, so the move looks
                                   // the same as a removal.
                                   fs::rename(d / "out.txt", o / "out.txt");
                                 },
                                 {{FILE_ACTION_REMOVED, u"out.txt"}}},
                      ChangeCase{"NonAsciiName",
                                 kNames,
                                 nullptr,
                                 [](const fs::path& d, const fs::path&) { touch(d / "отчёт.txt"); },
                                 {{FILE_ACTION_ADDED, u"отчёт.txt"}}},
                      ChangeCase{"FolderNotAFileName",
                                 kNames,
                                 nullptr,
                                 [](const fs::path& d, const fs::path&) {
                                   // The folder is made first and the file second. The wait ends
                                   // at the file's record, so a wrong record for the folder would
                                   // already have arrived and would fail the name check.
                                   fs::create_directory(d / "sub");
                                   touch(d / "f.txt");
                                 },
                                 {{FILE_ACTION_ADDED, u"f.txt"}}},
                      ChangeCase{"FolderName",
                                 FILE_NOTIFY_CHANGE_DIR_NAME,
                                 nullptr,
                                 [](const fs::path& d, const fs::path&) {
                                   // The reverse order for the folder filter: the file that must
                                   // stay unreported comes before the folder that ends the wait.
                                   touch(d / "f.txt");
                                   fs::create_directory(d / "sub");
                                 },
                                 {{FILE_ACTION_ADDED, u"sub"}}},
                      ChangeCase{"NotInASubFolder",
                                 kNames,
                                 [](const fs::path& d, const fs::path&) {
                                   // Made before the watcher exists, so the sub-folder itself is
                                   // no change to report.
                                   fs::create_directory(d / "sub");
                                 },
                                 [](const fs::path& d, const fs::path&) {
                                   touch(d / "sub" / "inner.txt");
                                   // A change in the watched folder itself, made last, marks the
                                   // point by which a record for inner.txt would have come.
                                   touch(d / "marker.txt");
                                 },
                                 {{FILE_ACTION_ADDED, u"marker.txt"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FileCheckFixture, TheClosingBackslashIsRemovedAndChangesBeforeTheStartComeFirst) {
  auto watcher = watch(kNames);
  EXPECT_STREQ(watcher->GetFolder(), "c:\\data");
  EXPECT_STREQ(watcher->qCOS_Task_GetName(), "FILECHECKING");
  // Made after construction but before the thread starts: changes are collected from construction
  // on, and the first batch delivers them.
  touch(folder_ / "early.txt");
  ASSERT_EQ(watcher->qCOS_Task_Start(0, 0, 1), 1);
  EXPECT_TRUE(parent_.waitForBatches([](const std::vector<Batch>& b) { return !b.empty(); }));
  // The check above lets the test go on after a timeout, and front() on an empty list would be
  // undefined.
  ASSERT_FALSE(parent_.batches().empty());
  EXPECT_EQ(parent_.batches().front().changes,
            (std::vector<Change>{{FILE_ACTION_ADDED, u"early.txt"}}));
  finish(watcher);
}

// A folder and filter with which construction has to fail.
struct RefusedCase {
  const char* name;
  const char* folder;
  std::uint32_t filter;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class FileCheckRefusedTest : public FileCheckFixture,
                             public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FileCheckRefusedTest, AWatcherThatCannotWatchIsNotBuilt) {
  touch(folder_ / "file.txt");
  try {
    // Construction itself must throw the int -1, so the line after it is reached only when the
    // watcher was wrongly built.
    CFileCheck watcher(kChanges, GetParam().folder, GetParam().filter, &parent_);
    ADD_FAILURE() << "built";
  } catch (int code) {
    EXPECT_EQ(code, -1);
  }
  // The watcher is given its parent before it finds that it cannot watch, so a failed construction
  // has to undo that link.
  EXPECT_EQ(parent_.qCDATA_Tree_GetChild(), nullptr);  // no child left behind
}

INSTANTIATE_TEST_SUITE_P(Folders, FileCheckRefusedTest,
                         ::testing::Values(RefusedCase{"MissingFolder", "c:\\nothere\\", kNames},
                                           RefusedCase{"AFileNotAFolder", "c:\\data\\file.txt",
                                                       kNames},
                                           RefusedCase{"NoKindOfChange", "c:\\data", 0}),
                         [](const auto& p) { return std::string(p.param.name); });

struct OverflowCase {
  const char* name;
  std::uint32_t filter;
  // Done before the thread starts, so all of it waits for the first batch.
  std::function<void(const fs::path& folder)> flood;
};

void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }

class FileCheckOverflowTest : public FileCheckFixture,
                              public ::testing::WithParamInterface<OverflowCase> {};

// The flood comes between construction and start, so it is all pending when the thread first
// reads. Too many changes must arrive as a batch of length 0, not as a part of the records, and
// later changes must still be reported.
TEST_P(FileCheckOverflowTest, MoreThanABatchHoldsIsAnEmptyBatchAndWatchingGoesOn) {
  const OverflowCase& c = GetParam();
  // Both files exist before the watcher, so a flood that opens them again causes no name changes.
  touch(folder_ / "one");
  touch(folder_ / "two");
  auto watcher = watch(c.filter);
  c.flood(folder_);
  ASSERT_EQ(watcher->qCOS_Task_Start(0, 0, 1), 1);
  ASSERT_TRUE(parent_.waitForBatches([](const std::vector<Batch>& b) { return !b.empty(); }));
  const Batch first = parent_.batches().front();
  EXPECT_EQ(first.length, 0u);
  EXPECT_TRUE(first.changes.empty());
  // Shows that the thread survived the overflow and has gone back to reporting ordinary records.
  touch(folder_ / "after.txt");
  EXPECT_TRUE(parent_.waitForBatches([](const std::vector<Batch>& b) {
    return containsRun(allChanges(b), {{FILE_ACTION_ADDED, u"after.txt"}});
  }));
  finish(watcher);
}

int kernelQueueLimit() {
  std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
  // Stays in force when the kernel's setting cannot be opened.
  int limit = 16384;
  in >> limit;
  return limit;
}

// The two floods overflow at different places. The first makes 64 x 92 = 5,888 bytes of records,
// too many for one batch; the second makes more events than the kernel will queue, which is why
// its filter includes size changes.
INSTANTIATE_TEST_SUITE_P(
    Floods, FileCheckOverflowTest,
    ::testing::Values(OverflowCase{"NamesBeyondTheBuffer", kNames,
                                   [](const fs::path& d) {
                                     // 64 records of 12 + 2 x 40 bytes: more than 2,024.
                                     for (int i = 0; i < 64; ++i)
                                       touch(d / (std::string(36, 'n') + std::to_string(1000 + i)));
                                   }},
                      OverflowCase{"KernelQueueOverflow", kNames | FILE_NOTIFY_CHANGE_SIZE,
                                   [](const fs::path& d) {
                                     // Writes to two files in turn, so the kernel merges none.
                                     std::ofstream one(d / "one"), two(d / "two");
                                     // Runs to the limit inclusive, which makes one write more
                                     // than the queue holds.
                                     for (int i = 0; i <= kernelQueueLimit(); ++i) {
                                       std::ofstream& f = i % 2 == 0 ? one : two;
                                       // Each character is flushed on its own; otherwise the
                                       // stream would gather them into a few large writes with far
                                       // fewer events.
                                       f << 'x' << std::flush;
                                     }
                                   }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FileCheckFixture, AStopEndsTheThreadAndTheParentHearsOfIt) {
  auto watcher = watch(kNames);
  ASSERT_EQ(watcher->qCOS_Task_Start(0, 0, 1), 1);
  EXPECT_EQ(watcher->qCOS_Task_Stop(), 1);
  EXPECT_EQ(watcher->qCOS_Task_IsStopped(), 1);
  // The first release is waited for before the restart, so it cannot be mistaken for the one that
  // the final stop causes.
  EXPECT_TRUE(parent_.waitForRelease(watcher.get()));
  // Started again, it watches again.
  ASSERT_EQ(watcher->qCOS_Task_Start(0, 0, 1), 1);
  touch(folder_ / "again.txt");
  EXPECT_TRUE(parent_.waitForBatches([](const std::vector<Batch>& b) {
    return containsRun(allChanges(b), {{FILE_ACTION_ADDED, u"again.txt"}});
  }));
  finish(watcher);
}

TEST_F(FileCheckFixture, SettingTheBreakEventAloneEndsTheThread) {
  auto watcher = watch(kNames);
  ASSERT_EQ(watcher->qCOS_Task_Start(0, 0, 1), 1);
  // The thread is ended through its event alone, without a stop call. The parent must still get
  // the release, and a stop afterwards must still report success.
  ASSERT_TRUE(watcher->GetBreakEvent()->set());
  EXPECT_TRUE(parent_.waitForRelease(watcher.get()));
  EXPECT_EQ(watcher->qCOS_Task_Stop(), 1);
}

TEST_F(FileCheckFixture, AWatchedFolderThatGoesAwayEndsTheThread) {
  auto watcher = watch(kNames);
  ASSERT_EQ(watcher->qCOS_Task_Start(0, 0, 1), 1);
  // The thread has to notice the loss of its folder by itself: nothing here stops it before the
  // release is awaited.
  fs::remove_all(folder_);
  EXPECT_TRUE(parent_.waitForRelease(watcher.get()));
  EXPECT_EQ(watcher->qCOS_Task_Stop(), 1);
}

}  // namespace
