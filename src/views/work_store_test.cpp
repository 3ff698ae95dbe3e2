/*
 * Checks when unfinished work reaches the settings store, when it is removed and what a later read
 * gives back. Each store test drives a WorkStore by hand on a fake clock over a memory store that
 * logs its writes and removals, then compares the log with the expected moments. Since time moves
 * only through Advance, the delays are exact to the millisecond. The last test covers the wording
 * of the restore note alone.
 */
#include "views/work_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stickwise {
namespace {

// A memory store that logs every write and removal with the clock's time.
class LoggingStore : public MemorySettingsStore {
 public:
  explicit LoggingStore(Clock& clock) : clock_(clock) {}
  bool Set(const std::string& key, const std::string& value) override {
    // The time in the log line lets a test tell a write made at once from one made by the timer.
    log.push_back("set " + key + " @" + std::to_string(clock_.EpochMs()));
    return MemorySettingsStore::Set(key, value);
  }
  bool Remove(const std::string& key) override {
    log.push_back("remove " + key);
    return MemorySettingsStore::Remove(key);
  }
  // Empties the log as it answers, so a later check for an empty log covers only what happened
  // since.
  std::vector<std::string> TakeLog() { return std::exchange(log, {}); }
  std::vector<std::string> log;

 private:
  Clock& clock_;
};

// Makes one entry per key with a single binding in its first list: "JOY_BTN1" gives the entry
// "dJOY_BTN1" named "Command JOY_BTN1".
WorkRecord WorkWith(std::vector<std::string> keys) {
  WorkRecord work;
  for (const std::string& key : keys) {
    work.entries.push_back(
        DiffEntry{"d" + key,
                  "Command " + key,
                  false,
                  {Binding{key, {}, std::nullopt, std::nullopt}},
                  {},
                  {}});
  }
  return work;
}

class WorkStoreTest : public ::testing::Test {
 protected:
  static constexpr int64_t kStart = 1'000'000;
  // Declared before store_, which keeps a reference to it.
  FakeClock clock_{kStart};
  LoggingStore store_{clock_};
  const std::string stick_ = WorkKey("F-16C", "F-16C", "x56-stick");
  const std::string throttle_ = WorkKey("F-16C", "F-16C", "x56-throttle");
};

TEST_F(WorkStoreTest, ABurstOfEditsIsOneWriteAfterTheLast) {
  WorkStore work(store_, clock_);
  EXPECT_EQ(work.Open("F-16C", "F-16C", "x56-stick"), std::nullopt);
  work.Changed(WorkWith({"JOY_BTN1"}));
  clock_.Advance(100);
  work.Changed(WorkWith({"JOY_BTN1", "JOY_BTN2"}));
  clock_.Advance(150);
  work.Changed(WorkWith({"JOY_BTN1", "JOY_BTN2", "JOY_BTN3"}));
  // The edits fall at 0, 100 and 250 ms, so the last one is due at 550. This stops at 549, and the
  // next step of 1 ms brings the write.
  clock_.Advance(299);
  EXPECT_TRUE(store_.log.empty());
  clock_.Advance(1);
  EXPECT_EQ(store_.TakeLog(),
            (std::vector<std::string>{"set " + stick_ + " @" +
                                      std::to_string(kStart + 550)}));
  auto stored = LoadWork(store_, "F-16C", "F-16C", "x56-stick");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->entries.size(), 3u);
  EXPECT_EQ(stored->device_id, "x56-stick");
  EXPECT_EQ(stored->saved_at, kStart + 550);
  clock_.Advance(10'000);
  EXPECT_TRUE(store_.log.empty());
}

TEST_F(WorkStoreTest, AnEditJustBeforeAnotherAircraftIsStored) {
  WorkStore work(store_, clock_);
  work.Open("F-16C", "F-16C", "x56-stick");
  work.Changed(WorkWith({"JOY_BTN1"}));
  clock_.Advance(200);
  // The waiting edit was due at 300 ms; opening another aircraft at 200 writes it then, under the
  // old aircraft's key.
  EXPECT_EQ(work.Open("FA-18C", "FA-18C", "x56-stick"), std::nullopt);
  EXPECT_EQ(store_.TakeLog(),
            (std::vector<std::string>{"set " + stick_ + " @" +
                                      std::to_string(kStart + 200)}));
  clock_.Advance(1000);
  EXPECT_TRUE(store_.log.empty());  // the timer did not write again
}

TEST_F(WorkStoreTest, ClosingTheViewWritesWhatIsWaiting) {
  {
    // The inner scope destroys the store while its write still waits, so the destructor has to
    // make it.
    WorkStore work(store_, clock_);
    work.Open("F-16C", "F-16C", "x56-stick");
    work.Changed(WorkWith({"JOY_BTN1"}));
  }
  EXPECT_EQ(store_.TakeLog().size(), 1u);
  clock_.Advance(1000);  // the dropped timer finds nothing to do
  EXPECT_TRUE(store_.log.empty());
  EXPECT_TRUE(LoadWork(store_, "F-16C", "F-16C", "x56-stick"));
}

TEST_F(WorkStoreTest, SwitchingDevicesStoresAndRestores) {
  WorkStore work(store_, clock_);
  work.Open("F-16C", "F-16C", "x56-stick");
  WorkRecord on_stick = WorkWith({"JOY_BTN1"});
  on_stick.loaded_from = "mine.diff.lua";
  work.Changed(on_stick);
  clock_.Advance(50);
  // Switching before the quiet period ends stores the stick's work at once.
  EXPECT_EQ(work.SwitchDevice(on_stick, "x56-throttle", false), std::nullopt);
  // One write at 50 ms, not a second at 300: the switch saves the work it was handed and drops the
  // waiting copy.
  EXPECT_EQ(store_.TakeLog(),
            (std::vector<std::string>{"set " + stick_ + " @" +
                                      std::to_string(kStart + 50)}));
  clock_.Advance(1000);
  EXPECT_TRUE(store_.log.empty());

  WorkRecord on_throttle = WorkWith({"JOY_Z"});
  work.Changed(on_throttle);
  clock_.Advance(300);
  store_.TakeLog();
  // The switch saves the throttle's work again although the timer already did, which is why the
  // log is emptied once more before the last check.
  auto restored = work.SwitchDevice(on_throttle, "x56-stick", false);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->entries, on_stick.entries);
  EXPECT_EQ(restored->loaded_from, "mine.diff.lua");
  // Still the time of the first switch: reading a record back does not stamp it anew.
  EXPECT_EQ(restored->saved_at, kStart + 50);

