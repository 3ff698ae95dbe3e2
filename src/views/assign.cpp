/*
 * Keeps the assign view's state for one seat and one device, and turns the page's intents into
 * changes of its bindings. Intents check their input against the device and the commands in use,
 * then pass it to work_ for the bindings, picker_ for search and drag, dialogs_ for questions and
 * reviews, or export_. Open must come first for whatever needs a seat. Device changes go through
 * SwitchDevice, where carry_ decides whether the work comes along. State, Sheet and Device build
 * what the page shows from these parts at each call.
 */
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

// Entries that only remove bindings do not count, so State still shows its hint for them.
bool HasActiveBinding(const std::vector<DiffEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const DiffEntry& e) {
    return !e.added.empty() || !e.changed.empty();
  });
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

std::string_view AssignModeName(AssignMode mode) { return EnumName(mode); }

std::string KindMessage(const Command& command, const DeviceControl& control) {
  return command.name + " is " +
         (command.is_axis ? "an axis command; " : "a button command; ") +
         control.label + " is " +
         (control.is_axis() ? "an axis." : "a button.");
}

// Two shared controls read "2 controls carry more than one command", one reads "1 control
// carries"; with none there is no note at all.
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

// Removed bindings are looked at too, unlike in BoundControlCount. The set drops repeats and gives
// the names in sorted order.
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

// Counts controls, not bindings: two commands on one button make 1. Keys are not checked against
// the layout, so controls the device lacks are included.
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
      work_(store, clock),
      export_(std::move(services)),
      device_(&DefaultLayout()) {}

// Leaves pictures_ alone: those lists belong to devices, not to the seat, and stay useful when
// another seat opens.
void AssignView::Reset() {
  device_ = &DefaultLayout();
  selected_.reset();
  mode_ = AssignMode::kSchematic;
  picker_.Reset();
  status_message_.reset();
  dialogs_.CloseAll();
  carry_ = false;
  export_.Reset();
}

void AssignView::Open(LoadedSeat seat) {
  // The old work is closed before seat_ is replaced, and the new work is opened only once seat_
  // and device_ hold what it is given.
  Close();
  Reset();
  seat_ = std::move(seat);
  // Taken once, so the printed sheet keeps one date for as long as the seat stays open.
  opened_on_ = ShortLocalDate(clock_.EpochMs());
  work_.Open(*seat_, device_->id);
  RefreshFolder();
}

// Swaps in a new command list for the seat already open; the device, selection, mode and messages
// stay as they are. With no seat open it is a plain Open.
void AssignView::Reload(LoadedSeat seat) {
  if (!seat_) return Open(std::move(seat));
  seat_ = std::move(seat);
  work_.Reload(*seat_);
}

// Other state, such as the selection and messages, stays until the next Open resets it.
void AssignView::Close() {
  work_.Close();
  seat_.reset();
}

// Indexes the commands in use, which can run past the seat's own list when commands have been
// learned. The pointer is good only until that list changes.
const Command* AssignView::CommandAt(size_t index) const {
  if (index >= work_.commands().size()) return nullptr;
  return &work_.commands()[index];
}

// ---- Intents ----------------------------------------------------------------

void AssignView::SelectDevice(const std::string& device_id) {
  // An unknown id falls back to the default layout and reports no error.
  const DeviceLayout* layout = LayoutById(device_id);
  SwitchDevice(layout != nullptr ? layout : &DefaultLayout());
}

void AssignView::SwitchDevice(const DeviceLayout* layout) {
  // Layouts are compared by address, so the lookups must give the same object each time for the
  // same device.
  const bool changed = layout != device_;
  device_ = layout;
  selected_.reset();
  status_message_.reset();
  picker_.EndDrag();
  // Choosing the device already open clears the selection, message and drag but keeps the work. It
  // also leaves carry_ set, so a carry asked for by LoadProfile waits for the next real change.
  if (!changed || !seat_) return;
  work_.SwitchDevice(device_->id, carry_);
  // A carry holds for one switch; the one after it goes back to the ordinary handling of each
  // device's work.
  carry_ = false;
  RefreshFolder();
}

