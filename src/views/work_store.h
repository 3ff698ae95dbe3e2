// The storage side of the user's unfinished work: one WorkStore belongs to
// the assign view and keeps the work of its current module, seat and device
// in the settings store, so that closing the window, reloading the page or a
// crash loses nothing.
//
//  - A change that leaves at least one binding schedules a write 300 ms
//    later; a newer change restarts the wait, so a burst of edits is one
//    write. A write still waiting is made at once when the view closes for
//    another aircraft or seat (Open, Flush, destruction).
//  - Switching to another device writes the outgoing work at once when it
//    holds any entry, then reads the incoming device's record. The switch a
//    profile load makes writes and reads nothing.
//  - Removing the last binding removes the record, but only when this view
//    wrote that record since it opened; restored work the user empties stays
//    on offer until discarded or cleared.
//  - An export clears nothing.
//
// Time and the write's timer come from a Clock, so tests advance it
// explicitly.
//
// Thread safety: every method may be called from any thread; timer tasks
// run on the clock's thread and take the same lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/clock.h"
#include "base/settings_store.h"
#include "data/settings_records.h"

namespace stickwise {

// The note shown over restored work: "Picked up your unfinished <aircraft>
// work from <elapsed> — nothing was lost to the refresh."
std::string RestoreNote(const std::string& aircraft_name, int64_t saved_at_ms,
                        int64_t now_ms);

inline constexpr int64_t kWorkWriteDelayMs = 300;

class WorkStore {
 public:
  // `store` and `clock` must outlive the WorkStore.
  WorkStore(SettingsStore& store, Clock& clock);
  // Makes a waiting write at once.
  ~WorkStore();
  WorkStore(const WorkStore&) = delete;
  WorkStore& operator=(const WorkStore&) = delete;

  // The view opens (start-up, or another aircraft or seat): a waiting write
  // of the previous context is made at once, then the record of the new
  // context is read. nullopt: no record; the work starts empty.
  std::optional<WorkRecord> Open(const std::string& module_id,
                                 const std::string& seat_id,
                                 const std::string& device_id);

  // The work changed (entries, learnedFrom or loadedFrom). `work.device_id`
  // and `work.saved_at` are set here.
  void Changed(const WorkRecord& work);

  // The user switched to `device_id`, leaving `outgoing` behind. Answers
  // the incoming device's record (nullopt: none, or a `consumed` switch).
  std::optional<WorkRecord> SwitchDevice(const WorkRecord& outgoing,
                                         const std::string& device_id,
                                         bool consumed);

  // "Discard it" or "Clear all": drops a waiting write and the record.
  void Clear();

  // Makes a waiting write at once (the view is closing).
  void Flush();

 private:
  struct Context {
    std::string module_id, seat_id, device_id;
    std::string Key() const { return WorkKey(module_id, seat_id, device_id); }
  };
  struct Pending {
    Context context;
    WorkRecord work;
    uint64_t timer = 0;
  };
  // Shared with timer tasks, which hold it only weakly.
  struct State {
    std::mutex mutex;
    SettingsStore* store;
    Clock* clock;
    std::optional<Context> context;
    std::optional<Pending> pending;
    uint64_t generation = 0;        // of the waiting write
    std::set<std::string> written;  // keys written since the view opened
  };
  static void WriteLocked(State& state, const Context& context,
                          WorkRecord work);
  static void FlushLocked(State& state);

  std::shared_ptr<State> state_;
};

}  // namespace stickwise
