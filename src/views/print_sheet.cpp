/*
 * Turns a layout, its bindings and the labels of the loaded pictures into a finished sheet.
 * BuildPrintSheet first collects numbers and commands by control id, then walks the layout's
 * controls once for each view and once more for the table. A control has a number exactly when a
 * loaded view shows it, so a bound control appears in the sections or in the table, not in both.
 */
#include "views/print_sheet.h"

#include <algorithm>
#include <map>
#include <utility>

#include "controllers/binding_ops.h"

namespace stickwise {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<SheetCommand> CommandsOn(const std::vector<DiffEntry>& entries,
                                     const std::string& control) {
  std::vector<SheetCommand> commands;
  for (const BindingOnControl& on : BindingsOnControl(entries, control)) {
    SheetCommand command;
    for (const std::string& reformer : on.reformers) {
      // The last reformer gets a separator too, so the command's name can follow directly.
      command.reformers += reformer + " + ";
    }
    command.name = on.command_name;
    command.tuned = on.tuned;
    commands.push_back(std::move(command));
  }
  return commands;
}

SheetRow RowOf(std::optional<int> number, const DeviceControl& control,
               std::vector<SheetCommand> commands) {
  // Read before the move in the next statement, after which `commands` no longer tells.
  const bool free = commands.empty();
  return SheetRow{number, control.id, control.label, std::move(commands), free};
}

}  // namespace

// The pointers lead into the diagram that DiagramById returns and are not copies. The order of
// `loaded` and repeated labels in it have no effect.
std::vector<const DiagramView*> LoadedViews(
    const DeviceLayout& layout, const std::vector<std::string>& loaded) {
  std::vector<const DiagramView*> views;
  if (const DeviceDiagram* diagram = DiagramById(layout.id)) {
    for (const DiagramView& view : diagram->views) {
      if (Contains(loaded, view.label)) views.push_back(&view);
    }
  }
  return views;
}

std::vector<std::pair<std::string, int>> ControlNumbers(
    const DeviceLayout& layout, const std::vector<std::string>& loaded) {
  const std::vector<const DiagramView*> views = LoadedViews(layout, loaded);
  std::vector<std::pair<std::string, int>> numbers;
  for (const DeviceControl& control : layout.controls) {
    const bool placed =
        std::any_of(views.begin(), views.end(), [&](const DiagramView* view) {
          return view->hotspots.count(control.id) > 0;
        });
    if (placed) {
      // The size before the insertion plus one: if only the first and third controls have dots,
      // they get 1 and 2. A control on two views is still numbered once, and numbers can shift as
      // more pictures load.
      numbers.emplace_back(control.id, static_cast<int>(numbers.size()) + 1);
    }
  }
  return numbers;
}

PrintSheet BuildPrintSheet(const PrintSheetInput& input) {
  const DeviceLayout& layout = *input.layout;
  const std::vector<DiffEntry>& entries = *input.entries;
  // Pictures still loading and no pictures loaded give the same sheet.
  const std::vector<std::string> loaded =
      input.pictures.value_or(std::vector<std::string>{});

  std::map<std::string, int, std::less<>> number_of;
  for (const auto& [control, number] : ControlNumbers(layout, loaded)) {
    number_of[control] = number;
  }
  std::map<std::string, std::vector<SheetCommand>, std::less<>> commands_of;
  for (const DeviceControl& control : layout.controls) {
    std::vector<SheetCommand> on = CommandsOn(entries, control.id);
    // Free controls are left out, so the size of the map is the number of bound controls.
    if (!on.empty()) commands_of[control.id] = std::move(on);
  }

  PrintSheet sheet;
  sheet.title = input.aircraft;
  if (input.seat) sheet.title += " \u2014 " + *input.seat;
  // Counts controls, not commands: two commands on one button give "1 control bound", and none at
  // all gives "0 controls bound".
  const size_t bound = commands_of.size();
  sheet.subtitle = layout.name + " \u00B7 " + std::to_string(bound) +
                   (bound == 1 ? " control bound" : " controls bound") +
                   " \u00B7 " + input.date;
  sheet.nothing_bound = bound == 0;

  const std::vector<const DiagramView*> views = LoadedViews(layout, loaded);
  for (const DiagramView* view : views) {
    SheetSection section;
    section.label = view->label;
    section.image_url = view->image_url;
    // Layout order is number order.
    for (const DeviceControl& control : layout.controls) {
      auto spot = view->hotspots.find(control.id);
      auto number = number_of.find(control.id);
      // A control shown only on another view has a number but no spot here, and is skipped.
      if (spot == view->hotspots.end() || number == number_of.end()) continue;
      auto on = commands_of.find(control.id);
      const bool is_bound = on != commands_of.end();
      section.dots.push_back(SheetDot{control.id, number->second,
                                      spot->second.x, spot->second.y,
                                      is_bound});
      // Free controls keep their row, so every dot has an entry in the key. The commands are
      // copied, not moved, because another view or section may list the same control again.
      section.key.push_back(
          RowOf(number->second, control,
                is_bound ? on->second : std::vector<SheetCommand>{}));
    }
    sheet.sections.push_back(std::move(section));
  }

  SheetTable table;
  table.heading = views.empty() ? "All bindings" : "Not on the diagram";
  for (const DeviceControl& control : layout.controls) {
    auto on = commands_of.find(control.id);
    // Without loaded views no control has a number, so every bound one lands here, under "All
    // bindings".
    if (on == commands_of.end() || number_of.count(control.id) > 0) continue;
    table.rows.push_back(RowOf(std::nullopt, control, on->second));
  }
  // With no rows the table stays null, and no heading is left standing over nothing.
  if (!table.rows.empty()) sheet.table = std::move(table);
  return sheet;
}

}  // namespace stickwise
