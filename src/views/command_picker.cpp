/*
 * Works out what the command picker displays from the command list, the profile's entries and the
 * device layout. State first counts over the whole list, then settles which category still
 * applies, filters the rows, and last notes which controls the used keys already sit on. Rows and
 * the dragged command are indexes into the list passed in, so they mean something only together
 * with that same list. Neither State nor Drag changes the picker, and of the input's pointers only
 * selected may be null.
 */
#include "views/command_picker.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/text_format.h"
#include "controllers/binding_ops.h"
#include "matching/transfer.h"

namespace stickwise {
namespace {

constexpr char kDot[] = " \u00B7 ";

// Collects the keys that count as assigned. An entry with no added and no changed bindings is
// passed over, so its command still counts as unassigned.
std::set<std::string> BoundKeys(const std::vector<DiffEntry>& entries) {
  std::set<std::string> keys;
  for (const DiffEntry& entry : entries) {
    if (!entry.added.empty() || !entry.changed.empty()) keys.insert(entry.key);
  }
  return keys;
}

}  // namespace

// Equal counts take the "all" form, even 0 of 0. With 4, 5 and 0 the line is "4 of 5 commands
// bindable"; the learned part is added only above zero.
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

// bindable must not exceed total, since the difference is unsigned and would wrap. State keeps to
// this by counting both from one list.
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

// The index is checked against the list given now, which may be shorter than the one the drag
// began on; a stale index counts as no drag. Axis commands may land only on axis controls, and
// others only on the rest.
std::optional<DragState> CommandPicker::Drag(
    const std::vector<Command>& commands, const DeviceLayout& layout) const {
  if (!dragged_ || *dragged_ >= commands.size()) return std::nullopt;
  const bool axis = commands[*dragged_].is_axis;
  DragState drag;
  drag.command = *dragged_;
  for (const DeviceControl& control : layout.controls) {
    if (control.is_axis() == axis) drag.droppable.push_back(control.id);
  }
  return drag;
}

AssignPicker CommandPicker::State(const PickerInput& input) const {
  const std::vector<Command>& in_use = *input.commands;
  const std::vector<DiffEntry>& entries = *input.entries;
  const DeviceLayout& layout = *input.layout;
  const DeviceControl* selected = input.selected;
  const std::set<std::string> bound_keys = BoundKeys(entries);

  AssignPicker picker;
  if (selected) {
    picker.head = {"Assigning to " + selected->label,
                   std::string(selected->is_axis() ? "axis commands only"
                                                   : "button commands only") +
                       " \u2014 click one, or drag it anywhere"};
  } else {
    picker.head = {"Drag a command onto a control",
                   "or click a control first to assign by clicking"};
  }

  // These counts are taken before any filter, so the labels stay the same while the user types or
  // selects a control. A command counts once under each of its categories, so the category numbers
  // can add up to more than bindable.
  size_t bindable = 0;
  size_t unassigned = 0;
  std::map<std::string, size_t> per_category;
  for (const Command& command : in_use) {
    if (!command.key) continue;
    ++bindable;
    if (bound_keys.count(*command.key) == 0) ++unassigned;
    for (const std::string& category : command.categories) {
      ++per_category[category];
    }
  }
  int learned = 0;
  if (input.learned) {
    for (const Command& command : in_use) {
      if (command.key_source == KeySource::kUser) ++learned;
    }
  }
  picker.coverage = CoverageLine(bindable, in_use.size(), learned);
  picker.coverage_title = CoverageTitle(bindable, in_use.size());
  picker.placeholder = "Search " + input.aircraft_name + " commands\u2026";
  picker.search = search_;

  // The category list in use, each with a bindable command.
  std::vector<std::string> categories = *input.categories;
  for (const Command& command : in_use) {
    if (std::find(command.categories.begin(), command.categories.end(),
                  kFromYourProfileCategory) != command.categories.end()) {
      categories.push_back(kFromYourProfileCategory);
      break;
    }
  }
  picker.categories.push_back(
      {std::nullopt,
       "All categories (" + GroupDigits(static_cast<int64_t>(bindable)) + ")"});
  // The chosen category applies only if it is among those offered; otherwise all commands show.
  // category_ itself is kept, so the choice takes effect again once the category is back.
  std::optional<std::string> category;
  for (const std::string& name : categories) {
    auto count = per_category.find(name);
    if (count == per_category.end()) continue;
    picker.categories.push_back(
        {name,
         name + " (" + GroupDigits(static_cast<int64_t>(count->second)) + ")"});
    if (category_ && *category_ == name) category = name;
  }
  picker.category = category;
  picker.unassigned_only = unassigned_only_;
  picker.unassigned_label =
      "Unassigned only (" + GroupDigits(static_cast<int64_t>(unassigned)) + ")";

  const std::string needle = AsciiLowered(Trimmed(search_));
  // The limit counts matching rows, not commands looked at, so a match far down a long list is
  // still found.
  for (size_t i = 0; i < in_use.size() && picker.rows.size() < kPickerRowLimit;
       ++i) {
    const Command& command = in_use[i];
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
    picker.rows.push_back(i);
  }
  if (picker.rows.empty()) {
    picker.empty_text = "No command with a verified key matches.";
  }
  picker.row_title = selected ? "Assign to " + selected->label
                              : std::string("Drag onto a control");

  std::set<std::string> listed;
  for (const DiffEntry& entry : entries) {
    if (entry.added.empty() && entry.changed.empty()) continue;
    // ControlsOfCommand is given all entries and gathers the controls for the key, so a second
    // entry with the same key would only repeat the line.
    if (!listed.insert(entry.key).second) continue;
    std::vector<std::string> labels;
    for (const std::string& control : ControlsOfCommand(entries, entry.key)) {
      labels.push_back(ControlLabel(layout, control));
    }
    std::string text = Joined(labels, ", ");
    picker.where.emplace_back(entry.key,
                              AssignPicker::Where{text, "Already on " + text});
  }
  return picker;
}

}  // namespace stickwise
