/*
 * Puts the window's state and actions on the command table as named commands with typed arguments
 * and answers. One list of slices feeds the schemas of the full state, of the long poll and of the
 * answers to changes, so the three stay in step. Window intents check and convert their arguments,
 * then call the WindowModel; app.state and app.wait go straight to the App. The handlers of those
 * two hold the App by reference and read it at each call.
 */
#include "bridge/app_commands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/assign_commands.h"
#include "bridge/controller_commands.h"
#include "bridge/intents.h"
#include "bridge/map_commands.h"
#include "bridge/native_commands.h"

namespace stickwise {
namespace {

using S = Schema;

// The seat slice: WindowModel::Seat.
Schema SeatSchema() { return SchemaOf<SeatCommands>(); }

// The window's view model: WindowModel::State.
Schema WindowStateSchema() { return SchemaOf<WindowState>(); }

Schema DialogsSchema() {
  return S::Named("Dialogs",
                  S::Object({{"detect", DetectStateSchema().OrNull()},
                             {"identify", IdentifyStateSchema().OrNull()}}));
}

// The slices in the order App writes them, `optional` for answers that
// carry only the slices that changed.
std::vector<Field> SliceFields(bool optional) {
  // A slice added here reaches all three answer schemas at once. The names must match the keys of
  // the JSON the App writes.
  return {
      {"assign", AssignStateSchema(), optional},
      {"device", AssignDeviceSchema(), optional},
      {"dialogs", DialogsSchema(), optional},
      {"map", MapStateSchema(), optional},
      {"seat", SeatSchema().OrNull(), optional},
      {"sheet", PrintSheetSchema().OrNull(), optional},
      {"storage",
       S::Named("StorageState", S::Object({{"notice", S::String().OrNull()}})),
       optional},
      {"tuning", TuningStateSchema(), optional},
      {"window", WindowStateSchema(), optional}};
}

// Maps a slice's name to its version, as in {"window": 7, "seat": 3}. The same shape is sent out
// as "versions" and taken back as "since".
Schema SliceVersionsSchema() {
  return S::Named("SliceVersions", S::Map(S::Integer()));
}

Schema AppStateSchema() {
  std::vector<Field> fields = {{"version", S::Integer()}};
  for (Field& field : SliceFields(false)) fields.push_back(std::move(field));
  fields.emplace_back("versions", SliceVersionsSchema());
  return S::Named("AppState", S::Object(std::move(fields)));
}

// app.wait's answer: with `since`, the slices that passed it and their
// versions; with `sinceVersion`, only the version.
Schema AppWaitSchema() {
  // Only "version" is required: the answer to sinceVersion has neither slices nor "versions".
  std::vector<Field> fields = {{"version", S::Integer()}};
  for (Field& field : SliceFields(true)) fields.push_back(std::move(field));
  fields.push_back(OptionalField("versions", SliceVersionsSchema()));
  return S::Named("AppWaitAnswer", S::Object(std::move(fields)));
}

// Turns the page's word for a picker into its id. An unknown word becomes an error, and the
// handlers return it before they touch the window.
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
              // The error is wrapped anew because a Result<PickerId> is not the Status this
              // handler returns.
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
  // The model's own Status is passed on, so a refusal by SelectAircraft becomes the command's
  // answer. Intents whose model method cannot refuse return Ok() themselves.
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
  // The root may be left out or null; the model then gets an empty optional instead of a path.
  AddIntent(table, app, "window.add_folder",
            {OptionalArg("root", S::String().OrNull())},
            [](WindowModel& window, const Args& args) -> Status {
              window.AddFolder(args.OptStr("root"));
              return Ok();
            });
}

}  // namespace

Schema ListedCommandSchema() { return SchemaOf<Command>(); }

// Describes the answer to a change: the version, the slices that changed, the versions, then the
// caller's extra fields. Unlike in app.wait's answer, "versions" is required here.
Schema AppChangesSchema(std::vector<Field> more) {
  std::vector<Field> fields = {{"version", S::Integer()}};
  for (Field& field : SliceFields(true)) fields.push_back(std::move(field));
  fields.emplace_back("versions", SliceVersionsSchema());
  // "AppChangesWithExport" for {export}, "AppChangesWithPath" for {path}.
  std::string name = "AppChanges";
  // Only the first extra field goes into the name: {export, pathRequest} gives
  // "AppChangesWithExport". Two lists that start with the same field would share one name, so the
  // order a caller picks matters. The name is read before the loop below moves the fields away.
  if (!more.empty()) {
    std::string extra = more.front().name;
    if (!extra.empty()) extra[0] = static_cast<char>(std::toupper(extra[0]));
    name += "With" + extra;
  }
  for (Field& field : more) fields.push_back(std::move(field));
  return S::Named(std::move(name), S::Object(std::move(fields)));
}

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
                // Keeps the wait between 0 and 25 seconds: 60000 becomes 25000, and -5 becomes 0.
                // Without the argument it is 5 seconds.
                timeout = std::chrono::milliseconds(
                    std::clamp(args.Int("timeoutMs"), 0LL, 25000LL));
              }
              // When both are given, since wins and sinceVersion is not looked at.
              if (args.Has("since")) {
                App::SliceVersions versions;
                for (const auto& [name, version] : args.Raw("since").items()) {
                  // A negative version counts as 0. Cast directly, -1 would wrap to the largest
                  // uint64_t and look newer than any real version.
                  versions[name] = static_cast<uint64_t>(
                      std::max(0LL, version.get<long long>()));
                }
                return app.WaitForSlices(versions, timeout);
              }
              // The schema marks both arguments optional, so the need for one of them is checked
              // here.
              if (!args.Has("sinceVersion")) {
                return Error("app.wait needs since or sinceVersion");
              }
              long long since = std::max(0LL, args.Int("sinceVersion"));
              Json answer = Json::object();
              // Blocks the calling thread until the version passes `since`, the time runs out or
              // the App closes. After a timeout the version is the unchanged one, so the page
              // compares it with its own to see whether to fetch the state.
              answer["version"] =
                  app.WaitForChange(static_cast<uint64_t>(since), timeout);
              return answer;
            });
}

}  // namespace stickwise
