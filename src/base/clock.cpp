/*
 * Runs callbacks after a delay and lets threads wait for deadlines, against real time or a time
 * that moves only when Advance is called. SystemClock runs its timers one after another on a
 * single thread, while FakeClock runs them inside Advance, on the caller's thread. Both keep
 * pending tasks in a map ordered by due time and then id, and call them with the clock's mutex
 * released, so that a task may use the clock again. PeriodicTask builds repetition on CallAfter:
 * each run schedules the next.
 */
#include "base/clock.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace stickwise {
namespace {

int64_t MillisecondsOf(std::chrono::nanoseconds since_start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(since_start)
      .count();
}

// Turns a MonotonicMs value back into a point on the same clock. MonotonicMs rounds down, so
// 1500.9 ms reads as 1500, and a wait until 1501 ends when it reads 1501.
std::chrono::steady_clock::time_point SteadyPointOf(int64_t ms) {
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
}

}  // namespace

// ---- SystemClock ------------------------------------------------------------

SystemClock::~SystemClock() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the timer thread cannot check the flag, miss the notification and
    // then sleep for good. Tasks still pending are dropped.
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

int64_t SystemClock::MonotonicMs() const {
  return MillisecondsOf(std::chrono::steady_clock::now().time_since_epoch());
}

int64_t SystemClock::EpochMs() const {
  return MillisecondsOf(std::chrono::system_clock::now().time_since_epoch());
}

uint64_t SystemClock::CallAfter(int64_t delay_ms, std::function<void()> task) {
  const int64_t due = MonotonicMs() + std::max<int64_t>(delay_ms, 0);
  uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    tasks_.emplace(std::make_pair(due, id), std::move(task));
    // The timer thread starts with the first task, so a clock used only to tell the time has none.
    if (!thread_.joinable() && !stopping_) {
      thread_ = std::thread([this] { RunTimers(); });
    }
  }
  wake_.notify_all();
  return id;
}

// A task already taken out of the map is not stopped, and Cancel does not wait for it to finish.
void SystemClock::Cancel(uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(tasks_,
                [id](const auto& task) { return task.first.second == id; });
}

bool SystemClock::WaitUntil(std::unique_lock<std::mutex>& lock,
                            std::condition_variable& cv, int64_t deadline_ms,
                            const std::function<bool()>& done) {
  return cv.wait_until(lock, SteadyPointOf(deadline_ms), done);
}

void SystemClock::RunTimers() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const int64_t due = tasks_.begin()->first.first;
    if (due > MonotonicMs()) {
      // The wait also ends when a task is added, so the loop looks at the first task again: a new
      // one may be due sooner.
      wake_.wait_until(lock, SteadyPointOf(due));
      continue;
    }
    std::function<void()> task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    lock.unlock();
    task();
    lock.lock();
  }
}

// ---- FakeClock --------------------------------------------------------------

int64_t FakeClock::MonotonicMs() const {
  std::lock_guard lock(mutex_);
  return now_ms_;
}

int64_t FakeClock::EpochMs() const {
  std::lock_guard lock(mutex_);
  return epoch_offset_ms_ + now_ms_;
}

uint64_t FakeClock::CallAfter(int64_t delay_ms, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  const uint64_t id = next_id_++;
  tasks_.emplace(std::make_pair(now_ms_ + std::max<int64_t>(delay_ms, 0), id),
                 std::move(task));
  return id;
}

void FakeClock::Cancel(uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(tasks_,
                [id](const auto& task) { return task.first.second == id; });
}

bool FakeClock::WaitUntil(std::unique_lock<std::mutex>& lock,
                          std::condition_variable& cv, int64_t deadline_ms,
                          const std::function<bool()>& done) {
  if (done()) return true;
  uint64_t id;
  {
    // Taken while the caller's mutex is held. WakeDueLocked must therefore release mutex_ before
    // it locks a sleeper's mutex, or the two threads could deadlock.
    std::lock_guard own(mutex_);
    if (now_ms_ >= deadline_ms) return false;
    id = next_id_++;
    sleepers_.emplace(id, Sleeper{lock.mutex(), &cv, deadline_ms});
  }
  sleepers_changed_.notify_all();
  // The caller's mutex is held from the check of the time until cv.wait
  // lets go of it, and Advance takes that mutex before it notifies, so a
  // deadline passed in between is never missed.
  for (;;) {
    if (done()) break;
    {
      std::lock_guard own(mutex_);
      if (now_ms_ >= deadline_ms) break;
    }
    cv.wait(lock);
  }
  {
    std::lock_guard own(mutex_);
    // Does nothing if WakeDueLocked has already removed this sleeper.
    sleepers_.erase(id);
  }
  sleepers_changed_.notify_all();
  return done();
}

