/*
 * Looks up and edits the bindings in a device's list of DiffEntry records. The edits copy the
 * list, change the copy and return it, so no state is shared between calls. Binding through the
 * dialog goes from BindWithConfirmation to AlreadyBoundFor, which asks ControlsOfCommand where the
 * command already sits, and reaches Bind only when nothing needs confirming or the user has
 * agreed.
 */
#include "controllers/binding_ops.h"

#include <algorithm>

#include "base/text_format.h"

namespace stickwise {
namespace {

// The list that holds an entry's own bindings.
std::vector<Binding>& OwnList(DiffEntry& entry) {
  // A reference into `entry`, so that a push_back on the result changes the entry itself.
  return entry.is_axis ? entry.changed : entry.added;
}

// The pointer leads into `bindings` and holds only as long as that list is neither changed nor
// destroyed. Null means that the control is not there.
const Binding* FindIn(const std::vector<Binding>& bindings,
                      std::string_view control_id) {
  for (const Binding& binding : bindings) {
    if (binding.key == control_id) return &binding;
  }
  return nullptr;
}

// The first binding of `control_id` in `added`, then `changed`.
const Binding* FindBinding(const DiffEntry& entry,
                           std::string_view control_id) {
  const Binding* found = FindIn(entry.added, control_id);
  return found ? found : FindIn(entry.changed, control_id);
}

// `removed` counts too: an entry that only takes a control away still says something, and Unbind
// must not drop it.
bool IsEmpty(const DiffEntry& entry) {
  return entry.added.empty() && entry.changed.empty() && entry.removed.empty();
}

// Raw text counts by its presence alone; it is not parsed, so text that spells out the default
// values is still tuned.
bool IsTuned(const Binding& binding) {
  return binding.filter.has_value() || binding.filter_raw.has_value();
}

// A linear search instead of a set, because callers rely on the order in which values were first
// met.
void AppendOnce(std::vector<std::string>* list, const std::string& value) {
  if (std::find(list->begin(), list->end(), value) == list->end()) {
    list->push_back(value);
  }
}

}  // namespace

bool IsBound(const std::vector<DiffEntry>& entries,
             std::string_view command_key, std::string_view control_id) {
  for (const DiffEntry& entry : entries) {
    // An entry with the right key but without the control does not end the search, since a later
    // entry may repeat the key.
    if (entry.key == command_key && FindBinding(entry, control_id)) {
      return true;
    }
  }
  return false;
}

std::vector<DiffEntry> Bind(const std::vector<DiffEntry>& entries,
                            const Command& command,
                            std::string_view control_id) {
  // The key is tested first because the IsBound call dereferences it.
  if (!command.key || control_id.empty() ||
      IsBound(entries, *command.key, control_id)) {
    return entries;
  }
  std::vector<DiffEntry> out = entries;
  Binding binding;
  binding.key = std::string(control_id);
  for (DiffEntry& entry : out) {
    if (entry.key == *command.key) {
      // The entry's own axis flag picks the list here, not the command's. Returning at once keeps
      // a repeated key from receiving a second binding, and `binding` has been moved from by then.
      OwnList(entry).push_back(std::move(binding));
      return out;
    }
  }
  DiffEntry entry;
  entry.key = *command.key;
  entry.name = command.name;
  entry.is_axis = command.is_axis;
  // OwnList reads `is_axis`, so the flag must be set before this line; otherwise an axis binding
  // would land in `added`.
  OwnList(entry).push_back(std::move(binding));
  out.push_back(std::move(entry));
  return out;
}

std::vector<DiffEntry> Unbind(const std::vector<DiffEntry>& entries,
                              std::string_view command_key,
                              std::string_view control_id) {
  std::vector<DiffEntry> out;
  out.reserve(entries.size());
  auto is_control = [&](const Binding& b) { return b.key == control_id; };
  for (const DiffEntry& entry : entries) {
    DiffEntry copy = entry;
    if (copy.key == command_key) {
      // Erases each match, so a control listed twice is gone after one call.
      std::erase_if(copy.added, is_control);
      std::erase_if(copy.changed, is_control);
    }
    // The test covers entries with other keys as well, so an entry that was already empty on input
    // disappears here too.
    if (!IsEmpty(copy)) out.push_back(std::move(copy));
  }
  return out;
}

std::vector<BindingOnControl> BindingsOnControl(
    const std::vector<DiffEntry>& entries, std::string_view control_id) {
  std::vector<BindingOnControl> out;
  for (const DiffEntry& entry : entries) {
    if (const Binding* binding = FindBinding(entry, control_id)) {
      out.push_back({entry.key, entry.name, entry.is_axis, binding->reformers,
                     IsTuned(*binding)});
    }
  }
  return out;
}

AxisFilter FilterOfBinding(const std::vector<DiffEntry>& entries,
                           std::string_view command_key,
                           std::string_view control_id) {
  for (const DiffEntry& entry : entries) {
    if (entry.key != command_key) continue;
    if (const Binding* binding = FindBinding(entry, control_id)) {
      // A filter set in the program wins over the text read from the profile.
      if (binding->filter) return *binding->filter;
      return ReadAxisFilter(binding->filter_raw);
    }
  }
  return AxisFilter{};
}

std::vector<DiffEntry> SetFilter(const std::vector<DiffEntry>& entries,
                                 std::string_view command_key,
                                 std::string_view control_id,
                                 const AxisFilter& filter) {
  std::vector<DiffEntry> out = entries;
  // Stays empty for a default filter, so the assignment below clears the binding's filter instead
  // of storing default values.
  std::optional<AxisFilter> value;
  if (!IsDefaultFilter(filter)) value = filter;
  for (DiffEntry& entry : out) {
    if (entry.key != command_key) continue;
    for (std::vector<Binding>* list : {&entry.added, &entry.changed}) {
      for (Binding& binding : *list) {
        if (binding.key != control_id) continue;
        // The raw text has to go even when the filter is being cleared: FilterOfBinding falls back
        // to it, and the old values would come back.
        binding.filter_raw.reset();
        binding.filter = value;
      }
    }
  }
  return out;
}

std::vector<std::string> RemovedOnControl(const std::vector<DiffEntry>& entries,
                                          std::string_view control_id) {
  std::vector<std::string> names;
  for (const DiffEntry& entry : entries) {
    // Two entries with the same name give that name twice; only repeats within one entry are
    // merged.
    if (FindIn(entry.removed, control_id)) names.push_back(entry.name);
  }
  return names;
}

std::vector<std::string> ControlsOfCommand(
    const std::vector<DiffEntry>& entries, std::string_view command_key) {
  std::vector<std::string> controls;
  for (const DiffEntry& entry : entries) {
    if (entry.key != command_key) continue;
    for (const Binding& binding : entry.added)
      AppendOnce(&controls, binding.key);
    for (const Binding& binding : entry.changed) {
      AppendOnce(&controls, binding.key);
    }
  }
  return controls;
}

SharedControls ControlsWithSeveralCommands(
    const std::vector<DiffEntry>& entries) {
  SharedControls all;
  for (const DiffEntry& entry : entries) {
    // An entry that names a control twice (in `added` and `changed`, as a
    // hand-edited profile may) is still one command on it.
    std::vector<std::string> controls;
    for (const Binding& binding : entry.added)
      AppendOnce(&controls, binding.key);
    for (const Binding& binding : entry.changed) {
      AppendOnce(&controls, binding.key);
    }
    for (const std::string& control : controls) {
      // Searching the list keeps controls in first-met order, which a map sorted by id would lose.
      auto it = std::find_if(all.begin(), all.end(),
                             [&](const auto& c) { return c.first == control; });
      if (it == all.end()) {
        all.push_back({control, {entry.name}});
      } else {
        it->second.push_back(entry.name);
      }
    }
  }
  // Single-command controls can only be dropped at the end, when all entries are counted. With A
  // on JOY_BTN1 and B on JOY_BTN1 and JOY_BTN2, the list is JOY_BTN1 {A, B} and JOY_BTN2 {B}, and
  // only JOY_BTN1 stays.
  std::erase_if(all, [](const auto& c) { return c.second.size() < 2; });
  return all;
}

std::optional<AlreadyBoundDialog> AlreadyBoundFor(
    const std::vector<DiffEntry>& entries, const Command& command,
    std::string_view control_id, const DeviceLayout& layout) {
  if (!command.key) return std::nullopt;
  std::vector<std::string> already = ControlsOfCommand(entries, *command.key);
  // The target itself is no reason to ask: a command found only on JOY_BTN1 and bound to JOY_BTN1
  // again leaves an empty list and no dialog.
  std::erase(already, control_id);
  if (already.empty()) return std::nullopt;

  std::vector<std::string> labels;
  for (const std::string& id : already) {
    labels.push_back(ControlLabel(layout, id));
  }
  // Must be worked out before `already` is moved into the dialog below. One other control plus the
  // target makes two, hence "both controls" and "Bind to both"; two others make three, hence "all
  // of them" and "Bind anyway".
  bool several = already.size() > 1;
  AlreadyBoundDialog dialog;
  dialog.command_key = *command.key;
  dialog.command_name = command.name;
  dialog.target = std::string(control_id);
  dialog.already = std::move(already);
  dialog.title = "Already bound";
  dialog.lead = {
      {command.name, TextStyle::kBold},
      {" is already on ", TextStyle::kPlain},
      {Joined(labels, ", "), TextStyle::kBold},
      {". Binding it to ", TextStyle::kPlain},
      {ControlLabel(layout, control_id), TextStyle::kBold},
      {std::string(" as well means ") +
           (several ? "all of them" : "both controls") + " fire it.",
       TextStyle::kPlain},
  };
  dialog.note = {
      {"DCS allows this. If you meant to MOVE the command, cancel and unbind "
       "the old control first \u2014 the ",
       TextStyle::kPlain},
      {"\u00d7", TextStyle::kBold},
      {" beside it in the list.", TextStyle::kPlain},
  };
  dialog.cancel_label = "Cancel";
  dialog.confirm_label = several ? "Bind anyway" : "Bind to both";
  return dialog;
}

BindAttempt BindWithConfirmation(const std::vector<DiffEntry>& entries,
                                 const Command& command,
                                 std::string_view control_id,
                                 const DeviceLayout& layout, bool confirmed) {
  if (!confirmed) {
    if (auto dialog = AlreadyBoundFor(entries, command, control_id, layout)) {
      // Hands back the list untouched with the dialog; the bind happens on a second call with
      // `confirmed` set.
      return {entries, std::move(dialog)};
    }
  }
  return {Bind(entries, command, control_id), std::nullopt};
}

Json ToJson(const SharedControls& shared) {
  // Starting from an array makes an empty list print as [] and not as null.
  Json json = Json::array();
  for (const auto& [control, commands] : shared) {
    Json item = Json::object();
    item["control"] = control;
    item["commands"] = commands;
    json.push_back(std::move(item));
  }
  return json;
}

}  // namespace stickwise