Status AssignView::SelectControl(const std::optional<std::string>& control_id) {
  // No id clears the selection. An id is accepted only if the current device has it, which
  // PickCommand relies on.
  if (control_id && device_->Find(*control_id) == nullptr) {
    return Error("The " + device_->name + " has no control " + *control_id);
  }
  selected_ = control_id;
  return Ok();
}

Status AssignView::SetMode(const std::string& mode) {
  std::optional<AssignMode> named = EnumFromName<AssignMode>(mode);
  if (!named) return Error("No view mode " + mode);
  mode_ = *named;
  return Ok();
}

void AssignView::SetSearch(std::string text) {
  picker_.SetSearch(std::move(text));
}

void AssignView::SetCategory(std::optional<std::string> category) {
  picker_.SetCategory(std::move(category));
}

void AssignView::SetUnassignedOnly(bool on) { picker_.SetUnassignedOnly(on); }

Status AssignView::StartDrag(size_t command) {
  if (CommandAt(command) == nullptr) {
    return Error("There is no command " + std::to_string(command));
  }
  picker_.StartDrag(command);
  return Ok();
}

void AssignView::EndDrag() { picker_.EndDrag(); }

Status AssignView::Drop(size_t command, const std::string& control_id) {
  // Done before the checks, so a refused drop ends the drag as well.
  picker_.ClearMessage();
  picker_.EndDrag();
  const Command* dragged = CommandAt(command);
  if (dragged == nullptr) {
    return Error("There is no command " + std::to_string(command));
  }
  const DeviceControl* control = device_->Find(control_id);
  if (control == nullptr) {
    return Error("The " + device_->name + " has no control " + control_id);
  }
  // A mismatch of axis and button is a user's slip, so it answers Ok with a message in the picker;
  // errors are kept for commands and controls that do not exist.
  if (dragged->is_axis != control->is_axis()) {
    picker_.Say(KindMessage(*dragged, *control));
    return Ok();
  }
  return Assign(command, control_id, /*confirmed=*/false);
}

Status AssignView::PickCommand(size_t command) {
  const Command* picked = CommandAt(command);
  if (picked == nullptr) {
    return Error("There is no command " + std::to_string(command));
  }
  if (!selected_) {
    picker_.Say("Pick a control first, or drag this onto one.");
    return Ok();
  }
  picker_.ClearMessage();
  // Not null: SelectControl accepted this id for the current device, and SwitchDevice clears the
  // selection.
  const DeviceControl* control = device_->Find(*selected_);
  if (picked->is_axis != control->is_axis()) {
    picker_.Say(KindMessage(*picked, *control));
    return Ok();
  }
  return Assign(command, *selected_, /*confirmed=*/false);
}

// Bind may answer with a question. It is then kept with the command and control, and ConfirmBind
// calls this again with confirmed set. The page learns of the question from the dialogs in State,
// not from the status, which is Ok either way.
Status AssignView::Assign(size_t command, const std::string& control_id,
                          bool confirmed) {
  std::optional<AlreadyBoundDialog> ask =
      work_.Bind(command, control_id, *device_, confirmed);
  if (ask) {
    dialogs_.AskBeforeBind({command, control_id, std::move(*ask)});
  }
  return Ok();
}

void AssignView::ConfirmBind() {
  std::optional<AssignDialogs::PendingBind> pending =
      dialogs_.TakePendingBind();
  // The command list may have changed while the question was open, so the index is checked again;
  // one that no longer fits is dropped with its question.
  if (pending && pending->command < work_.commands().size()) {
    (void)Assign(pending->command, pending->control, /*confirmed=*/true);
  }
}

// Taking the pending bind and ignoring it is what dismisses the question.
void AssignView::CancelBind() { (void)dialogs_.TakePendingBind(); }

void AssignView::Unbind(const std::string& command_key,
                        const std::string& control_id) {
  work_.Unbind(command_key, control_id);
}

// Searches the same rows the tuning panels are built from, so nullopt means the page has no panel
// for this pair on the current device.
std::optional<AxisFilter> AssignView::TuningFilter(
    const std::string& command_key, const std::string& control_id) const {
  for (const TuningRow& row : TuningRows(work_.entries(), *device_)) {
    if (row.command_key == command_key && row.control_id == control_id) {
      return row.filter;
    }
  }
  return std::nullopt;
}

