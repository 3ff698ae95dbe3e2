#include "bridge/app_commands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/intents.h"
#include "bridge/shapes.h"

namespace stickwise {
namespace {

using S = Schema;

Result<PickerId> PickerOf(const std::string& name) {
  if (name == "start") return PickerId::kStart;
  if (name == "mods") return PickerId::kMods;
  return Error("No folder picker " + name + " in this window");
}

// Adds a window intent that answers the slices it changed.
void AddIntent(CommandTable& table, App& app, std::string name,
               std::vector<ArgSpec> args,
               std::function<Status(WindowModel&, const Args&)> intent) {
  AddViewIntent<WindowModel>(table, app, std::move(name), std::move(args),
                             std::move(intent));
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
  // With {since: {slice: version}}: the slices that passed those versions,
  // as app.state gives them. With {sinceVersion}: only the new version.
  table.Add("app.wait",
            {OptionalArg("since", SliceVersionsSchema()),
             OptionalArg("sinceVersion", S::Integer()),
             OptionalArg("timeoutMs", S::Integer())},
            AppWaitSchema(), [&app](const Args& args) -> Result<Json> {
              std::chrono::milliseconds timeout(5000);
              if (args.Has("timeoutMs")) {
                timeout = std::chrono::milliseconds(
                    std::clamp(args.Int("timeoutMs"), 0LL, 25000LL));
              }
              if (args.Has("since")) {
                App::SliceVersions versions;
                for (const auto& [name, version] : args.Raw("since").items()) {
                  versions[name] = static_cast<uint64_t>(
                      std::max(0LL, version.get<long long>()));
                }
                return app.WaitForSlices(versions, timeout);
              }
              if (!args.Has("sinceVersion")) {
                return Error("app.wait needs since or sinceVersion");
              }
              long long since = std::max(0LL, args.Int("sinceVersion"));
              Json answer = Json::object();
              answer["version"] =
                  app.WaitForChange(static_cast<uint64_t>(since), timeout);
              return answer;
            });
}

}  // namespace stickwise
