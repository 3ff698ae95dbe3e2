/*
 * Keeps the bindings being edited for one seat and device, and passes each change on to the store.
 * Open and SwitchDevice take up a stored record or start empty; later edits go through Edited or
 * Changed, which hand over a full record. The commands in use are derived from the seat and the
 * profile learned from, so they must be rebuilt whenever either changes. The seat is held by
 * pointer and has to outlive its use here, until Close or the next Open or Reload.
 */
#include "views/assign_work.h"

#include <utility>

#include "data/derivation.h"
#include "matching/transfer.h"

namespace stickwise {

AssignWork::AssignWork(SettingsStore& store, Clock& clock)
    : store_(store, clock) {}

void AssignWork::Open(const LoadedSeat& seat, const std::string& device_id) {
  seat_ = &seat;
  device_id_ = device_id;
  clear_armed_ = false;
  RestoreOrEmpty(store_.Open(seat.aircraft.id, seat.seat, device_id));
}

void AssignWork::Reload(const LoadedSeat& seat) {
  // The entries stay as they are; only the seat's commands are read again.
  seat_ = &seat;
  RebuildCommandsInUse();
}

void AssignWork::Close() {
  store_.Flush();
  seat_ = nullptr;
  in_use_.clear();
}

void AssignWork::SwitchDevice(const std::string& device_id, bool carry) {
  device_id_ = device_id;
  // Carried work keeps its entries and is recorded for the new device; otherwise that device's own
  // record replaces them.
  if (carry) {
    store_.SwitchDevice(Record(), device_id_, /*consumed=*/true);
    Changed();
  } else {
    RestoreOrEmpty(store_.SwitchDevice(Record(), device_id_, false));
    clear_armed_ = false;
  }
}

void AssignWork::RestoreOrEmpty(std::optional<WorkRecord> record) {
  // A record without entries counts as no record, so it neither sets the restored time nor marks
  // the work dirty.
  if (record && !record->entries.empty()) {
    entries_ = std::move(record->entries);
    learned_from_ = std::move(record->learned_from);
    loaded_from_ = std::move(record->loaded_from);
    restored_at_ = record->saved_at;
    dirty_ = true;
  } else {
    entries_.clear();
    learned_from_.reset();
    loaded_from_.reset();
    restored_at_.reset();
    dirty_ = false;
  }
  RebuildCommandsInUse();
}

WorkRecord AssignWork::Record() const {
  WorkRecord record;
  record.entries = entries_;
  record.learned_from = learned_from_;
  record.loaded_from = loaded_from_;
  record.device_id = device_id_;
  return record;
}

void AssignWork::Changed() {
  clear_armed_ = false;
  store_.Changed(Record());
}

void AssignWork::Edited(std::vector<DiffEntry> next) {
  // An edit that leaves the entries equal causes no write and keeps Clear all armed.
  if (next != entries_) {
    entries_ = std::move(next);
    Changed();
  }
  dirty_ = true;
}

void AssignWork::RebuildCommandsInUse() {
  if (seat_ == nullptr) return;
  if (!learned_from_) {
    in_use_ = seat_->commands;
    return;
  }
  // Derived keys take part only where the seat's own check did not already
  // make them safe: then the loaded profile may prove them.
  const DerivationReport& derivation = seat_->derivation;
  const bool offer_derived =
      derivation.state == DerivationReport::State::kChecked &&
      !derivation.check.safe;
  in_use_ =
      LearnFromProfile(seat_->commands, *learned_from_,
                       offer_derived ? &derivation.derived.by_name : nullptr)
          .commands;
}

std::optional<AlreadyBoundDialog> AssignWork::Bind(
    size_t command, const std::string& control_id, const DeviceLayout& layout,
    bool confirmed) {
  // `command` indexes the list in use and is not checked here, so the caller must pass one below
  // its size.
  BindAttempt attempt = BindWithConfirmation(entries_, in_use_[command],
                                             control_id, layout, confirmed);
  if (attempt.confirm) return std::move(attempt.confirm);
  Edited(std::move(attempt.entries));
  return std::nullopt;
}

void AssignWork::Unbind(const std::string& command_key,
                        const std::string& control_id) {
  Edited(stickwise::Unbind(entries_, command_key, control_id));
}

void AssignWork::SetFilter(const std::string& command_key,
                           const std::string& control_id,
                           const AxisFilter& filter) {
  Edited(stickwise::SetFilter(entries_, command_key, control_id, filter));
}

void AssignWork::LoadProfile(std::vector<DiffEntry> entries,
                             const std::string& file_name) {
  // Copied first and moved on the next line, because both members need the full list.
  entries_ = entries;
  learned_from_ = std::move(entries);
  loaded_from_ = file_name;
  dirty_ = true;
  clear_armed_ = false;
  RebuildCommandsInUse();
  Changed();
}

void AssignWork::Replace(std::vector<DiffEntry> entries,
                         std::optional<std::string> loaded_from) {
  entries_ = std::move(entries);
  // Without a name the earlier one stays. The learned profile is untouched, so the commands need
  // no rebuild.
  if (loaded_from) loaded_from_ = std::move(loaded_from);
  dirty_ = true;
  Changed();
}

void AssignWork::ClearAll() {
  // The first call with entries only arms, and any edit in between disarms. The second clears but
  // keeps the learned profile, unlike Discard, which drops it and must rebuild the commands.
  if (!clear_armed_) {
    if (!entries_.empty()) clear_armed_ = true;
    return;
  }
  clear_armed_ = false;
  entries_.clear();
  loaded_from_.reset();
  restored_at_.reset();
  dirty_ = false;
  store_.Clear();
}

void AssignWork::Discard() {
  store_.Clear();
  entries_.clear();
  loaded_from_.reset();
  learned_from_.reset();
  restored_at_.reset();
  dirty_ = false;
  clear_armed_ = false;
  RebuildCommandsInUse();
}

}  // namespace stickwise