  // Switching away from empty work writes nothing.
  store_.TakeLog();
  work.SwitchDevice(WorkRecord{}, "x56-throttle", false);
  EXPECT_TRUE(store_.log.empty());
}

TEST_F(WorkStoreTest, TheSwitchOfAProfileLoadNeitherStoresNorRestores) {
  // With a record already there for the throttle, the nullopt below comes from the `consumed` flag
  // and not from an empty store.
  SaveWork(store_, "F-16C", "F-16C", "x56-throttle", WorkWith({"JOY_Z"}));
  store_.TakeLog();
  WorkStore work(store_, clock_);
  work.Open("F-16C", "F-16C", "x56-stick");
  EXPECT_EQ(work.SwitchDevice(WorkWith({"JOY_BTN1"}), "x56-throttle", true),
            std::nullopt);
  EXPECT_TRUE(store_.log.empty());
  EXPECT_FALSE(LoadWork(store_, "F-16C", "F-16C", "x56-stick"));
  // Later edits belong to the incoming device.
  work.Changed(WorkWith({"JOY_X"}));
  clock_.Advance(300);
  EXPECT_EQ(store_.TakeLog().size(), 1u);
  // The new edit replaced the seeded JOY_Z record, so the context did move to the throttle.
  EXPECT_EQ(LoadWork(store_, "F-16C", "F-16C", "x56-throttle")->entries,
            WorkWith({"JOY_X"}).entries);
}

TEST_F(WorkStoreTest, TheLastBindingClearsOnlyWhatThisViewWrote) {
  // Restored work that the user empties stays on offer.
  SaveWork(store_, "F-16C", "F-16C", "x56-stick", WorkWith({"JOY_BTN1"}));
  store_.TakeLog();
  {
    WorkStore work(store_, clock_);
    ASSERT_TRUE(work.Open("F-16C", "F-16C", "x56-stick"));
    // The record came from outside this view, so its key is not among the written ones and nothing
    // is removed.
    work.Changed(WorkRecord{});
    clock_.Advance(1000);
    EXPECT_TRUE(store_.log.empty());
  }
  // Work this view wrote goes with its last binding; a waiting write too.
  WorkStore work(store_, clock_);
  work.Open("F-16C", "F-16C", "x56-stick");
  work.Changed(WorkWith({"JOY_BTN1", "JOY_BTN2"}));
  clock_.Advance(300);
  work.Changed(WorkWith({"JOY_BTN1"}));
  clock_.Advance(100);
  // The work still has an entry, so this checks that bindings are counted and not entries.
  WorkRecord unbound = WorkWith({"JOY_BTN1"});
  unbound.entries[0].added.clear();  // an entry left without bindings
  work.Changed(unbound);
  clock_.Advance(1000);
  // The first view used up 1000 ms, so the first write falls at 1300. The second edit, due at
  // 1600, is dropped when the last binding goes at 1400, leaving one write and one removal.
  EXPECT_EQ(store_.TakeLog(),
            (std::vector<std::string>{
                "set " + stick_ + " @" + std::to_string(kStart + 1300),
                "remove " + stick_}));
  EXPECT_FALSE(LoadWork(store_, "F-16C", "F-16C", "x56-stick"));
}

TEST_F(WorkStoreTest, ClearDropsTheWaitingWriteAndTheRecord) {
  WorkStore work(store_, clock_);
  work.Open("F-16C", "F-16C", "x56-stick");
  work.Changed(WorkWith({"JOY_BTN1"}));
  clock_.Advance(300);
  work.Changed(WorkWith({"JOY_BTN1", "JOY_BTN2"}));
  // At this point a record written at 300 ms exists and a second write is due at 600; both have to
  // go.
  work.Clear();
  clock_.Advance(1000);
  EXPECT_FALSE(LoadWork(store_, "F-16C", "F-16C", "x56-stick"));
  EXPECT_EQ(clock_.pending(), 0u);
}

TEST(RestoreNoteTest, NamesTheAircraftAndTheTime) {
  // 2 * 60'000 ms is two minutes; the "ago" comes from the elapsed text, not from the note's own
  // words.
  EXPECT_EQ(RestoreNote("F-16C Viper", 0, 2 * 60'000),
            "Picked up your unfinished F-16C Viper work from 2 minutes ago — "
            "nothing was lost to the refresh.");
}

}  // namespace
}  // namespace stickwise
