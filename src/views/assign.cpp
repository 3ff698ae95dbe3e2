#include "views/assign.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "base/local_date.h"
#include "base/text_format.h"
#include "data/settings_records.h"
#include "matching/pairings.h"
#include "matching/transfer.h"
#include "views/window.h"

namespace stickwise {
namespace {

constexpr char kDot[] = " \u00B7 ";

bool HasActiveBinding(const std::vector<DiffEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const DiffEntry& e) {
    return !e.added.empty() || !e.changed.empty();
  });
}

std::set<std::string> BoundKeys(const std::vector<DiffEntry>& entries) {
  std::set<std::string> keys;
  for (const DiffEntry& entry : entries) {
    if (!entry.added.empty() || !entry.changed.empty()) keys.insert(entry.key);
  }
  return keys;
}

Json OrNull(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

std::string CountOf(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

Status NoTuningRow(const std::string& command_key,
                   const std::string& control_id) {
  return Error("No axis binding of " + command_key + " on " + control_id +
               " to tune");
}

}  // namespace

std::string_view AssignModeName(AssignMode mode) {
  switch (mode) {
    case AssignMode::kSchematic:
      return "schematic";
    case AssignMode::kList:
      return "list";
    case AssignMode::kTuning:
      return "tuning";
  }
  return "schematic";
}

std::string KindMessage(const Command& command, const DeviceControl& control) {
  return command.name + " is " +
         (command.is_axis ? "an axis command; " : "a button command; ") +
         control.label + " is " +
         (control.is_axis() ? "an axis." : "a button.");
}

std::optional<std::string> SharedControlsNote(
    const std::vector<DiffEntry>& entries) {
  SharedControls shared = ControlsWithSeveralCommands(entries);
  if (shared.empty()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& [control, commands] : shared) names.push_back(control);
  return std::to_string(shared.size()) +
         (shared.size() == 1 ? " control carries" : " controls carry") +
         " more than one command: " + Joined(names, ", ") +
         ". DCS allows this, but check it is deliberate.";
}

std::string CoverageLine(size_t bindable, size_t total, int learned) {
  std::string line =
      bindable == total
          ? "all " + GroupDigits(static_cast<int64_t>(total)) +
                " commands bindable"
          : GroupDigits(static_cast<int64_t>(bindable)) + " of " +
                GroupDigits(static_cast<int64_t>(total)) + " commands bindable";
  if (learned > 0) {
    line += kDot + std::to_string(learned) + " learned from your profile";
  }
  return line;
}

std::string CoverageTitle(size_t bindable, size_t total) {
  if (bindable == total) {
    return "Every command this aircraft publishes can be assigned.";
  }
  return GroupDigits(static_cast<int64_t>(total - bindable)) +
         " commands are hidden because this module does not publish enough "
         "for us to bind them safely. A guessed identifier makes a profile "
         "that looks right and does nothing in DCS. Loading a profile you "
         "already have teaches us those identifiers.";
}

std::vector<std::string> OffMapControls(const std::vector<DiffEntry>& entries,
                                        const DeviceLayout& layout) {
  std::set<std::string> names;
  for (const DiffEntry& entry : entries) {
    for (const auto* list : {&entry.added, &entry.changed, &entry.removed}) {
      for (const Binding& binding : *list) {
        if (layout.Find(binding.key) == nullptr) names.insert(binding.key);
      }
    }
  }
  return {names.begin(), names.end()};
}

size_t BoundControlCount(const std::vector<DiffEntry>& entries) {
  std::set<std::string> names;
  for (const DiffEntry& entry : entries) {
    for (const Binding& binding : entry.added) names.insert(binding.key);
    for (const Binding& binding : entry.changed) names.insert(binding.key);
  }
  return names.size();
}

// ---- Lifecycle --------------------------------------------------------------

AssignView::AssignView(SettingsStore& store, Clock& clock,
                       AssignServices services)
    : store_(store),
      clock_(clock),
      services_(std::move(services)),
      work_store_(store, clock),
      device_(&DefaultLayout()) {}

void AssignView::Reset() {
  entries_.clear();
  learned_from_.reset();
  loaded_from_.reset();
  device_ = &DefaultLayout();
  selected_.reset();
  mode_ = AssignMode::kSchematic;
  search_.clear();
  category_.reset();
  unassigned_only_ = false;
  dragged_.reset();
  picker_message_.reset();
  status_message_.reset();
  restored_at_.reset();
  dirty_ = false;
  clear_armed_ = false;
  pending_bind_.reset();
  transfer_.reset();
  carry_ = false;
  confirmation_.reset();
  unsupported_.reset();
  plan_.reset();
}

void AssignView::Open(LoadedSeat seat) {
  Close();
  Reset();
  seat_ = std::move(seat);
  opened_on_ = ShortLocalDate(clock_.EpochMs());
  RestoreOrEmpty(
      work_store_.Open(seat_->aircraft.id, seat_->seat, device_->id));
  RefreshFolder();
}

void AssignView::Reload(LoadedSeat seat) {
  if (!seat_) return Open(std::move(seat));
  seat_ = std::move(seat);
  RebuildCommandsInUse();
}

void AssignView::Close() {
  work_store_.Flush();
  seat_.reset();
  in_use_.clear();
}

void AssignView::RestoreOrEmpty(std::optional<WorkRecord> record) {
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

WorkRecord AssignView::Record() const {
  WorkRecord record;
  record.entries = entries_;
  record.learned_from = learned_from_;
  record.loaded_from = loaded_from_;
  record.device_id = device_->id;
  return record;
}

void AssignView::WorkChanged() {
  clear_armed_ = false;
  work_store_.Changed(Record());
}

void AssignView::RebuildCommandsInUse() {
  if (!seat_) return;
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

const Command* AssignView::CommandAt(size_t index) const {
  if (index >= in_use_.size()) return nullptr;
  return &in_use_[index];
}

// ---- Intents ----------------------------------------------------------------

void AssignView::SelectDevice(const std::string& device_id) {
  const DeviceLayout* layout = LayoutById(device_id);
  if (layout == nullptr) layout = &DefaultLayout();
  const bool changed = layout != device_;
  device_ = layout;
  selected_.reset();
  status_message_.reset();
  dragged_.reset();
  if (!changed || !seat_) return;
  if (carry_) {
    carry_ = false;
    work_store_.SwitchDevice(Record(), device_->id, /*consumed=*/true);
    WorkChanged();
  } else {
    RestoreOrEmpty(work_store_.SwitchDevice(Record(), device_->id, false));
    clear_armed_ = false;
  }
  RefreshFolder();
}

Status AssignView::SelectControl(const std::optional<std::string>& control_id) {
  if (control_id && device_->Find(*control_id) == nullptr) {
    return Error("The " + device_->name + " has no control " + *control_id);
  }
  selected_ = control_id;
  return Ok();
}

Status AssignView::SetMode(const std::string& mode) {
  for (AssignMode m :
       {AssignMode::kSchematic, AssignMode::kList, AssignMode::kTuning}) {
    if (AssignModeName(m) == mode) {
      mode_ = m;
      return Ok();
    }
  }
  return Error("No view mode " + mode);
}

void AssignView::SetSearch(std::string text) { search_ = std::move(text); }

void AssignView::SetCategory(std::optional<std::string> category) {
  category_ = std::move(category);
}

void AssignView::SetUnassignedOnly(bool on) { unassigned_only_ = on; }

Status AssignView::StartDrag(size_t command) {
  if (CommandAt(command) == nullptr) {
    return Error("There is no command " + std::to_string(command));
  }
  dragged_ = command;
  picker_message_.reset();
  return Ok();
}

void AssignView::EndDrag() { dragged_.reset(); }

Status AssignView::Drop(size_t command, const std::string& control_id) {
  picker_message_.reset();
  dragged_.reset();
  if (CommandAt(command) == nullptr) {
    return Error("There is no command " + std::to_string(command));
  }
  const DeviceControl* control = device_->Find(control_id);
  if (control == nullptr) {
    return Error("The " + device_->name + " has no control " + control_id);
  }
  const Command& dragged = in_use_[command];
  if (dragged.is_axis != control->is_axis()) {
    picker_message_ = KindMessage(dragged, *control);
    return Ok();
  }
  return Assign(command, control_id, /*confirmed=*/false);
}

Status AssignView::PickCommand(size_t command) {
  if (CommandAt(command) == nullptr) {
    return Error("There is no command " + std::to_string(command));
  }
  if (!selected_) {
    picker_message_ = "Pick a control first, or drag this onto one.";
    return Ok();
  }
  picker_message_.reset();
  const DeviceControl* control = device_->Find(*selected_);
  const Command& picked = in_use_[command];
  if (picked.is_axis != control->is_axis()) {
    picker_message_ = KindMessage(picked, *control);
    return Ok();
  }
  return Assign(command, *selected_, /*confirmed=*/false);
}

Status AssignView::Assign(size_t command, const std::string& control_id,
                          bool confirmed) {
  BindAttempt attempt = BindWithConfirmation(entries_, in_use_[command],
                                             control_id, *device_, confirmed);
  if (attempt.confirm) {
    pending_bind_ =
        PendingBind{command, control_id, std::move(*attempt.confirm)};
    return Ok();
  }
  if (attempt.entries != entries_) {
    entries_ = std::move(attempt.entries);
    WorkChanged();
  }
  dirty_ = true;
  return Ok();
}

void AssignView::ConfirmBind() {
  if (!pending_bind_) return;
  PendingBind pending = std::move(*pending_bind_);
  pending_bind_.reset();
  if (pending.command < in_use_.size()) {
    (void)Assign(pending.command, pending.control, /*confirmed=*/true);
  }
}

void AssignView::CancelBind() { pending_bind_.reset(); }

void AssignView::Unbind(const std::string& command_key,
                        const std::string& control_id) {
  std::vector<DiffEntry> next =
      stickwise::Unbind(entries_, command_key, control_id);
  if (next != entries_) {
    entries_ = std::move(next);
    WorkChanged();
  }
  dirty_ = true;
}

std::optional<AxisFilter> AssignView::TuningFilter(
    const std::string& command_key, const std::string& control_id) const {
  for (const TuningRow& row : TuningRows(entries_, *device_)) {
    if (row.command_key == command_key && row.control_id == control_id) {
      return row.filter;
    }
  }
  return std::nullopt;
}

Status AssignView::SetTuning(const std::string& command_key,
                             const std::string& control_id,
                             const AxisFilter& filter) {
  std::vector<DiffEntry> next =
      SetFilter(entries_, command_key, control_id, filter);
  if (next != entries_) {
    entries_ = std::move(next);
    WorkChanged();
  }
  dirty_ = true;
  return Ok();
}

Status AssignView::Tune(const std::string& command_key,
                        const std::string& control_id,
                        const TuningChange& change) {
  std::optional<AxisFilter> current = TuningFilter(command_key, control_id);
  if (!current) return NoTuningRow(command_key, control_id);
  Result<AxisFilter> next = ApplyTuningChange(*current, change);
  if (!next) return Error(next.error());
  return SetTuning(command_key, control_id, *next);
}

Status AssignView::ResetTuning(const std::string& command_key,
                               const std::string& control_id) {
  if (!TuningFilter(command_key, control_id)) {
    return NoTuningRow(command_key, control_id);
  }
  return SetTuning(command_key, control_id, ResetFilter());
}

// ---- Starting points --------------------------------------------------------

void AssignView::LoadProfile(const std::string& file_name,
                             const std::optional<std::string>& text) {
  if (!seat_) return;
  status_message_.reset();
  if (!text) {
    status_message_ = TooLargeMessage(file_name);
    return;
  }
  DeviceDiff diff = ReadProfile(*text, DeviceFileNameOf(file_name));
  if (diff.entries.empty()) {
    status_message_ = file_name + " has no bindings in it.";
    return;
  }
  const DeviceLayout* layout = LayoutFromDeviceName(diff.device_name);
  // The work follows the device change the load makes (or, when the device
  // stays, the user's next one): nothing is stored or restored at it.
  carry_ = true;
  if (layout != nullptr) SelectDevice(layout->id);
  entries_ = diff.entries;
  learned_from_ = std::move(diff.entries);
  loaded_from_ = file_name;
  selected_.reset();
  dirty_ = true;
  clear_armed_ = false;
  RebuildCommandsInUse();
  WorkChanged();
  status_message_ = LoadedProfileStatus(
      entries_, diff.device_name, layout != nullptr, device_->name,
      seat_->aircraft.display_name, seat_->commands);
}

Status AssignView::StartFromStock(size_t index) {
  if (!seat_ || index >= seat_->stock_layouts.size()) {
    return Error("There is no stock layout " + std::to_string(index));
  }
  const StockLayout& layout = seat_->stock_layouts[index];
  Result<std::string> text = layout.file.text();
  if (!text) {
    status_message_ = text.error();
    return Ok();
  }
  entries_ = ReadProfile(*text, layout.name).entries;
  selected_.reset();
  dirty_ = true;
  clear_armed_ = false;
  WorkChanged();
  return Ok();
}

void AssignView::CopyFrom(const std::string& file_name,
                          const std::optional<std::string>& text) {
  if (!seat_) return;
  status_message_.reset();
  transfer_.reset();
  if (!text) {
    status_message_ = TooLargeMessage(file_name);
    return;
  }
  const DeviceDiff diff = ReadProfile(*text, DeviceFileNameOf(file_name));
  if (!diff.entries.empty()) {
    if (const DeviceLayout* layout = LayoutFromDeviceName(diff.device_name)) {
      // An ordinary device change: this device's work is stored and the
      // profile's device's restored before the review replaces it.
      carry_ = false;
      SelectDevice(layout->id);
    }
  }
  // Proposed against the command list in use on the device now open.
  TransferStart start =
      StartTransfer(*text, file_name, in_use_, ReadPairings(store_), clock_);
  if (start.status) {
    status_message_ = std::move(start.status);
    return;
  }
  TransferReview review;
  review.choices = InitialChoices(start.proposals);
  review.proposals = std::move(start.proposals);
  review.source_label = std::move(start.source_label);
  transfer_ = std::move(review);
}

Status AssignView::ChooseTransferTarget(size_t proposal,
                                        std::optional<size_t> option) {
  if (!transfer_) return Error("No transfer is being reviewed");
  if (proposal >= transfer_->proposals.size() ||
      !transfer_->proposals[proposal].match) {
    return Error("The transfer has no row " + std::to_string(proposal));
  }
  const TransferProposal& row = transfer_->proposals[proposal];
  transfer_->choices.resize(transfer_->proposals.size());
  if (!option) {
    transfer_->choices[proposal].reset();
    return Ok();
  }
  if (*option == 0) {
    transfer_->choices[proposal] = row.match->command;
  } else if (*option - 1 < row.alternatives.size()) {
    transfer_->choices[proposal] = row.alternatives[*option - 1].command;
  } else {
    return Error("Row " + std::to_string(proposal) + " has no choice " +
                 std::to_string(*option));
  }
  return Ok();
}

Status AssignView::ApplyTransferReview() {
  if (!transfer_) return Error("No transfer is being reviewed");
  std::vector<DiffEntry> applied =
      ApplyTransfer(transfer_->proposals, transfer_->choices);
  if (applied.empty()) return Error("No row is chosen to apply");
  entries_ = std::move(applied);
  loaded_from_ = "copied from " + transfer_->source_label;
  transfer_.reset();
  selected_.reset();
  dirty_ = true;
  clear_armed_ = false;
  WorkChanged();
  return Ok();
}

void AssignView::CancelTransfer() { transfer_.reset(); }

void AssignView::ClearAll() {
  if (!clear_armed_) {
    if (!entries_.empty()) clear_armed_ = true;
    return;
  }
  clear_armed_ = false;
  entries_.clear();
  selected_.reset();
  loaded_from_.reset();
  restored_at_.reset();
  dirty_ = false;
  work_store_.Clear();
}

void AssignView::DiscardRestored() {
  work_store_.Clear();
  entries_.clear();
  loaded_from_.reset();
  learned_from_.reset();
  restored_at_.reset();
  dirty_ = false;
  selected_.reset();
  clear_armed_ = false;
  RebuildCommandsInUse();
}

void AssignView::KeepGoing() { restored_at_.reset(); }

void AssignView::PicturesLoaded(const std::string& device_id,
                                const std::vector<std::string>& labels) {
  if (device_id != device_->id) return;
  std::vector<std::string> loaded;
  if (const DeviceDiagram* diagram = DiagramById(device_id)) {
    for (const DiagramView& view : diagram->views) {
      if (std::find(labels.begin(), labels.end(), view.label) != labels.end()) {
        loaded.push_back(view.label);
      }
    }
  }
  pictures_[device_id] = std::move(loaded);
}

void AssignView::PickDetected(const DetectedDevice& device) {
  if (device.layout_id && LayoutById(*device.layout_id) != nullptr) {
    unsupported_.reset();
    SelectDevice(*device.layout_id);
  } else {
    unsupported_ = device;
  }
}

void AssignView::CloseUnsupported() { unsupported_.reset(); }

void AssignView::CloseConfirmation() { confirmation_.reset(); }

// ---- Export -----------------------------------------------------------------

std::vector<std::optional<std::string>> AssignView::NameParts() const {
  std::vector<std::optional<std::string>> parts;
  parts.emplace_back(seat_->aircraft.display_name);
  std::optional<std::string> seat_label;
  if (seat_->aircraft.seats.size() > 1) {
    seat_label = seat_->seat;
    for (const auto& seat : seat_->aircraft.seats) {
      if (seat.id == seat_->seat) seat_label = seat.label;
    }
  }
  parts.push_back(seat_label);
  parts.emplace_back(device_->name);
  return parts;
}

std::string AssignView::BuiltFileName() const {
  return BuildFileName(NameParts());
}

std::optional<ExportRequest> AssignView::PrepareExport() const {
  if (!seat_ || entries_.empty()) return std::nullopt;
  ExportRequest request;
  request.module_id = seat_->aircraft.id;
  request.seat_id = seat_->seat;
  request.aircraft_name = seat_->aircraft.display_name;
  request.device_name = device_->name;
  request.name_parts = NameParts();
  request.contents = WriteProfile(entries_);
  return request;
}

void AssignView::FinishExport(const ExportOutcome& outcome) {
  if (outcome.kind == ExportOutcome::Kind::kCancelled) return;
  status_message_ = outcome.status;
  if (outcome.kind == ExportOutcome::Kind::kFailed) return;
  dirty_ = false;
  if (outcome.confirmation) {
    confirmation_ = *outcome.confirmation;
  } else {
    confirmation_.reset();
  }
}

void AssignView::RefreshFolder() {
  if (!seat_) return;
  const std::string built = BuiltFileName();
  if (services_.plan_save) {
    plan_ = services_.plan_save(seat_->aircraft.id, seat_->seat, device_->name,
                                built);
  } else {
    plan_ = SavePlan{};
    plan_->file_name = built;
    plan_->dialog.title = kSaveDialogTitle;
    plan_->dialog.default_path = built;
  }
  has_stored_folder_ =
      services_.has_stored_folder && services_.has_stored_folder();
}

// ---- State ------------------------------------------------------------------

// The assign slice:
//  {open, deviceId, selected, mode, dirty, hasEntries, loadedFrom,
//   notes: {restored, shared, status}, pickerMessage,
//   alreadyBound, confirmation, unsupported,
//   pictures (labels loaded, or null while loading), numbers {control: n},
//   legendHeading, emptyDiagram, showHint,
//   bound {control: {commands: [BindingOnControl], tooltip}},
//   removed {control: "removed: …"}, offMap, tuningBadge,
//   stock (StockDropDownJson), unconfirmed (the note or null), copyHint,
//   transfer (TransferReviewJson or null),
//   boundCount, controlCount, clearArmed, clearLabel,
//   folder {suggested, title, hasStored}, fileName, saveDialog {title,
//   defaultPath} (for a page that asks for the path itself),
//   drag {command, droppable} or null, picker {…}, commandsInUse}
Json AssignView::ToJson() const {
  Json json = Json::object();
  json["open"] = seat_.has_value();
  if (!seat_) return json;
  const DeviceLayout& layout = *device_;
  json["deviceId"] = layout.id;
  json["selected"] = OrNull(selected_);
  json["mode"] = AssignModeName(mode_);
  json["dirty"] = dirty_;
  json["hasEntries"] = !entries_.empty();
  json["loadedFrom"] = OrNull(loaded_from_);

  Json notes = Json::object();
  notes["restored"] = restored_at_
                          ? Json(RestoreNote(seat_->aircraft.display_name,
                                             *restored_at_, clock_.EpochMs()))
                          : Json(nullptr);
  notes["shared"] = OrNull(SharedControlsNote(entries_));
  notes["status"] = OrNull(status_message_);
  json["notes"] = std::move(notes);
  json["pickerMessage"] = OrNull(picker_message_);
  const StockOffer stock = OfferStockLayouts(seat_->stock_layouts, layout.name);
  json["stock"] = StockDropDownJson(seat_->stock_layouts, stock, layout.name);
  std::optional<UnconfirmedKeysNote> unconfirmed =
      UnconfirmedKeys(seat_->derivation, in_use_, seat_->aircraft.display_name);
  json["unconfirmed"] =
      unconfirmed ? stickwise::ToJson(*unconfirmed) : Json(nullptr);
  json["copyHint"] = stickwise::ToJson(CopyHint(seat_->aircraft.display_name));
  json["transfer"] =
      transfer_ ? TransferReviewJson(*transfer_, seat_->aircraft.display_name)
                : Json(nullptr);
  json["alreadyBound"] =
      pending_bind_ ? stickwise::ToJson(pending_bind_->dialog) : Json(nullptr);
  json["confirmation"] = confirmation_ ? *confirmation_ : Json(nullptr);
  json["unsupported"] =
      unsupported_ ? UnsupportedDialogJson(*unsupported_) : Json(nullptr);

  // Numbering: the controls, in layout order, with a dot on a loaded view.
  Json numbers = Json::object();
  size_t numbered = 0;
  auto pictures = pictures_.find(layout.id);
  if (pictures != pictures_.end()) {
    for (const auto& [control, number] :
         ControlNumbers(layout, pictures->second)) {
      numbers[control] = number;
      ++numbered;
    }
  }
  json["pictures"] =
      pictures != pictures_.end() ? Json(pictures->second) : Json(nullptr);
  json["numbers"] = std::move(numbers);
  json["legendHeading"] = numbered > 0
                              ? Json(CountOf(numbered, "control", "controls"))
                              : Json(nullptr);
  json["emptyDiagram"] = Json::array(
      {{{"text", "There is no picture of the " + layout.name +
                     " bundled with Stickwise. Use the "},
        {"bold", false}},
       {{"text", "List"}, {"bold", true}},
       {{"text",
         " view to assign and export \u2014 everything works there, it just "
         "is not laid out on a photograph."},
        {"bold", false}}});
  json["showHint"] = !HasActiveBinding(entries_);

  Json bound = Json::object();
  Json removed = Json::object();
  for (const DeviceControl& control : layout.controls) {
    std::vector<BindingOnControl> on = BindingsOnControl(entries_, control.id);
    if (!on.empty()) {
      Json commands = Json::array();
      std::vector<std::string> names;
      for (const BindingOnControl& binding : on) {
        commands.push_back(stickwise::ToJson(binding));
        names.push_back(binding.command_name);
      }
      bound[control.id] =
          Json{{"commands", std::move(commands)},
               {"tooltip", control.label + " \u2014 " + Joined(names, ", ")}};
    }
    std::vector<std::string> gone = RemovedOnControl(entries_, control.id);
    if (!gone.empty()) removed[control.id] = "removed: " + Joined(gone, ", ");
  }
  json["bound"] = std::move(bound);
  json["removed"] = std::move(removed);
  json["offMap"] = OffMapControls(entries_, layout);

  json["tuningBadge"] = TuningRows(entries_, layout).size();

  const size_t bound_count = BoundControlCount(entries_);
  json["boundCount"] = bound_count;
  json["controlCount"] = layout.controls.size();
  json["clearArmed"] = clear_armed_;
  json["clearLabel"] =
      clear_armed_
          ? "Clear all " + std::to_string(bound_count) + "? Click again"
          : std::string("Clear all");

  Json folder = Json::object();
  std::optional<std::string> suggested =
      plan_ ? plan_->suggested_folder : std::nullopt;
  folder["suggested"] = OrNull(suggested);
  folder["title"] = suggested
                        ? *suggested
                        : std::string("No DCS folder found for this aircraft");
  folder["hasStored"] = has_stored_folder_;
  json["folder"] = std::move(folder);
  json["fileName"] = plan_ ? plan_->file_name : BuiltFileName();
  json["saveDialog"] = plan_ ? Json{{"title", plan_->dialog.title},
                                    {"defaultPath", plan_->dialog.default_path}}
                             : Json(nullptr);

  if (dragged_) {
    const bool axis = in_use_[*dragged_].is_axis;
    Json droppable = Json::array();
    for (const DeviceControl& control : layout.controls) {
      if (control.is_axis() == axis) droppable.push_back(control.id);
    }
    json["drag"] =
        Json{{"command", *dragged_}, {"droppable", std::move(droppable)}};
  } else {
    json["drag"] = nullptr;
  }
  json["picker"] = PickerJson();

  // The list in use differs from the seat's only after a profile taught
  // keys: ship those differences, not the list.
  Json in_use = Json::object();
  Json changed = Json::object();
  Json added = Json::array();
  if (learned_from_) {
    for (size_t i = 0; i < in_use_.size(); ++i) {
      if (i >= seat_->commands.size()) {
        added.push_back(in_use_[i].ToJson());
      } else if (!(in_use_[i] == seat_->commands[i])) {
        changed[std::to_string(i)] = in_use_[i].ToJson();
      }
    }
  }
  in_use["changed"] = std::move(changed);
  in_use["added"] = std::move(added);
  json["commandsInUse"] = std::move(in_use);
  return json;
}

// The picker:
//  {head: {bold, rest}, coverage, coverageTitle, placeholder, search,
//   category, categories: [{value, label}], unassignedOnly, unassignedLabel,
//   rows: [command index], emptyText, rowTitle,
//   where: {command key: {labels, title}}}
Json AssignView::PickerJson() const {
  const DeviceLayout& layout = *device_;
  const DeviceControl* selected = selected_ ? layout.Find(*selected_) : nullptr;
  const std::set<std::string> bound_keys = BoundKeys(entries_);

  Json picker = Json::object();
  if (selected) {
    picker["head"] = Json{
        {"bold", "Assigning to " + selected->label},
        {"rest", std::string(selected->is_axis() ? "axis commands only"
                                                 : "button commands only") +
                     " \u2014 click one, or drag it anywhere"}};
  } else {
    picker["head"] =
        Json{{"bold", "Drag a command onto a control"},
             {"rest", "or click a control first to assign by clicking"}};
  }

  size_t bindable = 0;
  size_t unassigned = 0;
  std::map<std::string, size_t> per_category;
  for (const Command& command : in_use_) {
    if (!command.key) continue;
    ++bindable;
    if (bound_keys.count(*command.key) == 0) ++unassigned;
    for (const std::string& category : command.categories) {
      ++per_category[category];
    }
  }
  int learned = 0;
  if (learned_from_) {
    for (size_t i = 0; i < in_use_.size(); ++i) {
      if (in_use_[i].key_source == KeySource::kUser) ++learned;
    }
  }
  picker["coverage"] = CoverageLine(bindable, in_use_.size(), learned);
  picker["coverageTitle"] = CoverageTitle(bindable, in_use_.size());
  picker["placeholder"] =
      "Search " + seat_->aircraft.display_name + " commands\u2026";
  picker["search"] = search_;

  // The category list in use, each with a bindable command.
  std::vector<std::string> categories = seat_->categories;
  for (const Command& command : in_use_) {
    if (std::find(command.categories.begin(), command.categories.end(),
                  kFromYourProfileCategory) != command.categories.end()) {
      categories.push_back(kFromYourProfileCategory);
      break;
    }
  }
  Json options = Json::array();
  options.push_back(
      Json{{"value", nullptr},
           {"label", "All categories (" +
                         GroupDigits(static_cast<int64_t>(bindable)) + ")"}});
  std::optional<std::string> category;
  for (const std::string& name : categories) {
    auto count = per_category.find(name);
    if (count == per_category.end()) continue;
    options.push_back(Json{
        {"value", name},
        {"label", name + " (" +
                      GroupDigits(static_cast<int64_t>(count->second)) + ")"}});
    if (category_ && *category_ == name) category = name;
  }
  picker["category"] = OrNull(category);
  picker["categories"] = std::move(options);
  picker["unassignedOnly"] = unassigned_only_;
  picker["unassignedLabel"] =
      "Unassigned only (" + GroupDigits(static_cast<int64_t>(unassigned)) + ")";

  const std::string needle = AsciiLowered(Trimmed(search_));
  Json rows = Json::array();
  for (size_t i = 0; i < in_use_.size() && rows.size() < kPickerRowLimit; ++i) {
    const Command& command = in_use_[i];
    if (!command.key) continue;
    if (selected && command.is_axis != selected->is_axis()) continue;
    if (category &&
        std::find(command.categories.begin(), command.categories.end(),
                  *category) == command.categories.end()) {
      continue;
    }
    if (unassigned_only_ && bound_keys.count(*command.key) > 0) continue;
    if (!needle.empty() &&
        AsciiLowered(command.name).find(needle) == std::string::npos) {
      continue;
    }
    rows.push_back(i);
  }
  picker["emptyText"] = rows.empty()
                            ? Json("No command with a verified key matches.")
                            : Json(nullptr);
  picker["rows"] = std::move(rows);
  picker["rowTitle"] = selected ? "Assign to " + selected->label
                                : std::string("Drag onto a control");

  Json where = Json::object();
  for (const DiffEntry& entry : entries_) {
    if (entry.added.empty() && entry.changed.empty()) continue;
    if (where.contains(entry.key)) continue;
    std::vector<std::string> labels;
    for (const std::string& control : ControlsOfCommand(entries_, entry.key)) {
      labels.push_back(ControlLabel(layout, control));
    }
    std::string text = Joined(labels, ", ");
    where[entry.key] = Json{{"labels", text}, {"title", "Already on " + text}};
  }
  picker["where"] = std::move(where);
  return picker;
}

Json AssignView::TuningJson() const {
  return stickwise::TuningJson(TuningRows(entries_, *device_));
}

PrintSheet AssignView::Sheet() const {
  PrintSheetInput input;
  input.layout = device_;
  input.entries = &entries_;
  if (auto found = pictures_.find(device_->id); found != pictures_.end()) {
    input.pictures = found->second;
  }
  std::vector<std::optional<std::string>> parts = NameParts();
  input.aircraft = seat_->aircraft.display_name;
  input.seat = parts[1];
  input.date = opened_on_;
  return BuildPrintSheet(input);
}

Json AssignView::DeviceJson() const {
  Json options = Json::array();
  bool listed = false;
  for (const DeviceLayout& layout : DeviceCatalogue()) {
    options.push_back(Json{{"id", layout.id}, {"name", layout.name}});
    listed = listed || layout.id == device_->id;
  }
  if (!listed) {
    options.push_back(Json{{"id", device_->id}, {"name", device_->name}});
  }
  Json json = Json::object();
  json["options"] = std::move(options);
  json["layout"] = stickwise::ToJson(*device_);
  const DeviceDiagram* diagram = DiagramById(device_->id);
  json["diagram"] = diagram ? stickwise::ToJson(*diagram) : Json(nullptr);
  // Which controls take a dragged axis command and which a button command,
  // so that the page needs no round trip before a drop is accepted.
  Json axis = Json::array();
  Json button = Json::array();
  for (const DeviceControl& control : device_->controls) {
    (control.is_axis() ? axis : button).push_back(control.id);
  }
  json["accepts"] =
      Json{{"axis", std::move(axis)}, {"button", std::move(button)}};
  return json;
}

}  // namespace stickwise
