#include "bridge/app_commands.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stickwise {
namespace {

Result<PickerId> PickerOf(const std::string& name) {
  if (name == "start") return PickerId::kStart;
  if (name == "mods") return PickerId::kMods;
  return Error("No folder picker " + name + " in this window");
}

// Adds a window intent that answers the slices it changed.
void AddIntent(CommandTable& table, App& app, std::string name,
               std::vector<ArgSpec> args,
               std::function<Status(WindowModel&, const Args&)> intent) {
  table.Add(std::move(name), std::move(args),
            [&app, intent](const Args& args) -> Result<Json> {
              return app.WindowIntent(
                  [&](WindowModel& window) { return intent(window, args); });
            });
}

void RegisterWindowCommands(CommandTable& table, App& app) {
  using S = ArgType;
  AddIntent(table, app, "window.open_install",
            {{"picker", S::kString}, {"path", S::kString}},
            [](WindowModel& window, const Args& args) -> Status {
              auto picker = PickerOf(args.Str("picker"));
              if (!picker) return Error(picker.error());
              window.OpenInstall(*picker, args.Str("path"));
              return Ok();
            });
  AddIntent(table, app, "window.open_folder",
            {{"picker", S::kString}, {"root", S::kString}},
            [](WindowModel& window, const Args& args) -> Status {
              auto picker = PickerOf(args.Str("picker"));
              if (!picker) return Error(picker.error());
              window.OpenFolder(*picker, args.Str("root"));
              return Ok();
            });
  AddIntent(table, app, "window.select_aircraft", {{"moduleId", S::kString}},
            [](WindowModel& window, const Args& args) {
              return window.SelectAircraft(args.Str("moduleId"));
            });
  AddIntent(table, app, "window.select_seat", {{"seatId", S::kString}},
            [](WindowModel& window, const Args& args) {
              return window.SelectSeat(args.Str("seatId"));
            });
  AddIntent(table, app, "window.set_tab", {{"tab", S::kString}},
            [](WindowModel& window, const Args& args) {
              return window.SetTab(args.Str("tab"));
            });
  AddIntent(table, app, "window.set_type_filter", {{"filter", S::kString}},
            [](WindowModel& window, const Args& args) {
              return window.SetTypeFilter(args.Str("filter"));
            });
  AddIntent(table, app, "window.set_authoring", {{"authoring", S::kBoolean}},
            [](WindowModel& window, const Args& args) -> Status {
              window.SetAuthoring(args.Bool("authoring"));
              return Ok();
            });
  AddIntent(table, app, "window.missing_dialog", {{"open", S::kBoolean}},
            [](WindowModel& window, const Args& args) -> Status {
              window.SetMissingDialogOpen(args.Bool("open"));
              return Ok();
            });
  AddIntent(table, app, "window.begin_add_folder", {},
            [](WindowModel& window, const Args&) -> Status {
              window.BeginAddFolder();
              return Ok();
            });
  AddIntent(
      table, app, "window.add_folder", {},
      [](WindowModel& window, const Args& args) -> Status {
        if (args.Has("root") && !args.Raw("root").is_string()) {
          return Error("window.add_folder: root must be a string or null");
        }
        window.AddFolder(args.Has("root")
                             ? std::optional<std::string>(args.Str("root"))
                             : std::nullopt);
        return Ok();
      });
}

}  // namespace

void RegisterAppCommands(CommandTable& table, App& app) {
  RegisterWindowCommands(table, app);
  table.Add("app.state", {},
            [&app](const Args&) -> Result<Json> { return app.State(); });
  // With {since: {slice: version}}: the slices that passed those versions,
  // as app.state gives them. With {sinceVersion}: only the new version.
  table.Add("app.wait", {}, [&app](const Args& args) -> Result<Json> {
    std::chrono::milliseconds timeout(5000);
    if (args.Has("timeoutMs") && args.Raw("timeoutMs").is_number()) {
      timeout = std::chrono::milliseconds(
          std::clamp(args.Raw("timeoutMs").get<long long>(), 0LL, 25000LL));
    }
    if (args.Has("since")) {
      const Json& since = args.Raw("since");
      if (!since.is_object()) {
        return Error("app.wait: since must be an object of slice versions");
      }
      App::SliceVersions versions;
      for (const auto& [name, version] : since.items()) {
        if (!version.is_number_integer()) {
          return Error("app.wait: since." + name + " must be an integer");
        }
        versions[name] = version.get<uint64_t>();
      }
      return app.WaitForSlices(versions, timeout);
    }
    if (!args.Has("sinceVersion") ||
        !args.Raw("sinceVersion").is_number_integer()) {
      return Error("app.wait needs since or an integer sinceVersion");
    }
    long long since = std::max(0LL, args.Raw("sinceVersion").get<long long>());
    Json answer = Json::object();
    answer["version"] =
        app.WaitForChange(static_cast<uint64_t>(since), timeout);
    return answer;
  });
}

}  // namespace stickwise