// Does not check that the row exists; Tune and ResetTuning do so before they call it.
Status AssignView::SetTuning(const std::string& command_key,
                             const std::string& control_id,
                             const AxisFilter& filter) {
  work_.SetFilter(command_key, control_id, filter);
  return Ok();
}

Status AssignView::Tune(const std::string& command_key,
                        const std::string& control_id,
                        const TuningChange& change) {
  std::optional<AxisFilter> current = TuningFilter(command_key, control_id);
  if (!current) return NoTuningRow(command_key, control_id);
  // The change is applied to a copy of the current filter, so a refused one leaves the stored
  // filter as it was.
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
  // No text means the file was too large to be read.
  if (!text) {
    status_message_ = TooLargeMessage(file_name);
    return;
  }
  DeviceDiff diff = ReadProfile(*text, DeviceFileNameOf(file_name));
  // Nothing usable was read, so the work, device and selection stay as they are. A damaged file
  // with some entries goes on and gets its notice at the end.
  if (diff.entries.empty()) {
    status_message_ = diff.damage ? DamageNotice(file_name, *diff.damage, false)
                                  : file_name + " has no bindings in it.";
    return;
  }
  const DeviceLayout* layout = LayoutFromDeviceName(diff.device_name);
  // The work follows the device change the load makes (or, when the device
  // stays, the user's next one): nothing is stored or restored at it.
  carry_ = true;
  if (layout != nullptr) SwitchDevice(layout);
  // Comes after the switch, so the entries land on the profile's device. The status is set later
  // still, because SwitchDevice clears it and its text describes the entries now in the work.
  work_.LoadProfile(std::move(diff.entries), file_name);
  selected_.reset();
  status_message_ = LoadedProfileStatus(
      work_.entries(), diff.device_name, layout != nullptr, device_->name,
      seat_->aircraft.display_name, seat_->commands);
  if (diff.damage) {
    // The damage comes first: the rest of the note is about what was read.
    status_message_ = DamageNotice(file_name, *diff.damage, true) +
                      (status_message_ ? " " + *status_message_ : "");
  }
}

// Unlike LoadProfile, this keeps the current device. Only a bad index or a missing seat is an
// error; a file that cannot be read answers Ok and shows its reason as the status.
Status AssignView::StartFromStock(size_t index) {
  if (!seat_ || index >= seat_->stock_layouts.size()) {
    return Error("There is no stock layout " + std::to_string(index));
  }
  const StockLayout& layout = seat_->stock_layouts[index];
  status_message_.reset();
  Result<std::string> text = layout.file.text();
  if (!text) {
    status_message_ = text.error();
    return Ok();
  }
  DeviceDiff diff = ReadProfile(*text, layout.name);
  if (diff.damage) {
    const std::string& path = layout.file.path();
    // Keeps the file name: "a/b/c.txt" gives "c.txt". Without a slash rfind gives npos, and npos +
    // 1 wraps to 0, so the whole path is kept.
    status_message_ = DamageNotice(path.substr(path.rfind('/') + 1),
                                   *diff.damage, !diff.entries.empty());
    // A layout of which nothing could be read leaves the work alone.
    if (diff.entries.empty()) return Ok();
  }
  // An undamaged layout with no entries also gets here and is handed on as the replacement.
  work_.Replace(std::move(diff.entries));
  selected_.reset();
  return Ok();
}

