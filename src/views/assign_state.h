// The assign view's state as the page renders it: the `assign` slice and
// the `device` slice. Plain structs, each with one field table (see
// base/shape.h), from which both the JSON and the declared shape come.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/shape.h"
#include "base/text_run.h"
#include "controllers/binding_ops.h"
#include "controllers/device_catalogue.h"
#include "data/command.h"
#include "data/profile_saving.h"
#include "views/assign_sources.h"
#include "views/detected_device.h"

namespace stickwise {

// Names() below lists its strings in the order of these enumerators, kSchematic beside "schematic"
// and so on, so a new mode needs its name at the same position.
enum class AssignMode { kSchematic, kList, kTuning };

template <>
struct EnumShape<AssignMode> {
  static constexpr const char* kName = nullptr;
  static constexpr auto Names() {
    return std::array{"schematic", "list", "tuning"};
  }
};

// The command picker beside the controller.
struct AssignPicker {
  struct Head {
    std::string bold;
    std::string rest;
    static auto Fields() {
      return std::tuple(Member("bold", &Head::bold),
                        Member("rest", &Head::rest));
    }
  };
  struct CategoryOption {
    std::optional<std::string> value;  // null: all categories
    std::string label;
    static auto Fields() {
      return std::tuple(Member("value", &CategoryOption::value),
                        Member("label", &CategoryOption::label));
    }
  };
  // Where a bound command sits, for its row.
  struct Where {
    // Labels of the controls the command sits on, joined with a comma: Chaff on JOY_BTN1 and
    // JOY_BTN2 reads "(1) Trigger, (2) Button A".
    std::string labels;
    std::string title;
    static auto Fields() {
      return std::tuple(Member("labels", &Where::labels),
                        Member("title", &Where::title));
    }
  };
  Head head;
  // Counts the commands that have a key against the whole list: with six commands, one of them
  // without a key, it reads "5 of 6 commands bindable".
  std::string coverage;
  std::string coverage_title;
  std::string placeholder;
  std::string search;
  // Null while no category filter is set, matching the null value of the "all categories" option.
  std::optional<std::string> category;
  std::vector<CategoryOption> categories;
  bool unassigned_only = false;
  std::string unassigned_label;
  // Set when the filters leave `rows` empty, and null as soon as there is a row to show.
  std::optional<std::string> empty_text;
  // Holds at most kPickerRowLimit entries, so its length is not the number of commands that match.
  std::vector<size_t> rows;  // indices into the command list in use
  std::string row_title;
  // A command without a key cannot appear here, since the key is what the page looks it up by.
  OrderedMap<Where> where;  // by command key, in work order

