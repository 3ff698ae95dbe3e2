#include "views/work_store.h"

#include <chrono>
#include <utility>

namespace stickwise {
namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool HasBinding(const WorkRecord& work) {
  for (const DiffEntry& entry : work.entries) {
    if (!entry.added.empty() || !entry.changed.empty() ||
        !entry.removed.empty()) {
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- SystemTimerClock -------------------------------------------------------

SystemTimerClock::SystemTimerClock() : thread_([this] { Run(); }) {}

SystemTimerClock::~SystemTimerClock() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

int64_t SystemTimerClock::NowMs() { return NowMillis(); }

uint64_t SystemTimerClock::CallAfter(int64_t delay_ms,
                                     std::function<void()> task) {
  uint64_t id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = next_id_++;
    tasks_.emplace(std::make_pair(SteadyMs() + delay_ms, id), std::move(task));
  }
  wake_.notify_all();
  return id;
}

void SystemTimerClock::Cancel(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    if (it->first.second == id) {
      tasks_.erase(it);
      return;
    }
  }
}

void SystemTimerClock::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    int64_t due = tasks_.begin()->first.first;
    int64_t now = SteadyMs();
    if (due > now) {
      wake_.wait_for(lock, std::chrono::milliseconds(due - now));
      continue;
    }
    std::function<void()> task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    lock.unlock();
    task();
    lock.lock();
  }
}

// ---- FakeTimerClock ---------------------------------------------------------

int64_t FakeTimerClock::NowMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_ms_;
}

uint64_t FakeTimerClock::CallAfter(int64_t delay_ms,
                                   std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t id = next_id_++;
  tasks_.emplace(std::make_pair(now_ms_ + delay_ms, id), std::move(task));
  return id;
}

void FakeTimerClock::Cancel(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    if (it->first.second == id) {
      tasks_.erase(it);
      return;
    }
  }
}

void FakeTimerClock::Advance(int64_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  int64_t until = now_ms_ + ms;
  while (!tasks_.empty() && tasks_.begin()->first.first <= until) {
    now_ms_ = tasks_.begin()->first.first;
    std::function<void()> task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    lock.unlock();
    task();
    lock.lock();
  }
  now_ms_ = until;
}

size_t FakeTimerClock::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

// ---- WorkStore
// ----------------------------------------------------------------

std::string RestoreNote(const std::string& aircraft_name, int64_t saved_at_ms,
                        int64_t now_ms) {
  return "Picked up your unfinished " + aircraft_name + " work from " +
         FormatElapsed(saved_at_ms, now_ms) +
         " — nothing was lost to the refresh.";
}

WorkStore::WorkStore(SettingsStore& store, TimerClock& clock)
    : state_(std::make_shared<State>()) {
  state_->store = &store;
  state_->clock = &clock;
}

WorkStore::~WorkStore() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  FlushLocked(*state_);
}

void WorkStore::WriteLocked(State& state, const Context& context,
                            WorkRecord work) {
  work.device_id = context.device_id;
  work.saved_at = state.clock->NowMs();
  if (SaveWork(*state.store, context.module_id, context.seat_id,
               context.device_id, work)) {
    state.written.insert(context.Key());
  }
}

void WorkStore::FlushLocked(State& state) {
  if (!state.pending) return;
  state.clock->Cancel(state.pending->timer);
  Pending pending = std::move(*state.pending);
  state.pending.reset();
  ++state.generation;
  WriteLocked(state, pending.context, std::move(pending.work));
}

std::optional<WorkRecord> WorkStore::Open(const std::string& module_id,
                                          const std::string& seat_id,
                                          const std::string& device_id) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  FlushLocked(*state_);
  state_->context = Context{module_id, seat_id, device_id};
  state_->written.clear();
  return LoadWork(*state_->store, module_id, seat_id, device_id);
}

void WorkStore::Changed(const WorkRecord& work) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  if (!state.context) return;
  if (state.pending) state.clock->Cancel(state.pending->timer);
  state.pending.reset();
  uint64_t generation = ++state.generation;
  if (!HasBinding(work)) {
    // The last binding went: forget the record this view wrote.
    std::string key = state.context->Key();
    if (state.written.erase(key) > 0) {
      ClearWork(*state.store, state.context->module_id, state.context->seat_id,
                state.context->device_id);
    }
    return;
  }
  std::weak_ptr<State> weak = state_;
  uint64_t timer =
      state.clock->CallAfter(kWorkWriteDelayMs, [weak, generation] {
        std::shared_ptr<State> held = weak.lock();
        if (!held) return;
        std::lock_guard<std::mutex> task_lock(held->mutex);
        if (!held->pending || held->generation != generation) return;
        Pending pending = std::move(*held->pending);
        held->pending.reset();
        WriteLocked(*held, pending.context, std::move(pending.work));
      });
  state.pending = Pending{*state.context, work, timer};
}

std::optional<WorkRecord> WorkStore::SwitchDevice(const WorkRecord& outgoing,
                                                  const std::string& device_id,
                                                  bool consumed) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  if (!state.context) return std::nullopt;
  if (consumed) {
    // A profile load: the incoming work comes from the profile. An edit
    // still waiting belongs to the outgoing device and is kept.
    FlushLocked(state);
    state.context->device_id = device_id;
    return std::nullopt;
  }
  if (state.pending) state.clock->Cancel(state.pending->timer);
  state.pending.reset();
  ++state.generation;
  if (!outgoing.entries.empty()) WriteLocked(state, *state.context, outgoing);
  state.context->device_id = device_id;
  return LoadWork(*state.store, state.context->module_id,
                  state.context->seat_id, device_id);
}

void WorkStore::Clear() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  if (state.pending) state.clock->Cancel(state.pending->timer);
  state.pending.reset();
  ++state.generation;
  if (!state.context) return;
  state.written.erase(state.context->Key());
  ClearWork(*state.store, state.context->module_id, state.context->seat_id,
            state.context->device_id);
}

void WorkStore::Flush() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  FlushLocked(*state_);
}

}  // namespace stickwise
