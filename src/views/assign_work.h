// The work of an assign view: the bindings being built for one device of
// one seat, where they came from (a loaded profile, a copy), whether they
// differ from what was last exported, and the store that keeps them between
// runs (WorkStore: 300 ms after the last edit, at once on a device switch or
// when the view closes). Every edit of the bindings goes through here, so
// an undo history can hold them in one place.
//
// Commands are named by their index in the command list in use: the seat's
// list as loaded, with keys learned from a loaded profile filled in and the
// commands only that profile knows appended after it.
//
// Thread safety: none; the owning view calls it under its lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/settings_store.h"
#include "controllers/binding_ops.h"
#include "controllers/device_catalogue.h"
#include "data/command_loader.h"
#include "data/profile_format.h"
#include "views/work_store.h"

namespace stickwise {

class AssignWork {
 public:
  // `store` and `clock` must outlive the work.
  AssignWork(SettingsStore& store, Clock& clock);

  // The view opened `seat` on `device_id`: its stored work is restored (and
  // counts as not yet exported), or the work starts empty. `seat` must
  // outlive the work until Close or the next Open.
  void Open(const LoadedSeat& seat, const std::string& device_id);
  // A fresh load of the same seat: only the command list in use is rebuilt.
  void Reload(const LoadedSeat& seat);
  // Makes a waiting store at once and lets go of the seat.
  void Close();

  // The user switched to `device_id`. With `carry` the work goes along
  // (a loaded profile named that device); otherwise the outgoing work is
  // stored and the incoming device's restored.
  void SwitchDevice(const std::string& device_id, bool carry);

  // ---- Edits. Each marks the work as not yet exported.

  // Binds command `command` (an index into commands()) to `control_id`;
  // answers the "Already bound" dialog instead when the bind needs one and
  // is not `confirmed`. REQUIRES: command < commands().size().
  std::optional<AlreadyBoundDialog> Bind(size_t command,
                                         const std::string& control_id,
                                         const DeviceLayout& layout,
                                         bool confirmed);
  void Unbind(const std::string& command_key, const std::string& control_id);
  // The axis binding's filter becomes `filter`.
  void SetFilter(const std::string& command_key, const std::string& control_id,
                 const AxisFilter& filter);
  // A loaded profile's entries become the work and teach their keys.
  void LoadProfile(std::vector<DiffEntry> entries,
                   const std::string& file_name);
  // `entries` become the work; `loaded_from` replaces the source when given.
  void Replace(std::vector<DiffEntry> entries,
               std::optional<std::string> loaded_from = std::nullopt);

  // "Clear all": the first call arms (when there is work), the second
  // empties the work and drops its record.
  void ClearAll();
  // "Discard it": the restored work and its record are dropped.
  void Discard();
  // "Keep going": the restored-work note goes.
  void KeepGoing() { restored_at_.reset(); }
  // The work was exported as it stands.
  void Exported() { dirty_ = false; }

  // ---- State
  const std::vector<DiffEntry>& entries() const { return entries_; }
  // The command list in use.
  const std::vector<Command>& commands() const { return in_use_; }
  bool learned() const { return learned_from_.has_value(); }
  const std::optional<std::string>& loaded_from() const { return loaded_from_; }
  // When the restored work was stored; nullopt once the note is gone.
  const std::optional<int64_t>& restored_at() const { return restored_at_; }
  bool dirty() const { return dirty_; }
  bool clear_armed() const { return clear_armed_; }

 private:
  void RestoreOrEmpty(std::optional<WorkRecord> record);
  void Changed();
  void Edited(std::vector<DiffEntry> next);
  void RebuildCommandsInUse();
  WorkRecord Record() const;

  WorkStore store_;
  const LoadedSeat* seat_ = nullptr;
  std::string device_id_;
  std::vector<Command> in_use_;
  std::vector<DiffEntry> entries_;
  std::optional<std::vector<DiffEntry>> learned_from_;
  std::optional<std::string> loaded_from_;
  std::optional<int64_t> restored_at_;
  bool dirty_ = false;
  bool clear_armed_ = false;
};

}  // namespace stickwise
