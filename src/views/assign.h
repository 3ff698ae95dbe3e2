// The assign & export view: the work of one aircraft, seat and controller
// (the bindings being built), the controller shown as a diagram or a table,
// the command picker, the notes and dialogs around them and the action bar
// that exports the work as a profile where the simulator reads it.
//
// The view wires parts that each own one job: the work with its store
// (AssignWork), the picker (CommandPicker), the dialogs (AssignDialogs) and
// the export plan (ExportPlan). It holds what ties them together: the seat,
// the device, the selected control, the view mode, the status note and the
// pictures that loaded.
//
// The view is opened for one loaded seat and lives until the window moves
// to another aircraft or seat. It edits the bindings of one device at a
// time; switching devices stores one device's work and restores the other's.
//
// Thread safety: none of its own. The owner (App) calls every method one at
// a time under its lock. Export runs in three steps so that the save dialog
// is never waited on under that lock: PrepareExport, then the save outside,
// then FinishExport.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/settings_store.h"
#include "controllers/binding_ops.h"
#include "controllers/device_catalogue.h"
#include "data/command_loader.h"
#include "data/profile_saving.h"
#include "views/assign_dialogs.h"
#include "views/assign_sources.h"
#include "views/assign_state.h"
#include "views/assign_work.h"
#include "views/axis_tuning.h"
#include "views/command_picker.h"
#include "views/detect_dialog.h"
#include "views/export_plan.h"
#include "views/print_sheet.h"

namespace stickwise {

// "schematic", "list", "tuning".
std::string_view AssignModeName(AssignMode mode);

class AssignView {
 public:
  // `store` and `clock` must outlive the view.
  AssignView(SettingsStore& store, Clock& clock, AssignServices services);

  // Opens the view for `seat`: the default device, no selection, and the
  // stored work of the seat's default device restored when there is some.
  // A view already open is closed first (its waiting store is made).
  void Open(LoadedSeat seat);
  // Takes a fresh load of the seat already open (same aircraft and seat)
  // without touching the work.
  void Reload(LoadedSeat seat);
  // The window moved to another aircraft or seat, or none: a waiting store
  // is made at once and the view is empty until the next Open.
  void Close();
  bool is_open() const { return seat_.has_value(); }
  const LoadedSeat* seat() const { return seat_ ? &*seat_ : nullptr; }

  // ---- Intents. Each fails with one message on a request the view cannot
  // carry out (nothing changes then).

  // Makes the layout with this id the device (an unknown id gives the
  // default layout) and clears the selection; stores the outgoing work and
  // restores the incoming one unless the carry flag is set.
  void SelectDevice(const std::string& device_id);
  // Failure: a control the device does not have.
  Status SelectControl(const std::optional<std::string>& control_id);
  // "schematic", "list" or "tuning".
  Status SetMode(const std::string& mode);
  void SetSearch(std::string text);
  // nullopt: all categories.
  void SetCategory(std::optional<std::string> category);
  void SetUnassignedOnly(bool on);

  // A picker row starts a drag (clears the picker message).
  Status StartDrag(size_t command);
  // The drag ended anywhere.
  void EndDrag();
  // The dragged `command` lands on `control_id`; a command of the other
  // kind binds nothing and leaves a message. Ends the drag. The command
  // comes with the drop because the page reports the drop and the drag's
  // end separately, and they may arrive in either order.
  Status Drop(size_t command, const std::string& control_id);
  // A click on a picker row: binds to the selected control, or asks for one.
  Status PickCommand(size_t command);
  // The "Already bound" dialog's two buttons.
  void ConfirmBind();
  void CancelBind();
  // Removes one binding ("×").
  void Unbind(const std::string& command_key, const std::string& control_id);

  // A tuning panel's control changed: the binding of `command_key` on
  // `control_id` takes the changed filter (a filter back at the default
  // leaves the binding without one). Failure: no such axis binding, or a
  // change ApplyTuningChange refuses.
  Status Tune(const std::string& command_key, const std::string& control_id,
              const TuningChange& change);
  // "Reset": the binding's filter goes back to the default, so none is
  // written. Failure: no such axis binding.
  Status ResetTuning(const std::string& command_key,
                     const std::string& control_id);

  // ---- Starting points