void FakeClock::WakeDueLocked(std::unique_lock<std::mutex>& lock) {
  std::vector<Sleeper> due;
  std::erase_if(sleepers_, [&](const auto& entry) {
    if (entry.second.deadline_ms > now_ms_) return false;
    due.push_back(entry.second);
    return true;
  });
  if (due.empty()) return;
  lock.unlock();
  sleepers_changed_.notify_all();
  for (const Sleeper& sleeper : due) {
    std::lock_guard theirs(*sleeper.mutex);
    sleeper.cv->notify_all();
  }
  lock.lock();
}

// Steps through the due times instead of jumping to the end. From 100, Advance(40) runs a task due
// at 120 with the time reading 120; if that schedules another 10 ms later, it runs at 130 in the
// same call, and the time ends at 140.
void FakeClock::Advance(int64_t ms) {
  std::unique_lock lock(mutex_);
  const int64_t until = now_ms_ + std::max<int64_t>(ms, 0);
  while (!tasks_.empty() && tasks_.begin()->first.first <= until) {
    now_ms_ = std::max(now_ms_, tasks_.begin()->first.first);
    WakeDueLocked(lock);
    // Waking let go of the lock: take the first task afresh.
    if (tasks_.empty() || tasks_.begin()->first.first > now_ms_) continue;
    std::function<void()> task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    lock.unlock();
    task();
    lock.lock();
  }
  now_ms_ = until;
  WakeDueLocked(lock);
}

size_t FakeClock::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

// Waits for exactly `count` sleepers and returns false after ten seconds of real time.
bool FakeClock::WaitForSleepers(size_t count) {
  std::unique_lock lock(mutex_);
  return sleepers_changed_.wait_for(lock, std::chrono::seconds(10),
                                    [&] { return sleepers_.size() == count; });
}

// ---- PeriodicTask -----------------------------------------------------------

struct PeriodicTask::State {
  Clock* clock;
  int64_t interval_ms;
  std::function<void()> task;

  std::mutex mutex;
  std::condition_variable idle;  // a run ended
  bool started = false;
  // Counts Starts and Stops; a scheduled run of an older generation does
  // nothing.
  uint64_t generation = 0;
  uint64_t timer = 0;
  std::vector<std::thread::id> runners;  // threads inside `task`
};

PeriodicTask::PeriodicTask(Clock& clock, int64_t interval_ms,
                           std::function<void()> task)
    : state_(std::make_shared<State>()) {
  state_->clock = &clock;
  state_->interval_ms = interval_ms;
  state_->task = std::move(task);
}

PeriodicTask::~PeriodicTask() { Stop(); }

// Called with the state's mutex held. The callback shares ownership of the state, which thus
// outlives the PeriodicTask if need be. The interval counts from the end of a run, so a 100 ms
// interval with a 30 ms task starts a run about every 130 ms.
void PeriodicTask::Schedule(const std::shared_ptr<State>& state) {
  const uint64_t generation = state->generation;
  state->timer =
      state->clock->CallAfter(state->interval_ms, [state, generation] {
        std::unique_lock lock(state->mutex);
        // Cancel can come too late for a callback the clock has already taken out; this check
        // turns it away, even after a new Start.
        if (!state->started || state->generation != generation) return;
        const std::thread::id self = std::this_thread::get_id();
        state->runners.push_back(self);
        lock.unlock();
        state->task();
        lock.lock();
        state->runners.erase(
            std::find(state->runners.begin(), state->runners.end(), self));
        // The task may have called Stop, or Stop and Start, while the mutex was released; a second
        // chain of runs must not begin then.
        if (state->started && state->generation == generation) Schedule(state);
        lock.unlock();
        state->idle.notify_all();
      });
}

void PeriodicTask::Start() {
  std::lock_guard lock(state_->mutex);
  if (state_->started) return;
  state_->started = true;
  ++state_->generation;
  Schedule(state_);
}

void PeriodicTask::Stop() {
  std::unique_lock lock(state_->mutex);
  if (state_->started) {
    state_->started = false;
    ++state_->generation;
    state_->clock->Cancel(state_->timer);
  }
  const std::thread::id self = std::this_thread::get_id();
  // Waits for runs on other threads, so none is inside the task when Stop returns. The calling
  // thread's own run is left out, since a task that stops itself would otherwise wait forever.
  state_->idle.wait(lock, [&] {
    return std::all_of(state_->runners.begin(), state_->runners.end(),
                       [&](std::thread::id runner) { return runner == self; });
  });
}

bool PeriodicTask::started() const {
  std::lock_guard lock(state_->mutex);
  return state_->started;
}

}  // namespace stickwise
