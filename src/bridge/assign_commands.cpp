#include "bridge/assign_commands.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/folder_browser.h"
#include "base/platform.h"
#include "bridge/app_commands.h"
#include "bridge/controller_commands.h"
#include "bridge/dispatch.h"
#include "bridge/intents.h"
#include "bridge/save_commands.h"
#include "controllers/input_monitor.h"
#include "data/settings_records.h"
#include "views/app.h"

namespace stickwise {
namespace {

using S = Schema;

Schema ControlKindSchema() {
  return S::Named("ControlKind", S::Enum({"button", "hat", "toggle", "axis"}));
}

Schema DeviceLayoutSchema() {
  return S::Named(
      "DeviceLayout",
      S::Object(
          {{"id", S::String()},
           {"name", S::String()},
           {"guidHint", S::String()},
           {"controls",
            S::Array(S::Named("DeviceControl",
                              S::Object({{"id", S::String()},
                                         {"label", S::String()},
                                         {"group", S::String()},
                                         {"kind", ControlKindSchema()}})))}}));
}

Schema DeviceDiagramSchema() {
  Schema spot = S::Object({{"x", S::Number()}, {"y", S::Number()}});
  return S::Named(
      "DeviceDiagram",
      S::Object({{"deviceId", S::String()},
                 {"views", S::Array(S::Named(
                               "DiagramView",
                               S::Object({{"label", S::String()},
                                          {"imageUrl", S::String()},
                                          {"hotspots", S::Map(spot)}})))}}));
}

// A file the page read for the user: its name, and its text unless it was
// too large to send.
const std::vector<ArgSpec>& ChosenFileArgs() {
  static const std::vector<ArgSpec> args = {
      {"fileName", S::String()}, OptionalArg("text", S::String().OrNull())};
  return args;
}

void AddIntent(CommandTable& table, App& app, std::string name,
               std::vector<ArgSpec> args,
               std::function<Status(AssignView&, const Args&)> intent) {
  AddViewIntent<AssignView>(table, app, std::move(name), std::move(args),
                            std::move(intent));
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

Schema AssignStateSchema() { return SchemaOf<AssignState>(); }

Schema TuningStateSchema() { return SchemaOf<TuningState>(); }

void RegisterAxisMarkerCommand(CommandTable& table, App& app,
                               const InputMonitor& monitor) {
  table.Add(
      "assign.axis_marker", {{"key", S::String()}, {"control", S::String()}},
      S::Named("AxisMarker",
               S::Object({{"key", S::String()},
                          {"control", S::String()},
                          {"value", S::Number().OrNull()},
                          {"marker",
                           S::Object({{"x", S::Number()}, {"y", S::Number()}})
                               .OrNull()}})),
      [&app, &monitor](const Args& args) -> Result<Json> {
        const std::string& key = args.Str("key");
        const std::string& control = args.Str("control");
        auto [device_id, filter] = app.ReadAssign([&](const AssignView& view) {
          return std::make_pair(view.device().id,
                                view.TuningFilter(key, control));
        });
        if (!filter) {
          return Error("No axis binding of " + key + " on " + control +
                       " to tune");
        }
        std::optional<double> value = monitor.AxisValue(device_id, control);
        Json marker = nullptr;
        if (value) {
          GraphPoint at = MarkerPosition(*filter, *value);
          marker = Json{{"x", at.x}, {"y", at.y}};
        }
        return Json{{"key", key},
                    {"control", control},
                    {"value", value ? Json(*value) : Json(nullptr)},
                    {"marker", std::move(marker)}};
      });
}

Schema AssignDeviceSchema() {
  return S::Named(
      "AssignDevice",
      S::Object(
          {{"options", S::Array(S::Named("DeviceOption",
                                         S::Object({{"id", S::String()},
                                                    {"name", S::String()}})))},
           {"layout", DeviceLayoutSchema()},
           {"diagram", DeviceDiagramSchema().OrNull()},
           {"accepts", S::Object({{"axis", S::Array(S::String())},
                                  {"button", S::Array(S::String())}})}}));
}

Schema PrintSheetSchema() { return SchemaOf<PrintSheet>(); }

void RegisterAssignCommands(CommandTable& table, App& app,
                            const SavedGamesLocator& saved_games) {
  AddIntent(table, app, "assign.select_device", {{"deviceId", S::String()}},
            [](AssignView& view, const Args& args) -> Status {
              view.SelectDevice(args.Str("deviceId"));
              return Ok();
            });
  AddIntent(table, app, "assign.select_control",
            {OptionalArg("control", S::String().OrNull())},
            [](AssignView& view, const Args& args) {
              return view.SelectControl(args.OptStr("control"));
            });
  AddIntent(table, app, "assign.set_mode", {{"mode", S::String()}},
            [](AssignView& view, const Args& args) {
              return view.SetMode(args.Str("mode"));
            });
  AddIntent(table, app, "assign.set_search", {{"text", S::String()}},
            [](AssignView& view, const Args& args) -> Status {
              view.SetSearch(args.Str("text"));
              return Ok();
            });
  AddIntent(table, app, "assign.set_category",
            {OptionalArg("category", S::String().OrNull())},
            [](AssignView& view, const Args& args) -> Status {
              view.SetCategory(args.OptStr("category"));
              return Ok();
            });
  AddIntent(table, app, "assign.set_unassigned_only", {{"on", S::Boolean()}},
            [](AssignView& view, const Args& args) -> Status {
              view.SetUnassignedOnly(args.Bool("on"));
              return Ok();
            });
  AddIntent(table, app, "assign.drag_start", {{"command", S::Integer()}},
            [](AssignView& view, const Args& args) -> Status {
              auto index = CommandIndex(args);
              if (!index) return Error(index.error());
              return view.StartDrag(*index);
            });
  Simple(table, app, "assign.drag_end", &AssignView::EndDrag);
  AddIntent(table, app, "assign.drop",
            {{"command", S::Integer()}, {"control", S::String()}},
            [](AssignView& view, const Args& args) -> Status {
              auto index = CommandIndex(args);
              if (!index) return Error(index.error());
              return view.Drop(*index, args.Str("control"));
            });
  AddIntent(table, app, "assign.pick_command", {{"command", S::Integer()}},
            [](AssignView& view, const Args& args) -> Status {
              auto index = CommandIndex(args);
              if (!index) return Error(index.error());
              return view.PickCommand(*index);
            });
  Simple(table, app, "assign.confirm_bind", &AssignView::ConfirmBind);
  Simple(table, app, "assign.cancel_bind", &AssignView::CancelBind);
  AddIntent(table, app, "assign.unbind",
            {{"key", S::String()}, {"control", S::String()}},
            [](AssignView& view, const Args& args) -> Status {
              view.Unbind(args.Str("key"), args.Str("control"));
              return Ok();
            });
  AddIntent(table, app, "assign.tune",
            {{"key", S::String()},
             {"control", S::String()},
             {"field", S::String()},
             {"value", S::Any()},
             OptionalArg("index", S::Integer())},
            [](AssignView& view, const Args& args) -> Status {
              TuningChange change;
              change.field = args.Str("field");
              change.value = args.Raw("value");
              if (args.Has("index")) {
                long long index = args.Int("index");
                if (index < 0) {
                  return Error("The user curve has no point " +
                               std::to_string(index));
                }
                change.index = static_cast<size_t>(index);
              }
              return view.Tune(args.Str("key"), args.Str("control"), change);
            });
  AddIntent(table, app, "assign.reset_tuning",
            {{"key", S::String()}, {"control", S::String()}},
            [](AssignView& view, const Args& args) {
              return view.ResetTuning(args.Str("key"), args.Str("control"));
            });
  AddIntent(table, app, "assign.load_profile", ChosenFileArgs(),
            [](AssignView& view, const Args& args) -> Status {
              view.LoadProfile(args.Str("fileName"), args.OptStr("text"));
              return Ok();
            });
  AddIntent(
      table, app, "assign.start_from", {{"index", S::Integer()}},
      [](AssignView& view, const Args& args) -> Status {
        long long index = args.Int("index");
        if (index < 0) {
          return Error("There is no stock layout " + std::to_string(index));
        }
        return view.StartFromStock(static_cast<size_t>(index));
      });
  AddIntent(table, app, "assign.copy_from", ChosenFileArgs(),
            [](AssignView& view, const Args& args) -> Status {
              view.CopyFrom(args.Str("fileName"), args.OptStr("text"));
              return Ok();
            });
  AddIntent(
      table, app, "assign.transfer_choose",
      {{"proposal", S::Integer()},
       OptionalArg("option", S::Integer().OrNull())},
      [](AssignView& view, const Args& args) -> Status {
        long long proposal = args.Int("proposal");
        std::optional<size_t> option;
        if (std::optional<long long> o = args.OptInt("option")) {
          if (*o < 0) return Error("No choice " + std::to_string(*o));
          option = static_cast<size_t>(*o);
        }
        if (proposal < 0) {
          return Error("The transfer has no row " + std::to_string(proposal));
        }
        return view.ChooseTransferTarget(static_cast<size_t>(proposal), option);
      });
  AddIntent(
      table, app, "assign.transfer_apply", {},
      [](AssignView& view, const Args&) { return view.ApplyTransferReview(); });
  Simple(table, app, "assign.transfer_cancel", &AssignView::CancelTransfer);
  Simple(table, app, "assign.clear_all", &AssignView::ClearAll);
  Simple(table, app, "assign.discard_restored", &AssignView::DiscardRestored);
  Simple(table, app, "assign.keep_going", &AssignView::KeepGoing);
  AddIntent(table, app, "assign.pictures_loaded",
            {{"deviceId", S::String()}, {"labels", S::Array(S::String())}},
            [](AssignView& view, const Args& args) -> Status {
              std::vector<std::string> labels;
              for (const Json& label : args.Raw("labels")) {
                labels.push_back(label.get<std::string>());
              }
              view.PicturesLoaded(args.Str("deviceId"), labels);
              return Ok();
            });
  // The device as a detect.choose answer gives it; only the fields read
  // here are declared.
  AddIntent(
      table, app, "assign.pick_detected",
      {{"device",
        S::Named(
            "DetectedDeviceInput",
            S::Object({{"name", S::String()},
                       OptionalField("vendorId", S::String().OrNull()),
                       OptionalField("productId", S::String().OrNull()),
                       OptionalField("source", S::String()),
                       OptionalField("layoutId", S::String().OrNull())}))}},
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
            {{"dontShowAgain", S::Boolean()}},
            [&app](AssignView& view, const Args& args) -> Status {
              if (args.Bool("dontShowAgain"))
                SetExportDialogOff(app.settings());
              view.CloseConfirmation();
              return Ok();
            });

  const CommandTable* commands = &table;
  const SavedGamesLocator* locator = &saved_games;
  table.Add("assign.choose_folder",
            {OptionalArg("folder", S::String().OrNull())}, AppChangesSchema(),
            [&app, commands](const Args& args) -> Result<Json> {
              std::optional<std::string> given = args.OptStr("folder");
              Result<std::optional<std::string>> chosen = given;
              if (!given) chosen = ChooseFolder(SaveServicesOf(*commands));
              if (!chosen) return Error(chosen.error());
              return app.Intent<AssignView>([&](AssignView& view) -> Status {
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
  table.Add(
      "assign.export", {OptionalArg("path", S::String().OrNull())},
      AppChangesSchema({{"export", ExportOutcomeSchema()}}),
      [&app, commands, locator](const Args& args) -> Result<Json> {
        std::optional<std::string> path = args.OptStr("path");
        if (path) {
          // A path typed in the page's own dialog: "~" is the home
          // folder, and a relative path would land wherever the
          // program happened to start.
          auto resolved = ResolveTypedPath(*path, HomeFolder(SystemGetenv));
          if (!resolved) return Error(resolved.error());
          path = *resolved;
        }
        std::optional<ExportRequest> request = app.ReadAssign(
            [](const AssignView& view) { return view.PrepareExport(); });
        if (!request) return Error("There is nothing to export yet");
        request->chosen_path = path;
        ExportOutcome outcome = ExportProfile(
            app.settings(), *locator, SaveServicesOf(*commands), *request);
        Result<Json> answer = app.Intent<AssignView>([&](AssignView& view) {
          view.FinishExport(outcome);
          return Ok();
        });
        if (answer) (*answer)["export"] = ToJson(outcome);
        return answer;
      });
}

}  // namespace stickwise
