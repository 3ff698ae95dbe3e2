// The program's one source of time: a monotonic clock for intervals and
// deadlines, the wall clock for timestamps that are kept or shown, one-shot
// timers, and waits on a condition variable whose deadline is measured on
// the clock. Everything that reads time or waits for it takes a Clock, so
// tests run on a FakeClock that moves only when told and never sleep.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace stickwise {

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds on a clock that never goes back, from an arbitrary start:
  // for intervals, deadlines and timers.
  virtual int64_t MonotonicMs() const = 0;

  // Milliseconds since 1970 (UTC): for timestamps that are stored or shown.
  virtual int64_t EpochMs() const = 0;

  // Runs `task` once, `delay_ms` from now on the monotonic clock, on the
  // clock's timer thread (a negative delay counts as 0). Tasks fall due in
  // order of due time, then of scheduling. Answers an id for Cancel, never 0.
  virtual uint64_t CallAfter(int64_t delay_ms, std::function<void()> task) = 0;

  // Drops a task that has not started; no effect once it has, nor for an
  // unknown id. Never waits for a running task.
  virtual void Cancel(uint64_t id) = 0;

  // Waits on `cv` until `done()` holds or MonotonicMs() reaches
  // `deadline_ms`, and answers done(). REQUIRES: `lock` holds the mutex that
  // guards what done() reads; whoever changes that notifies `cv` while
  // holding the same mutex. The mutex and `cv` must stay alive as long as
  // the clock is used.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock,
                         std::condition_variable& cv, int64_t deadline_ms,
                         const std::function<bool()>& done) = 0;
};

// The machine's clocks: std::chrono::steady_clock and system_clock. The
// timer thread starts with the first CallAfter; tasks still waiting when the
// clock is destroyed are dropped, a running one is waited for.
class SystemClock final : public Clock {
 public:
  SystemClock() = default;
  ~SystemClock() override;
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;

  int64_t MonotonicMs() const override;
  int64_t EpochMs() const override;
  uint64_t CallAfter(int64_t delay_ms, std::function<void()> task) override;
  void Cancel(uint64_t id) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock,
                 std::condition_variable& cv, int64_t deadline_ms,
                 const std::function<bool()>& done) override;

 private:
  void RunTimers();

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  uint64_t next_id_ = 1;
  // By due time (monotonic ms), then id.
  std::map<std::pair<int64_t, uint64_t>, std::function<void()>> tasks_;
  std::thread thread_;
};

// For tests: time moves only with Advance, which moves both clocks by the
// same amount. The monotonic clock starts at 0.
//
// Timers run inside Advance, on the calling thread, in due order, each with
// the clock set to its due time. A thread in WaitUntil is a "sleeper" until
// its deadline comes or it returns; Advance wakes the sleepers whose
// deadline it reaches. Tests that run a waiting thread use WaitForSleepers
// to know, without sleeping, that the thread has gone back to waiting.
class FakeClock final : public Clock {
 public:
  static constexpr int64_t kDefaultEpochMs = 1'700'000'000'000;

  explicit FakeClock(int64_t epoch_ms = kDefaultEpochMs)
      : epoch_offset_ms_(epoch_ms) {}
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  int64_t MonotonicMs() const override;
  int64_t EpochMs() const override;
  uint64_t CallAfter(int64_t delay_ms, std::function<void()> task) override;
  void Cancel(uint64_t id) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock,
                 std::condition_variable& cv, int64_t deadline_ms,
                 const std::function<bool()>& done) override;

  // Moves time on by `ms` (not below 0), running the timers and waking the
  // sleepers that fall due on the way.
  void Advance(int64_t ms);

  // Timers not yet run or cancelled.
  size_t pending() const;

  // Blocks until exactly `count` threads sleep on this clock. Answers false
  // when that has not happened within ten seconds of real time, so that a
  // broken test fails instead of hanging.
  bool WaitForSleepers(size_t count);

 private:
  struct Sleeper {
    std::mutex* mutex;
    std::condition_variable* cv;
    int64_t deadline_ms;
  };
  // Removes the sleepers whose deadline has come and wakes them.
  // REQUIRES: `lock` holds mutex_; it is released while waking.
  void WakeDueLocked(std::unique_lock<std::mutex>& lock);

  const int64_t epoch_offset_ms_;
  mutable std::mutex mutex_;
  std::condition_variable sleepers_changed_;
  int64_t now_ms_ = 0;
  uint64_t next_id_ = 1;
  std::map<std::pair<int64_t, uint64_t>, std::function<void()>> tasks_;
  std::map<uint64_t, Sleeper> sleepers_;
};

// Runs a task every `interval_ms` on a clock's timers while started: the
// first run one interval after Start, each next one an interval after the
// previous run ended.
//
// Thread safety: every method may be called from any thread, Stop also from
// within the task.
class PeriodicTask {
 public:
  // `clock` must outlive this object.
  PeriodicTask(Clock& clock, int64_t interval_ms, std::function<void()> task);
  // Stops.
  ~PeriodicTask();
  PeriodicTask(const PeriodicTask&) = delete;
  PeriodicTask& operator=(const PeriodicTask&) = delete;

  // Starts the runs; no effect while started.
  void Start();

  // Ends the runs. On return no run is under way (unless Stop is called by
  // the task itself) and none follows until the next Start.
  // REQUIRES: the caller holds no lock that the task takes.
  void Stop();

  bool started() const;

 private:
  // Shared with the scheduled timer tasks, which may outlive this object
  // in the clock's queue.
  struct State;
  static void Schedule(const std::shared_ptr<State>& state);  // REQUIRES: lock

  std::shared_ptr<State> state_;
};

}  // namespace stickwise
