#include "bridge/assign_commands.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/dispatch.h"
#include "bridge/save_commands.h"
#include "data/settings_records.h"
#include "views/app.h"

namespace stickwise {
namespace {

using S = ArgType;

void AddIntent(CommandTable& table, App& app, std::string name,
               std::vector<ArgSpec> args,
               std::function<Status(AssignView&, const Args&)> intent) {
  table.Add(std::move(name), std::move(args),
            [&app, intent](const Args& args) -> Result<Json> {
              return app.AssignIntent(
                  [&](AssignView& view) { return intent(view, args); });
            });
}

// An optional text argument: absent or null gives nullopt.
Result<std::optional<std::string>> OptionalText(const Args& args,
                                                const char* name) {
  if (!args.Has(name)) return std::optional<std::string>();
  const Json& value = args.Raw(name);
  if (!value.is_string()) {
    return Error(std::string(name) + " must be a string or null");
  }
  return std::optional<std::string>(value.get<std::string>());
}

Result<size_t> CommandIndex(const Args& args) {
  long long index = args.Int("command");
  if (index < 0) return Error("There is no command " + std::to_string(index));
  return static_cast<size_t>(index);
}

std::optional<std::string> TextField(const Json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

void Simple(CommandTable& table, App& app, const char* name,
            void (AssignView::*intent)()) {
  AddIntent(table, app, name, {},
            [intent](AssignView& view, const Args&) -> Status {
              (view.*intent)();
              return Ok();
            });
}

}  // namespace

void RegisterAssignCommands(CommandTable& table, App& app,
                            const SavedGamesLocator& saved_games) {
  AddIntent(table, app, "assign.select_device", {{"deviceId", S::kString}},
            [](AssignView& view, const Args& args) -> Status {
              view.SelectDevice(args.Str("deviceId"));
              return Ok();
            });
  AddIntent(table, app, "assign.select_control", {},
            [](AssignView& view, const Args& args) -> Status {
              auto control = OptionalText(args, "control");
              if (!control) return Error(control.error());
              return view.SelectControl(*control);
            });
  AddIntent(table, app, "assign.set_mode", {{"mode", S::kString}},
            [](AssignView& view, const Args& args) {
              return view.SetMode(args.Str("mode"));
            });
  AddIntent(table, app, "assign.set_search", {{"text", S::kString}},
            [](AssignView& view, const Args& args) -> Status {
              view.SetSearch(args.Str("text"));
              return Ok();
            });
  AddIntent(table, app, "assign.set_category", {},
            [](AssignView& view, const Args& args) -> Status {
              auto category = OptionalText(args, "category");
              if (!category) return Error(category.error());
              view.SetCategory(*category);
              return Ok();
            });
  AddIntent(table, app, "assign.set_unassigned_only", {{"on", S::kBoolean}},
            [](AssignView& view, const Args& args) -> Status {
              view.SetUnassignedOnly(args.Bool("on"));
              return Ok();
            });
  AddIntent(table, app, "assign.drag_start", {{"command", S::kInteger}},
            [](AssignView& view, const Args& args) -> Status {
              auto index = CommandIndex(args);
              if (!index) return Error(index.error());
              return view.StartDrag(*index);
            });
  Simple(table, app, "assign.drag_end", &AssignView::EndDrag);
  AddIntent(table, app, "assign.drop", {{"control", S::kString}},
            [](AssignView& view, const Args& args) {
              return view.Drop(args.Str("control"));
            });
  AddIntent(table, app, "assign.pick_command", {{"command", S::kInteger}},
            [](AssignView& view, const Args& args) -> Status {
              auto index = CommandIndex(args);
              if (!index) return Error(index.error());
              return view.PickCommand(*index);
            });
  Simple(table, app, "assign.confirm_bind", &AssignView::ConfirmBind);
  Simple(table, app, "assign.cancel_bind", &AssignView::CancelBind);
  AddIntent(table, app, "assign.unbind",
            {{"key", S::kString}, {"control", S::kString}},
            [](AssignView& view, const Args& args) -> Status {
              view.Unbind(args.Str("key"), args.Str("control"));
              return Ok();
            });
  Simple(table, app, "assign.clear_all", &AssignView::ClearAll);
  Simple(table, app, "assign.discard_restored", &AssignView::DiscardRestored);
  Simple(table, app, "assign.keep_going", &AssignView::KeepGoing);
  AddIntent(table, app, "assign.pictures_loaded",
            {{"deviceId", S::kString}, {"labels", S::kArray}},
            [](AssignView& view, const Args& args) -> Status {
              std::vector<std::string> labels;
              for (const Json& label : args.Raw("labels")) {
                if (!label.is_string()) return Error("labels must be strings");
                labels.push_back(label.get<std::string>());
              }
              view.PicturesLoaded(args.Str("deviceId"), labels);
              return Ok();
            });
  AddIntent(table, app, "assign.pick_detected", {{"device", S::kObject}},
            [](AssignView& view, const Args& args) -> Status {
              const Json& raw = args.Raw("device");
              DetectedDevice device;
              device.name = TextField(raw, "name").value_or("");
              device.vendor_id = TextField(raw, "vendorId");
              device.product_id = TextField(raw, "productId");
              device.source = TextField(raw, "source").value_or("hid");
              device.layout_id = TextField(raw, "layoutId");
              view.PickDetected(device);
              return Ok();
            });
  Simple(table, app, "assign.close_unsupported", &AssignView::CloseUnsupported);
  AddIntent(table, app, "assign.close_confirmation",
            {{"dontShowAgain", S::kBoolean}},
            [&app](AssignView& view, const Args& args) -> Status {
              if (args.Bool("dontShowAgain"))
                SetExportDialogOff(app.settings());
              view.CloseConfirmation();
              return Ok();
            });

  const CommandTable* commands = &table;
  const SavedGamesLocator* locator = &saved_games;
  table.Add("assign.choose_folder", {},
            [&app, commands](const Args& args) -> Result<Json> {
              auto given = OptionalText(args, "folder");
              if (!given) return Error(given.error());
              Result<std::optional<std::string>> chosen = *given;
              if (!*given) chosen = ChooseFolder(SaveServicesOf(*commands));
              if (!chosen) return Error(chosen.error());
              return app.AssignIntent([&](AssignView& view) -> Status {
                if (*chosen && !(*chosen)->empty()) {
                  StoreSaveFolder(app.settings(), **chosen);
                }
                view.RefreshFolder();
                return Ok();
              });
            });
  AddIntent(table, app, "assign.use_dcs_folder", {},
            [&app](AssignView& view, const Args&) -> Status {
              app.settings().Remove(kSaveDirKey);
              view.RefreshFolder();
              return Ok();
            });
  table.Add("assign.export", {},
            [&app, commands, locator](const Args& args) -> Result<Json> {
              auto path = OptionalText(args, "path");
              if (!path) return Error(path.error());
              std::optional<ExportRequest> request = app.ReadAssign(
                  [](const AssignView& view) { return view.PrepareExport(); });
              if (!request) return Error("There is nothing to export yet");
              request->chosen_path = *path;
              ExportOutcome outcome =
                  ExportProfile(app.settings(), *locator,
                                SaveServicesOf(*commands), *request);
              Result<Json> answer = app.AssignIntent([&](AssignView& view) {
                view.FinishExport(outcome);
                return Ok();
              });
              if (answer) (*answer)["export"] = outcome.ToJson();
              return answer;
            });
}

}  // namespace stickwise
