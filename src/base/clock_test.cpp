#include "base/clock.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace stickwise {
namespace {

// "<name>@<monotonic ms>/<epoch ms>" per task run, in run order.
class RunLog {
 public:
  explicit RunLog(Clock& clock) : clock_(clock) {}
  std::function<void()> Task(std::string name) {
    return [this, name] {
      std::lock_guard lock(mutex_);
      runs_.push_back(name + "@" + std::to_string(clock_.MonotonicMs()) + "/" +
                      std::to_string(clock_.EpochMs()));
    };
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(runs_, {});
  }

 private:
  Clock& clock_;
  std::mutex mutex_;
  std::vector<std::string> runs_;
};

TEST(FakeClockTest, AdvanceRunsDueTimersInOrderAtTheirOwnTime) {
  FakeClock clock(5000);
  RunLog log(clock);
  clock.CallAfter(300, log.Task("late"));
  clock.CallAfter(100, log.Task("first"));
  clock.CallAfter(100, log.Task("second"));  // same time: scheduling order
  clock.CallAfter(-5, log.Task("now"));
  clock.Cancel(clock.CallAfter(50, log.Task("cancelled")));
  // A timer that schedules another inside the same stretch of time.
  clock.CallAfter(150, [&] { clock.CallAfter(20, log.Task("chained")); });

  clock.Advance(0);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"now@0/5000"});
  clock.Advance(299);
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"first@100/5100", "second@100/5100",
                                      "chained@170/5170"}));
  EXPECT_EQ(clock.MonotonicMs(), 299);
  EXPECT_EQ(clock.pending(), 1u);
  clock.Advance(1);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"late@300/5300"});
  EXPECT_EQ(clock.pending(), 0u);
}

// A thread waiting on the fake clock wakes when its condition holds, or
// when Advance reaches its deadline, and not a millisecond before.
TEST(FakeClockTest, WaitUntilEndsOnTheConditionOrAtTheDeadline) {
  FakeClock clock;
  std::mutex mutex;
  std::condition_variable cv;
  bool ready = false;
  auto wait = [&](int64_t deadline_ms) {
    return std::async(std::launch::async, [&, deadline_ms] {
      std::unique_lock lock(mutex);
      return clock.WaitUntil(lock, cv, deadline_ms, [&] { return ready; });
    });
  };

  std::future<bool> timed_out = wait(500);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(499);
  ASSERT_TRUE(clock.WaitForSleepers(1)) << "woken before its deadline";
  clock.Advance(1);
  ASSERT_TRUE(clock.WaitForSleepers(0));
  EXPECT_FALSE(timed_out.get());

  std::future<bool> satisfied = wait(10'000);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  {
    std::lock_guard lock(mutex);
    ready = true;
  }
  cv.notify_all();
  ASSERT_TRUE(clock.WaitForSleepers(0));
  EXPECT_TRUE(satisfied.get());

  // A deadline already passed, or a condition already true, waits not at
  // all, on the calling thread.
  std::unique_lock lock(mutex);
  EXPECT_TRUE(clock.WaitUntil(lock, cv, 0, [] { return true; }));
  EXPECT_FALSE(clock.WaitUntil(lock, cv, 500, [] { return false; }));
}

TEST(SystemClockTest, RunsTimersInDueOrderAndWaitsOutADeadline) {
  SystemClock clock;
  std::mutex mutex;
  std::condition_variable done;
  std::vector<int> ran;
  auto record = [&](int what) {
    return [&, what] {
      std::lock_guard lock(mutex);
      ran.push_back(what);
      done.notify_all();
    };
  };
  clock.CallAfter(60, record(2));
  clock.CallAfter(5, record(1));
  clock.Cancel(clock.CallAfter(30, record(99)));

  std::unique_lock lock(mutex);
  const int64_t deadline = clock.MonotonicMs() + 10'000;
  ASSERT_TRUE(
      clock.WaitUntil(lock, done, deadline, [&] { return ran.size() >= 2; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));

  const int64_t soon = clock.MonotonicMs() + 20;
  EXPECT_FALSE(clock.WaitUntil(lock, done, soon, [] { return false; }));
  EXPECT_GE(clock.MonotonicMs(), soon);
}

TEST(PeriodicTaskTest, RunsEveryIntervalWhileStarted) {
  FakeClock clock;
  RunLog log(clock);
  PeriodicTask ticks(clock, 40, log.Task("tick"));
  clock.Advance(100);
  EXPECT_TRUE(log.Take().empty()) << "nothing runs before Start";

  ticks.Start();
  ticks.Start();  // a second Start changes nothing
  clock.Advance(120);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"tick@140/1700000000140",
                                                  "tick@180/1700000000180",
                                                  "tick@220/1700000000220"}));
  ticks.Stop();
  clock.Advance(1000);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(clock.pending(), 0u);

  // Stopped and started again before the next run: one run, one interval
  // after the new Start.
  ticks.Start();
  clock.Advance(20);
  ticks.Stop();
  ticks.Start();
  clock.Advance(40);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"tick@1280/1700000001280"});
}

TEST(PeriodicTaskTest, TheTaskMayStopItself) {
  FakeClock clock;
  int runs = 0;
  std::unique_ptr<PeriodicTask> ticks;
  ticks = std::make_unique<PeriodicTask>(clock, 10, [&] {
    if (++runs == 2) ticks->Stop();
  });
  ticks->Start();
  clock.Advance(100);
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(ticks->started());
}

// Stop, called while a run is under way on the timer thread, returns only
// once that run has ended.
TEST(PeriodicTaskTest, StopWaitsForARunUnderWay) {
  SystemClock clock;
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, release = false, finished = false;
  PeriodicTask ticks(clock, 1, [&] {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    finished = true;
  });
  ticks.Start();
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return entered; });
  }
  std::future<bool> stopper = std::async(std::launch::async, [&] {
    ticks.Stop();
    std::lock_guard lock(mutex);
    return finished;
  });
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  EXPECT_TRUE(stopper.get()) << "Stop returned while the task still ran";
}

}  // namespace
}  // namespace stickwise