void AssignView::CopyFrom(const std::string& file_name,
                          const std::optional<std::string>& text) {
  if (!seat_) return;
  status_message_.reset();
  dialogs_.CloseTransfer();
  if (!text) {
    status_message_ = TooLargeMessage(file_name);
    return;
  }
  // Read here to learn the device and whether there are any entries; StartTransfer takes the text
  // again and makes the proposals from it. The device must be switched before that, since
  // commands() belongs to the work then open.
  const DeviceDiff diff = ReadProfile(*text, DeviceFileNameOf(file_name));
  if (!diff.entries.empty()) {
    if (const DeviceLayout* layout = LayoutFromDeviceName(diff.device_name)) {
      // An ordinary device change: this device's work is stored and the
      // profile's device's restored before the review replaces it.
      carry_ = false;
      SwitchDevice(layout);
    }
  }
  // Proposed against the command list in use on the device now open.
  TransferStart start = StartTransfer(*text, file_name, work_.commands(),
                                      ReadPairings(store_), clock_);
  std::optional<std::string> damage;
  if (start.damage) {
    damage = DamageNotice(file_name, *start.damage, !diff.entries.empty());
  }
  // A status means there is nothing to review, so no dialog opens. Damage with some entries read
  // shows both sentences, damage with none shows only its notice, and no damage shows only the
  // status.
  if (start.status) {
    // With nothing read, the damage notice says all there is to say.
    status_message_ = !damage                ? *start.status
                      : diff.entries.empty() ? *damage
                                             : *damage + " " + *start.status;
    return;
  }
  TransferReview review;
  // The choices are derived before the proposals are moved out on the next line; the other way
  // round they would come from an emptied list.
  review.choices = InitialChoices(start.proposals);
  review.proposals = std::move(start.proposals);
  review.source_label = std::move(start.source_label);
  review.damage = std::move(damage);
  dialogs_.OpenTransfer(std::move(review));
}

Status AssignView::ChooseTransferTarget(size_t proposal,
                                        std::optional<size_t> option) {
  TransferReview* transfer = dialogs_.transfer();
  if (transfer == nullptr) return Error("No transfer is being reviewed");
  // A row without a match has nothing to choose from, so it is refused like a row that does not
  // exist.
  if (proposal >= transfer->proposals.size() ||
      !transfer->proposals[proposal].match) {
    return Error("The transfer has no row " + std::to_string(proposal));
  }
  const TransferProposal& row = transfer->proposals[proposal];
  // Lines the choices up with the proposals, so that indexing by row is in range.
  transfer->choices.resize(transfer->proposals.size());
  if (!option) {
    transfer->choices[proposal].reset();
    return Ok();
  }
  // Option 0 is the match itself and option n is alternative n - 1. With two alternatives 0, 1 and
  // 2 are accepted and 3 is an error; no option leaves the row out of the transfer.
  if (*option == 0) {
    transfer->choices[proposal] = row.match->command;
  } else if (*option - 1 < row.alternatives.size()) {
    transfer->choices[proposal] = row.alternatives[*option - 1].command;
  } else {
    return Error("Row " + std::to_string(proposal) + " has no choice " +
                 std::to_string(*option));
  }
  return Ok();
}

Status AssignView::ApplyTransferReview() {
  TransferReview* transfer = dialogs_.transfer();
  if (transfer == nullptr) return Error("No transfer is being reviewed");
  std::vector<DiffEntry> applied =
      ApplyTransfer(transfer->proposals, transfer->choices);
  // The review stays open after this error, so the user can still choose a row.
  if (applied.empty()) return Error("No row is chosen to apply");
  // Must run before CloseTransfer, because transfer points at the review held by dialogs_.
  work_.Replace(std::move(applied), "copied from " + transfer->source_label);
  dialogs_.CloseTransfer();
  selected_.reset();
  return Ok();
}

void AssignView::CancelTransfer() { dialogs_.CloseTransfer(); }

void AssignView::ClearAll() {
  // Read before the call, which can change it. The first click arms and the label asks for
  // another; the selection is dropped only on the click that finds it armed.
  const bool armed = work_.clear_armed();
  work_.ClearAll();
  if (armed) selected_.reset();
}

void AssignView::DiscardRestored() {
  work_.Discard();
  selected_.reset();
}

void AssignView::KeepGoing() { work_.KeepGoing(); }

void AssignView::PicturesLoaded(const std::string& device_id,
                                const std::vector<std::string>& labels) {
  // A report can arrive after the user has moved to another device; it is then ignored.
  if (device_id != device_->id) return;
  std::vector<std::string> loaded;
  if (const DeviceDiagram* diagram = DiagramById(device_id)) {
    // Going through the diagram's views keeps their order and drops labels the diagram does not
    // have.
    for (const DiagramView& view : diagram->views) {
      if (std::find(labels.begin(), labels.end(), view.label) != labels.end()) {
        loaded.push_back(view.label);
      }
    }
  }
  // Replaces the earlier report. An empty list is stored too, and tells State that the page has
  // reported but no picture loaded.
  pictures_[device_id] = std::move(loaded);
}