  // "Load bindings…": the chosen file's name and text (nullopt: the file is
  // too large to be a profile). The profile's entries become the work and
  // the keys it proves are learned; its device, when the file name names
  // one, becomes the device and takes the work with it. A file without
  // bindings only leaves a status message. A damaged file (one that stops
  // early) loads the bindings read before the damage, and the status
  // message says so first (DamageNotice).
  void LoadProfile(const std::string& file_name,
                   const std::optional<std::string>& text);
  // "Start from": the seat's stock layout at `index` becomes the work;
  // what was loaded or learned before stays. Failure: no such layout. A
  // layout that cannot be read leaves the work alone and says why; a
  // damaged one gives the bindings read before the damage and says so.
  Status StartFromStock(size_t index);
  // "Copy from another aircraft…": switches to the profile's device when
  // the file name names one (an ordinary device change), then opens the
  // transfer review, or leaves a status message when nothing can be copied.
  // A damaged profile's notice goes into the review (or the message).
  void CopyFrom(const std::string& file_name,
                const std::optional<std::string>& text);
  // The review's drop-down on proposal `proposal`: `option` indexes its
  // match followed by its alternatives; nullopt skips it. Failure: no review
  // open, or no such row or option.
  Status ChooseTransferTarget(size_t proposal, std::optional<size_t> option);
  // "Apply": the chosen rows become the work ("copied from …"). Failure: no
  // review open, or nothing chosen.
  Status ApplyTransferReview();
  void CancelTransfer();

  // "Clear all": the first call arms, the second empties the work.
  void ClearAll();
  // The restored-work note: "Discard it" and "Keep going".
  void DiscardRestored();
  void KeepGoing();

  // The page reports which pictures of `device_id` loaded (labels, in any
  // order); a report for another device than the current one is dropped.
  void PicturesLoaded(const std::string& device_id,
                      const std::vector<std::string>& labels);

  // The detect dialog's pick: its layout becomes the device, or the
  // unsupported-device dialog opens for it.
  void PickDetected(const DetectedDevice& device);
  void CloseUnsupported();

  // Closes the export confirmation.
  void CloseConfirmation();

  // ---- Export

  // What to save: the profile text, the name parts and the ids; nullopt
  // when the work has no entries.
  std::optional<ExportRequest> PrepareExport() const;
  // Applies the save's outcome: a cancelled save changes nothing.
  void FinishExport(const ExportOutcome& outcome);
  // The save dialog's title and suggested path. REQUIRES: is_open().
  SaveDialogOptions SaveDialog() const {
    return export_.Dialog(*seat_, device_->name);
  }
  // Looks the suggested folder up again (after "Change…" or "Use DCS's
  // folder").
  void RefreshFolder();

  // ---- State

  // The view's state as the page renders it (the `assign` slice); only
  // `open` while no seat is loaded. The restored-work note is dated by the
  // clock.
  AssignState State() const;
  Json ToJson() const { return stickwise::ToJson(State()); }
  // The device panel and the current device (the `device` slice).
  AssignDevice Device() const;
  Json DeviceJson() const { return stickwise::ToJson(Device()); }
  // The tuning editor's panels (TuningJson) of the current device.
  Json TuningJson() const;
  // The filter of a tuning row of the current device; nullopt when the work
  // has no such axis binding.
  std::optional<AxisFilter> TuningFilter(const std::string& command_key,
                                         const std::string& control_id) const;
  // The printed reference sheet of the current device, dated the day the
  // view opened. REQUIRES: is_open().
  PrintSheet Sheet() const;

  const std::vector<DiffEntry>& entries() const { return work_.entries(); }
  const DeviceLayout& device() const { return *device_; }
  bool dirty() const { return work_.dirty(); }
  // The command list in use.
  const std::vector<Command>& commands() const { return work_.commands(); }

 private:
  void Reset();
  void SwitchDevice(const DeviceLayout* layout);
  Status Assign(size_t command, const std::string& control_id, bool confirmed);
  Status SetTuning(const std::string& command_key,
                   const std::string& control_id, const AxisFilter& filter);
  const Command* CommandAt(size_t index) const;

  SettingsStore& store_;
  Clock& clock_;
  AssignWork work_;
  CommandPicker picker_;
  AssignDialogs dialogs_;
  ExportPlan export_;

  std::optional<LoadedSeat> seat_;
  const DeviceLayout* device_ = nullptr;
  std::optional<std::string> selected_;
  AssignMode mode_ = AssignMode::kSchematic;
  std::optional<std::string> status_message_;
  // A loaded profile's work follows the next device change instead of
  // being stored and replaced by that device's.
  bool carry_ = false;
  // The labels of the pictures that loaded, by device id; kept for the
  // life of the view model, since the pictures do not change during a run.
  std::map<std::string, std::vector<std::string>, std::less<>> pictures_;
  // The day the view opened, as the user writes dates; the sheet's date.
  std::string opened_on_;
};

// ---- Texts built from data

// "{command} is an axis command; {control} is a button." and the like.
std::string KindMessage(const Command& command, const DeviceControl& control);

// The shared-controls warning, or nullopt when no control carries two
// commands: "1 control carries more than one command: JOY_BTN1. DCS allows
// this, but check it is deliberate."
std::optional<std::string> SharedControlsNote(
    const std::vector<DiffEntry>& entries);

// The sorted, distinct control names of the work that `layout` lacks.
std::vector<std::string> OffMapControls(const std::vector<DiffEntry>& entries,
                                        const DeviceLayout& layout);

// Distinct control names in `added` and `changed` over the whole work.
size_t BoundControlCount(const std::vector<DiffEntry>& entries);

}  // namespace stickwise
