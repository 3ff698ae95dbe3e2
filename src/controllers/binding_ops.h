// Operations on the bindings of one device: its list of DiffEntry records,
// one per command, as the assign view edits it and a profile stores it.
//
// A command's own bindings sit in `changed` when it is an axis command and
// in `added` otherwise; `removed` lists only come from loaded profiles and
// are kept as they are. Every operation returns a new list and never changes
// its input. Thread-safe.
//
// Lists read from profiles may hold the same command key more than once.
// Queries and removals look at every entry with the key; Bind adds to the
// first one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/shape.h"
#include "base/text_run.h"
#include "controllers/device_catalogue.h"
#include "data/command.h"
#include "data/profile_format.h"

namespace stickwise {

// Whether an entry with `command_key` has `control_id` in `added` or
// `changed`.
bool IsBound(const std::vector<DiffEntry>& entries,
             std::string_view command_key, std::string_view control_id);

// `entries` with `command` bound to `control_id`: a binding with the control
// as key, no reformers and no filter, appended to the first entry with the
// command's key (to `changed` when that entry is an axis entry, else to
// `added`), or to a new entry at the end holding the command's key, name and
// axis flag. Unchanged when the command has no key, the control id is
// empty, or the command is already bound to the control.
std::vector<DiffEntry> Bind(const std::vector<DiffEntry>& entries,
                            const Command& command,
                            std::string_view control_id);

// `entries` with `control_id` removed from `added` and `changed` of every
// entry with `command_key`; then every entry whose three lists are all empty
// is dropped (an entry that still lists a removed control stays).
std::vector<DiffEntry> Unbind(const std::vector<DiffEntry>& entries,
                              std::string_view command_key,
                              std::string_view control_id);

// One command bound to a control.
struct BindingOnControl {
  std::string command_key;
  std::string command_name;
  bool is_axis = false;
  std::vector<std::string> reformers;  // modifiers held with the control
  bool tuned = false;  // the binding carries a filter, set or read as text

  bool operator==(const BindingOnControl&) const = default;

  static constexpr const char* kShapeName = "BoundCommand";
  static auto Fields() {
    return std::tuple(Member("key", &BindingOnControl::command_key),
                      Member("name", &BindingOnControl::command_name),
                      Member("isAxis", &BindingOnControl::is_axis),
                      Member("reformers", &BindingOnControl::reformers),
                      Member("tuned", &BindingOnControl::tuned));
  }
};

// Every entry that has `control_id` in `added` or `changed`, in list order,
// once per entry (with the first such binding, `added` before `changed`).
std::vector<BindingOnControl> BindingsOnControl(
    const std::vector<DiffEntry>& entries, std::string_view control_id);

// The axis filter of the binding of `control_id` on `command_key` (the
// first in `added`, then `changed`): its set filter, else its raw filter
// text read (null reads as the defaults); the default filter when there is
// no such binding.
AxisFilter FilterOfBinding(const std::vector<DiffEntry>& entries,
                           std::string_view command_key,
                           std::string_view control_id);

// `entries` with every binding of `control_id` in `added` and `changed` of
// the entries with `command_key` given `filter`: its raw filter text is
// dropped, and the filter is set, or removed when `filter` is the default,
// so a binding reset to the default exports no filter at all.
std::vector<DiffEntry> SetFilter(const std::vector<DiffEntry>& entries,
                                 std::string_view command_key,
                                 std::string_view control_id,
                                 const AxisFilter& filter);

// Names of the commands whose `removed` list names `control_id`, in list
// order, once per entry.
std::vector<std::string> RemovedOnControl(const std::vector<DiffEntry>& entries,
                                          std::string_view control_id);

// The control ids in `added`, then `changed`, of the entries with
// `command_key`, in order, each once; empty when no entry has the key.
std::vector<std::string> ControlsOfCommand(
    const std::vector<DiffEntry>& entries, std::string_view command_key);

// Controls that carry two or more commands, in the order the controls are
// first met, each with the names of its commands (entries in list order,
// `added` then `changed`; an entry counts once per control).
using SharedControls =
    std::vector<std::pair<std::string, std::vector<std::string>>>;
SharedControls ControlsWithSeveralCommands(
    const std::vector<DiffEntry>& entries);

// The "Already bound" dialog, shown before a command that sits on other
// controls is bound to one more. Cancel (focused when it opens, and also a
// click outside the dialog) does nothing; the confirming button binds
// anyway.
struct AlreadyBoundDialog {
  std::string command_key;
  std::string command_name;
  std::string target;                // the control to bind to
  std::vector<std::string> already;  // control ids the command is on now
  std::string title;                 // "Already bound"
  std::vector<TextRun> lead;         // "<command> is already on …"
  std::vector<TextRun> note;         // "DCS allows this. …"
  std::string cancel_label;          // "Cancel"
  std::string confirm_label;         // "Bind to both" or "Bind anyway"

  bool operator==(const AlreadyBoundDialog&) const = default;

  static constexpr const char* kShapeName = "AlreadyBound";
  static auto Fields() {
    using D = AlreadyBoundDialog;
    return std::tuple(
        Member("commandKey", &D::command_key),
        Member("commandName", &D::command_name), Member("target", &D::target),
        Member("already", &D::already), Member("title", &D::title),
        Member("lead", &D::lead), Member("note", &D::note),
        Member("cancelLabel", &D::cancel_label),
        Member("confirmLabel", &D::confirm_label));
  }
};

// The dialog to show before binding `command` to `control_id`, or nullopt
// when the bind needs no confirmation (the command has no key, or is on no
// control other than the target). Controls are named by their label in
// `layout`, or by their id when the layout lacks them.
std::optional<AlreadyBoundDialog> AlreadyBoundFor(
    const std::vector<DiffEntry>& entries, const Command& command,
    std::string_view control_id, const DeviceLayout& layout);

// The result of one bind gesture: either the new list, or the unchanged list
// and the dialog that must be confirmed first.
struct BindAttempt {
  std::vector<DiffEntry> entries;
  std::optional<AlreadyBoundDialog> confirm;
};

// Binds `command` to `control_id`, asking first (see AlreadyBoundFor)
// unless `confirmed` is set.
BindAttempt BindWithConfirmation(const std::vector<DiffEntry>& entries,
                                 const Command& command,
                                 std::string_view control_id,
                                 const DeviceLayout& layout, bool confirmed);

// JSON for the page, fields in this order:
//   BindingOnControl    {key, name, isAxis, reformers, tuned}
//   SharedControls      [{control, commands}]
//   TextRun             {text, bold}
//   AlreadyBoundDialog  {commandKey, commandName, target, already, title,
//                        lead, note, cancelLabel, confirmLabel}
Json ToJson(const SharedControls& shared);

}  // namespace stickwise