void AssignView::PickDetected(const DetectedDevice& device) {
  // A detected device is selected only if its layout can be found here, as SelectDevice would
  // otherwise open the default one in its place.
  if (device.layout_id && LayoutById(*device.layout_id) != nullptr) {
    dialogs_.CloseUnsupported();
    SelectDevice(*device.layout_id);
  } else {
    dialogs_.ShowUnsupported(device);
  }
}

void AssignView::CloseUnsupported() { dialogs_.CloseUnsupported(); }

void AssignView::CloseConfirmation() { dialogs_.CloseConfirmation(); }

// ---- Export -----------------------------------------------------------------

std::optional<ExportRequest> AssignView::PrepareExport() const {
  if (!seat_) return std::nullopt;
  return export_.Prepare(*seat_, device_->name, work_.entries());
}

void AssignView::FinishExport(const ExportOutcome& outcome) {
  // Cancelling leaves even the old status message standing. A failure shows its message but does
  // not mark the work as exported; only success does that and opens the confirmation.
  if (outcome.kind == ExportOutcome::Kind::kCancelled) return;
  status_message_ = outcome.status;
  if (outcome.kind == ExportOutcome::Kind::kFailed) return;
  work_.Exported();
  dialogs_.Confirm(outcome.confirmation);
}

// The folder depends on the seat and the device name, so both Open and SwitchDevice call this
// after setting them.
void AssignView::RefreshFolder() {
  if (seat_) export_.Refresh(*seat_, device_->name);
}

// ---- State ------------------------------------------------------------------

AssignState AssignView::State() const {
  AssignState state;
  state.open = seat_.has_value();
  // The rest reads through seat_, so a closed view answers with the other fields at their
  // defaults.
  if (!seat_) return state;
  const DeviceLayout& layout = *device_;
  const std::vector<DiffEntry>& entries = work_.entries();
  const std::vector<Command>& in_use = work_.commands();
  const std::string& aircraft = seat_->aircraft.display_name;
  state.device_id = layout.id;
  state.selected = selected_;
  state.mode = mode_;
  state.dirty = work_.dirty();
  state.has_entries = !entries.empty();
  state.loaded_from = work_.loaded_from();

  AssignNotes notes;
  if (work_.restored_at()) {
    notes.restored =
        RestoreNote(aircraft, *work_.restored_at(), clock_.EpochMs());
  }
  notes.shared = SharedControlsNote(entries);
  notes.status = status_message_;
  state.notes = std::move(notes);
  state.picker_message = picker_.message();
  state.stock = StockDropDownOf(
      seat_->stock_layouts,
      OfferStockLayouts(seat_->stock_layouts, layout.name), layout.name);
  state.unconfirmed = UnconfirmedKeys(seat_->derivation, in_use, aircraft);
  state.copy_hint = CopyHint(aircraft);
  dialogs_.Fill(state, aircraft);

  // Numbering: the controls, in layout order, with a dot on a loaded view.
  OrderedMap<int> numbers;
  auto pictures = pictures_.find(layout.id);
  if (pictures != pictures_.end()) {
    numbers = ControlNumbers(layout, pictures->second);
    state.pictures = pictures->second;
  } else {
    // No report yet is kept apart from an empty report, so the page can tell pictures still
    // awaited from pictures that failed to load.
    state.pictures = std::optional<std::vector<std::string>>();
  }
  state.legend_heading =
      numbers.empty()
          ? std::nullopt
          : std::optional(CountOf(numbers.size(), "control", "controls"));
  state.numbers = std::move(numbers);
  state.empty_diagram = TextRuns{
      Plain("There is no picture of the " + layout.name +
            " bundled with Stickwise. Use the "),
      Bold("List"),
      Plain(" view to assign and export \u2014 everything works there, it "
            "just is not laid out on a photograph.")};
  state.show_hint = !HasActiveBinding(entries);

  // Filled in layout order. A control can be in both maps, when one command was removed from it
  // and another is bound to it.
  OrderedMap<BoundControl> bound;
  OrderedMap<std::string> removed;
  for (const DeviceControl& control : layout.controls) {
    std::vector<BindingOnControl> on = BindingsOnControl(entries, control.id);
    if (!on.empty()) {
      std::vector<std::string> names;
      for (const BindingOnControl& binding : on) {
        names.push_back(binding.command_name);
      }
      // The tooltip and its names are made before the bindings are moved into the map on the next
      // line. Two commands on a control labelled Trigger give "Trigger", a dash, then both names
      // with a comma between.
      std::string tooltip = control.label + " \u2014 " + Joined(names, ", ");
      bound.emplace_back(control.id,
                         BoundControl{std::move(on), std::move(tooltip)});
    }
    std::vector<std::string> gone = RemovedOnControl(entries, control.id);
    if (!gone.empty()) {
      removed.emplace_back(control.id, "removed: " + Joined(gone, ", "));
    }
  }
  state.bound = std::move(bound);
  state.removed = std::move(removed);
  state.off_map = OffMapControls(entries, layout);
  state.tuning_badge = TuningRows(entries, layout).size();

  const size_t bound_count = BoundControlCount(entries);
  state.bound_count = bound_count;
  state.control_count = layout.controls.size();
  state.clear_armed = work_.clear_armed();
  state.clear_label =
      work_.clear_armed()
          ? "Clear all " + std::to_string(bound_count) + "? Click again"
          : std::string("Clear all");
  export_.Fill(state, *seat_, layout.name);

  state.drag = picker_.Drag(in_use, layout);
  PickerInput input;
  // The input only borrows these objects by pointer, so it must not outlive this call.
  input.commands = &in_use;
  input.entries = &entries;
  input.layout = &layout;
  input.selected = selected_ ? layout.Find(*selected_) : nullptr;
  input.categories = &seat_->categories;
  input.aircraft_name = aircraft;
  input.learned = work_.learned();
  state.picker = picker_.State(input);

  CommandsInUse changes;
  if (work_.learned()) {
    for (size_t i = 0; i < in_use.size(); ++i) {
      // Assumes that learning changes commands in place or appends them. If the seat has 200
      // commands and 202 are in use, 200 and 201 are sent as added, and a difference at 17 is sent
      // under the key "17".
      if (i >= seat_->commands.size()) {
        changes.added.push_back(in_use[i]);
      } else if (!(in_use[i] == seat_->commands[i])) {
        changes.changed.emplace_back(std::to_string(i), in_use[i]);
      }
    }
  }
  state.commands_in_use = std::move(changes);
  return state;
}