  static constexpr const char* kShapeName = "AssignPicker";
  // The strings are the names the page reads, in camel case where the member has underscores. A
  // member added above without a row here would reach neither the JSON nor the declared shape.
  static auto Fields() {
    using P = AssignPicker;
    return std::tuple(
        Member("head", &P::head), Member("coverage", &P::coverage),
        Member("coverageTitle", &P::coverage_title),
        Member("placeholder", &P::placeholder), Member("search", &P::search),
        Member("category", &P::category), Member("categories", &P::categories),
        Member("unassignedOnly", &P::unassigned_only),
        Member("unassignedLabel", &P::unassigned_label),
        Member("emptyText", &P::empty_text), Member("rows", &P::rows),
        Member("rowTitle", &P::row_title), Member("where", &P::where));
  }
};

// Three notes that come and go independently. Each is null while it has nothing to say, and its
// key stays in the object because the rows use plain Member.
struct AssignNotes {
  std::optional<std::string> restored;
  std::optional<std::string> shared;
  std::optional<std::string> status;
  static auto Fields() {
    return std::tuple(Member("restored", &AssignNotes::restored),
                      Member("shared", &AssignNotes::shared),
                      Member("status", &AssignNotes::status));
  }
};

// What sits on one control. The tooltip names the control first and then its commands, as in "(1)
// Trigger — Chaff, Trigger".
struct BoundControl {
  std::vector<BindingOnControl> commands;
  std::string tooltip;
  static auto Fields() {
    return std::tuple(Member("commands", &BoundControl::commands),
                      Member("tooltip", &BoundControl::tooltip));
  }
};

struct FolderState {
  std::optional<std::string> suggested;
  std::string title;
  bool has_stored = false;
  static auto Fields() {
    return std::tuple(Member("suggested", &FolderState::suggested),
                      Member("title", &FolderState::title),
                      Member("hasStored", &FolderState::has_stored));
  }
};

struct SaveDialogState {
  std::string title;
  std::string default_path;
  static auto Fields() {
    return std::tuple(Member("title", &SaveDialogState::title),
                      Member("defaultPath", &SaveDialogState::default_path));
  }
};

struct DragState {
  // Index into the command list in use, as in AssignPicker::rows.
  size_t command = 0;
  // Holds just the controls whose kind suits the dragged command: an axis command such as Pitch
  // gets JOY_Y here but not JOY_BTN1.
  std::vector<std::string> droppable;  // control ids
  static auto Fields() {
    return std::tuple(Member("command", &DragState::command),
                      Member("droppable", &DragState::droppable));
  }
};

// The command list in use differs from the seat's only after a profile
// taught keys: those differences, not the list.
struct CommandsInUse {
  // Object keys in JSON are text, so the page has to turn each key back into a number before it
  // indexes the seat's list.
  OrderedMap<Command> changed;  // by index in the seat's list
  // Positions continue where the seat's list ends: with six commands in the seat, the first one
  // here has index 6.
  std::vector<Command> added;   // after the seat's list
  static auto Fields() {
    return std::tuple(Member("changed", &CommandsInUse::changed),
                      Member("added", &CommandsInUse::added));
  }
};

// The `assign` slice. Only `open` (false) while no seat is loaded; every
// other field is present once the view is open.
struct AssignState {
  // Marks a field that is absent while the view is closed. Where T is itself optional the two
  // layers differ: an empty outer one leaves the key out, an empty inner one is written as null.
  // Filling the outer layer is therefore required on an open view even when there is no value to
  // show.
  template <class T>
  using Later = std::optional<T>;

  bool open = false;
  Later<std::string> device_id;
  // With the view closed the key is missing, with it open and no control chosen it is null, and
  // otherwise it is a control id such as "JOY_BTN1".
  Later<std::optional<std::string>> selected;
  Later<AssignMode> mode;
  Later<bool> dirty;
  Later<bool> has_entries;
  Later<std::optional<std::string>> loaded_from;
  Later<AssignNotes> notes;
  Later<std::optional<std::string>> picker_message;
  Later<std::optional<StockDropDown>> stock;
  Later<std::optional<UnconfirmedKeysNote>> unconfirmed;
  Later<TextRuns> copy_hint;
  Later<std::optional<TransferReviewState>> transfer;
  Later<std::optional<AlreadyBoundDialog>> already_bound;
  Later<std::optional<Confirmation>> confirmation;
  Later<std::optional<UnsupportedDevice>> unsupported;
  // Null until the result of loading the pictures arrives for the current device. A result that
  // names another device leaves it null.
  Later<std::optional<std::vector<std::string>>> pictures;
  // Numbers by control id. They depend on which pictures loaded, so the same control can have a
  // different number, or none, when a picture is missing.
  Later<OrderedMap<int>> numbers;
  Later<std::optional<std::string>> legend_heading;
  Later<TextRuns> empty_diagram;
  Later<bool> show_hint;
  Later<OrderedMap<BoundControl>> bound;
  // Text by control id for bindings the work takes away, such as "removed: Chaff" on JOY_BTN2.
  Later<OrderedMap<std::string>> removed;
  // Controls that the work mentions, as added or as removed, but the current layout lacks. They
  // stay in the work and are exported with it.
  Later<std::vector<std::string>> off_map;
  Later<size_t> tuning_badge;
  // Counts controls, not bindings: Chaff and Trigger together on JOY_BTN1 give 1. Controls missing
  // from the layout count too, while one that only has a removed binding does not.
  Later<size_t> bound_count;
  Later<size_t> control_count;
  // True between the first and the second click on Clear all. The label changes with it, from
  // "Clear all" to "Clear all 2? Click again" for two bindings.
  Later<bool> clear_armed;
  Later<std::string> clear_label;
  Later<FolderState> folder;
  Later<std::string> file_name;
  Later<std::optional<SaveDialogState>> save_dialog;
  Later<std::optional<DragState>> drag;
  Later<AssignPicker> picker;
  Later<CommandsInUse> commands_in_use;

