#include "bridge/app_commands.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/controller_commands.h"
#include "bridge/native_commands.h"

namespace stickwise {
namespace {

using S = Schema;

Schema PickerStateSchema() {
  return S::Named("PickerState",
                  S::Object({{"installs", S::Array(InstallRecordSchema())},
                             {"picked", S::String().OrNull()},
                             {"scanning", S::Boolean()},
                             {"progress", S::Object({{"scanned", S::Integer()},
                                                     {"kept", S::Integer()},
                                                     {"where", S::String()},
                                                     {"text", S::String()}})
                                              .OrNull()},
                             {"error", S::String().OrNull()}}));
}

Schema CommandListSchema() {
  Schema command = S::Named(
      "ListedCommand",
      S::Object({{"name", S::String()},
                 {"categories", S::Array(S::String())},
                 {"key", S::String().OrNull()},
                 {"keySource", S::Enum({"none", "stock", "derived", "user"})},
                 {"isAxis", S::Boolean()}}));
  return S::Named(
      "CommandList",
      S::Object(
          {{"heading", S::String()},
           {"summary", S::String()},
           {"groups", S::Array(S::Object({{"category", S::String()},
                                          {"commands", S::Array(command)}}))},
           {"diagnostics", S::Array(S::String())}}));
}

// The window's view model as WindowModel::ToJson writes it.
Schema WindowStateSchema() {
  Schema type =
      S::Named("TypeFilter", S::Enum({"all", "jet", "prop", "helicopter"}));
  return S::Named(
      "WindowState",
      S::Object(
          {{"screen", S::Enum({"start", "main"})},
           {"busy", S::Boolean()},
           {"authoring", S::Boolean()},
           {"tab", S::Named("Tab", S::Enum({"assign", "map", "manual"}))},
           {"startError", S::String().OrNull()},
           {"pickers", S::Object({{"start", PickerStateSchema()},
                                  {"mods", PickerStateSchema()}})},
           {"topBar", S::Object({{"modules", S::Integer()},
                                 {"matched", S::Integer()},
                                 {"scanned", S::Integer()},
                                 {"text", S::String()}})
                          .OrNull()},
           {"typeFilter", type},
           {"typeOptions",
            S::Array(S::Named("TypeOption",
                              S::Object({{"value", type},
                                         {"label", S::String()},
                                         {"count", S::Integer()},
                                         {"disabled", S::Boolean()}})))},
           {"aircraft", S::Array(S::Object({{"id", S::String()},
                                            {"displayName", S::String()}}))},
           {"selectedAircraft", S::String().OrNull()},
           {"showSeat", S::Boolean()},
           {"seats",
            S::Array(S::Object({{"id", S::String()}, {"label", S::String()}}))},
           {"selectedSeat", S::String().OrNull()},
           {"missingDialogOpen", S::Boolean()},
           {"moduleShopUrl", S::String()},
           {"loading", S::Boolean()},
           {"loadError", S::String().OrNull()},
           {"commandList", CommandListSchema().OrNull()},
           {"release",
            S::Object({{"version", S::String()}, {"date", S::String()}})}}));
}

Schema AppStateSchema() {
  return S::Named(
      "AppState",
      S::Object({{"version", S::Integer()},
                 {"window", WindowStateSchema()},
                 {"dialogs",
                  S::Object({{"detect", DetectStateSchema().OrNull()},
                             {"identify", IdentifyStateSchema().OrNull()}})},
                 {"storage",
                  S::Named("StorageState",
                           S::Object({{"notice", S::String().OrNull()}}))}}));
}

Result<PickerId> PickerOf(const std::string& name) {
  if (name == "start") return PickerId::kStart;
  if (name == "mods") return PickerId::kMods;
  return Error("No folder picker " + name + " in this window");
}

// Adds a window intent that answers the new app.state.
void AddIntent(CommandTable& table, App& app, std::string name,
               std::vector<ArgSpec> args,
               std::function<Status(WindowModel&, const Args&)> intent) {
  table.Add(std::move(name), std::move(args), AppStateSchema(),
            [&app, intent](const Args& args) -> Result<Json> {
              Status status = app.ChangeWindow(
                  [&](WindowModel& window) { return intent(window, args); });
              if (!status) return Error(status.error());
              return app.State();
            });
}

void RegisterWindowCommands(CommandTable& table, App& app) {
  AddIntent(table, app, "window.open_install",
            {{"picker", S::String()}, {"path", S::String()}},
            [](WindowModel& window, const Args& args) -> Status {
              auto picker = PickerOf(args.Str("picker"));
              if (!picker) return Error(picker.error());
              window.OpenInstall(*picker, args.Str("path"));
              return Ok();
            });
  AddIntent(table, app, "window.open_folder",
            {{"picker", S::String()}, {"root", S::String()}},
            [](WindowModel& window, const Args& args) -> Status {
              auto picker = PickerOf(args.Str("picker"));
              if (!picker) return Error(picker.error());
              window.OpenFolder(*picker, args.Str("root"));
              return Ok();
            });
  AddIntent(table, app, "window.select_aircraft", {{"moduleId", S::String()}},
            [](WindowModel& window, const Args& args) {
              return window.SelectAircraft(args.Str("moduleId"));
            });
  AddIntent(table, app, "window.select_seat", {{"seatId", S::String()}},
            [](WindowModel& window, const Args& args) {
              return window.SelectSeat(args.Str("seatId"));
            });
  AddIntent(table, app, "window.set_tab", {{"tab", S::String()}},
            [](WindowModel& window, const Args& args) {
              return window.SetTab(args.Str("tab"));
            });
  AddIntent(table, app, "window.set_type_filter", {{"filter", S::String()}},
            [](WindowModel& window, const Args& args) {
              return window.SetTypeFilter(args.Str("filter"));
            });
  AddIntent(table, app, "window.set_authoring", {{"authoring", S::Boolean()}},
            [](WindowModel& window, const Args& args) -> Status {
              window.SetAuthoring(args.Bool("authoring"));
              return Ok();
            });
  AddIntent(table, app, "window.missing_dialog", {{"open", S::Boolean()}},
            [](WindowModel& window, const Args& args) -> Status {
              window.SetMissingDialogOpen(args.Bool("open"));
              return Ok();
            });
  AddIntent(table, app, "window.begin_add_folder", {},
            [](WindowModel& window, const Args&) -> Status {
              window.BeginAddFolder();
              return Ok();
            });
  AddIntent(table, app, "window.add_folder",
            {OptionalArg("root", S::String().OrNull())},
            [](WindowModel& window, const Args& args) -> Status {
              window.AddFolder(args.OptStr("root"));
              return Ok();
            });
}

}  // namespace

void RegisterAppCommands(CommandTable& table, App& app) {
  RegisterWindowCommands(table, app);
  table.Add("app.state", {}, AppStateSchema(),
            [&app](const Args&) -> Result<Json> { return app.State(); });
  table.Add(
      "app.wait",
      {{"sinceVersion", S::Integer()}, OptionalArg("timeoutMs", S::Integer())},
      S::Named("AppVersion", S::Object({{"version", S::Integer()}})),
      [&app](const Args& args) -> Result<Json> {
        long long since = std::max(0LL, args.Int("sinceVersion"));
        std::chrono::milliseconds timeout(5000);
        if (args.Has("timeoutMs") && args.Raw("timeoutMs").is_number()) {
          timeout = std::chrono::milliseconds(
              std::clamp(args.Raw("timeoutMs").get<long long>(), 0LL, 25000LL));
        }
        Json answer = Json::object();
        answer["version"] =
            app.WaitForChange(static_cast<uint64_t>(since), timeout);
        return answer;
      });
}

}  // namespace stickwise