Json AssignView::TuningJson() const {
  // The qualifier is needed: inside the class the plain name would find this member function, not
  // the free one.
  return stickwise::TuningJson(TuningRows(work_.entries(), *device_));
}

PrintSheet AssignView::Sheet() const {
  PrintSheetInput input;
  input.layout = device_;
  input.entries = &work_.entries();
  if (auto found = pictures_.find(device_->id); found != pictures_.end()) {
    input.pictures = found->second;
  }
  // Needs an open seat, as seat_ is read without a check; the App asks is_open first and publishes
  // null for a closed view.
  input.aircraft = seat_->aircraft.display_name;
  input.seat = ExportNameParts(*seat_, device_->name)[1];
  input.date = opened_on_;
  return BuildPrintSheet(input);
}

AssignDevice AssignView::Device() const {
  AssignDevice panel;
  bool listed = false;
  for (const DeviceLayout& layout : DeviceCatalogue()) {
    panel.options.push_back({layout.id, layout.name});
    listed = listed || layout.id == device_->id;
  }
  // A current device missing from the catalogue is added at the end, so the page's list contains
  // the one that is open.
  if (!listed) panel.options.push_back({device_->id, device_->name});
  panel.layout = *device_;
  if (const DeviceDiagram* diagram = DiagramById(device_->id)) {
    panel.diagram = *diagram;
  }
  // Sorts the control ids by kind, so the page can tell which controls take an axis command and
  // which a button command, the rule Drop enforces.
  for (const DeviceControl& control : device_->controls) {
    (control.is_axis() ? panel.accepts.axis : panel.accepts.button)
        .push_back(control.id);
  }
  return panel;
}

}  // namespace stickwise