  static constexpr const char* kShapeName = "AssignState";
  static auto Fields() {
    using A = AssignState;
    // `open` uses plain Member because the page needs it in both states. Each Later field has to
    // use OmittedWhenEmpty: with Member a closed view would send nulls, which on an open view mean
    // "no value".
    return std::tuple(Member("open", &A::open),
                      OmittedWhenEmpty("deviceId", &A::device_id),
                      OmittedWhenEmpty("selected", &A::selected),
                      OmittedWhenEmpty("mode", &A::mode),
                      OmittedWhenEmpty("dirty", &A::dirty),
                      OmittedWhenEmpty("hasEntries", &A::has_entries),
                      OmittedWhenEmpty("loadedFrom", &A::loaded_from),
                      OmittedWhenEmpty("notes", &A::notes),
                      OmittedWhenEmpty("pickerMessage", &A::picker_message),
                      OmittedWhenEmpty("stock", &A::stock),
                      OmittedWhenEmpty("unconfirmed", &A::unconfirmed),
                      OmittedWhenEmpty("copyHint", &A::copy_hint),
                      OmittedWhenEmpty("transfer", &A::transfer),
                      OmittedWhenEmpty("alreadyBound", &A::already_bound),
                      OmittedWhenEmpty("confirmation", &A::confirmation),
                      OmittedWhenEmpty("unsupported", &A::unsupported),
                      OmittedWhenEmpty("pictures", &A::pictures),
                      OmittedWhenEmpty("numbers", &A::numbers),
                      OmittedWhenEmpty("legendHeading", &A::legend_heading),
                      OmittedWhenEmpty("emptyDiagram", &A::empty_diagram),
                      OmittedWhenEmpty("showHint", &A::show_hint),
                      OmittedWhenEmpty("bound", &A::bound),
                      OmittedWhenEmpty("removed", &A::removed),
                      OmittedWhenEmpty("offMap", &A::off_map),
                      OmittedWhenEmpty("tuningBadge", &A::tuning_badge),
                      OmittedWhenEmpty("boundCount", &A::bound_count),
                      OmittedWhenEmpty("controlCount", &A::control_count),
                      OmittedWhenEmpty("clearArmed", &A::clear_armed),
                      OmittedWhenEmpty("clearLabel", &A::clear_label),
                      OmittedWhenEmpty("folder", &A::folder),
                      OmittedWhenEmpty("fileName", &A::file_name),
                      OmittedWhenEmpty("saveDialog", &A::save_dialog),
                      OmittedWhenEmpty("drag", &A::drag),
                      OmittedWhenEmpty("picker", &A::picker),
                      OmittedWhenEmpty("commandsInUse", &A::commands_in_use));
  }
};

// One device the device panel offers.
struct DeviceOption {
  std::string id;
  std::string name;
  static constexpr const char* kShapeName = "DeviceOption";
  static auto Fields() {
    return std::tuple(Member("id", &DeviceOption::id),
                      Member("name", &DeviceOption::name));
  }
};

// The controls a dragged command of each kind may be dropped on, so that
// the page needs no round trip before a drop is accepted.
struct DropTargets {
  // Ids for commands whose is_axis is true; the list below serves the others. The page picks one
  // by the dragged command's kind.
  std::vector<std::string> axis;
  std::vector<std::string> button;
  static auto Fields() {
    return std::tuple(Member("axis", &DropTargets::axis),
                      Member("button", &DropTargets::button));
  }
};

// The `device` slice: the device panel and the current device.
struct AssignDevice {
  std::vector<DeviceOption> options;
  DeviceLayout layout;
  // Uses plain Member although it is optional, so an empty diagram is a null under its key and not
  // a missing key.
  std::optional<DeviceDiagram> diagram;
  DropTargets accepts;
  static constexpr const char* kShapeName = "AssignDevice";
  static auto Fields() {
    using D = AssignDevice;
    return std::tuple(
        Member("options", &D::options), Member("layout", &D::layout),
        Member("diagram", &D::diagram), Member("accepts", &D::accepts));
  }
};

}  // namespace stickwise
