/*
 * Delays each save of unfinished work so that a burst of edits ends in one write. Changed parks a
 * copy of the work beside a timer, and the timer's task or a flush hands it to WriteLocked.
 * Context, waiting write and generation share one State under one mutex, which the functions
 * ending in Locked expect to be held already. Open has to come first: without a context, changes
 * and switches are dropped.
 */
#include "views/work_store.h"

#include <utility>

namespace stickwise {
namespace {

// An entry whose three lists are all empty does not count; one that only removes something does.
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

std::string RestoreNote(const std::string& aircraft_name, int64_t saved_at_ms,
                        int64_t now_ms) {
  return "Picked up your unfinished " + aircraft_name + " work from " +
         FormatElapsed(saved_at_ms, now_ms) +
         " — nothing was lost to the refresh.";
}

WorkStore::WorkStore(SettingsStore& store, Clock& clock)
    : state_(std::make_shared<State>()) {
  state_->store = &store;
  state_->clock = &clock;
}

WorkStore::~WorkStore() {
  // A timer task may be running, hence the lock. It is released at the end of this body, before
  // state_ goes.
  std::lock_guard<std::mutex> lock(state_->mutex);
  FlushLocked(*state_);
}

void WorkStore::WriteLocked(State& state, const Context& context,
                            WorkRecord work) {
  work.device_id = context.device_id;
  work.saved_at = state.clock->EpochMs();
  // The key is noted only after a successful save; Changed checks it before removing a record.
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
  // A task that already fired and waits for the mutex now carries an old number, so it cannot take
  // a later edit for its own.
  ++state.generation;
  WriteLocked(state, pending.context, std::move(pending.work));
}

std::optional<WorkRecord> WorkStore::Open(const std::string& module_id,
                                          const std::string& seat_id,
                                          const std::string& device_id) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Flushing before the read lets a reopened context see its latest edit; flushing before clear()
  // keeps the old view's key out of the new set.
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
        // Cancel can come too late for a task already waiting on the mutex. If it carries 4 and a
        // newer change made the number 5, it leaves that write to the newer timer.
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
  // `outgoing` replaces the waiting write, which is dropped unsaved.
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
  // Unlike emptying the work through Changed, this removes the record even if an earlier view
  // wrote it.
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
