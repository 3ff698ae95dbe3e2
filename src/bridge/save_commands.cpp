/*
 * Turns the page's calls about saving a profile into calls on the profile-saving functions and
 * answers them as JSON. Each handler reads its arguments from Args, works on the settings store,
 * the Saved Games locator or the attached shell, and returns an answer in the shape registered
 * beside it. The three commands that change the stored folder answer through the shared
 * folder_state lambda, called after the change so that the page sees the new state. The shell is
 * looked up in the table at each call, not at registration, so it can be attached later.
 */
#include "bridge/save_commands.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/install_files.h"
#include "base/settings_store.h"
#include "base/shell.h"
#include "bridge/shapes.h"
#include "bridge/shell_commands.h"
#include "data/profile_saving.h"
#include "data/saved_games.h"
#include "data/settings_records.h"

namespace stickwise {
namespace {

using S = Schema;

Json OrNull(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// Keeps a null part as an empty optional instead of dropping it, so ["F-16C Viper", null, "Stick"]
// gives three parts with the middle one empty. get<std::string>() needs a string; the table's
// check against NamePartsSchema turns other types away before a handler runs.
std::vector<std::optional<std::string>> NameParts(const Args& args) {
  std::vector<std::optional<std::string>> parts;
  for (const Json& part : args.Raw("nameParts")) {
    if (part.is_null()) {
      parts.emplace_back();
    } else {
      parts.emplace_back(part.get<std::string>());
    }
  }
  return parts;
}

// The view borrows the characters of `s` and holds only while that string lives. A temporary made
// in a call's argument list lasts until the call returns, so the view may be used inside that call
// but not kept.
std::optional<std::string_view> ViewOf(const std::optional<std::string>& s) {
  return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

// Returns a fresh vector each time, because save.choose_folder appends "chosen" to its copy.
std::vector<Field> FolderStateFields() {
  return {{"storedFolder", S::String().OrNull()},
          {"suggestedFolder", S::String().OrNull()}};
}

// The arguments naming a module and, where it has several, a seat.
std::vector<ArgSpec> ModuleArgs(std::vector<ArgSpec> more = {}) {
  std::vector<ArgSpec> args = {{"moduleId", S::String()},
                               OptionalArg("seatId", S::String().OrNull())};
  // `more` is taken by value, so its specs can be moved out; they follow moduleId and seatId.
  for (ArgSpec& spec : more) args.push_back(std::move(spec));
  return args;
}

// Built once, on the first call, and shared by the three commands that take nameParts.
const Schema& NamePartsSchema() {
  static const Schema parts = S::Array(S::String().OrNull());
  return parts;
}

}  // namespace

void RegisterSaveCommands(CommandTable& table, SettingsStore& settings,
                          const SavedGamesLocator& saved_games) {
  // The handlers run after this function has returned, so they copy these pointers; capturing the
  // locals by reference would leave them dangling.
  SettingsStore* store = &settings;
  const SavedGamesLocator* locator = &saved_games;
  const CommandTable* commands = &table;
  const Schema folder_state_schema =
      S::Named("FolderState", S::Object(FolderStateFields()));

  // {"storedFolder", "suggestedFolder"} for the action bar.
  auto folder_state = [store, locator](const Args& args) -> Result<Json> {
    Json state = Json::object();
    // Read from the store at each call, so a handler that has just stored or forgotten a folder
    // must call this afterwards, not before.
    state["storedFolder"] = OrNull(StoredSaveFolder(*store));
    state["suggestedFolder"] = OrNull(SuggestFolder(
        *store, *locator, args.Str("moduleId"), ViewOf(args.OptStr("seatId"))));
    return state;
  };

  table.Add("save.saved_games", {}, S::String().OrNull(),
            [locator](const Args&) -> Result<Json> {
              return OrNull(locator->SavedGamesFolder());
            });
  table.Add("save.file_name", {{"nameParts", NamePartsSchema()}}, S::String(),
            [](const Args& args) -> Result<Json> {
              return Json(BuildFileName(NameParts(args)));
            });
  table.Add("save.folder_state", ModuleArgs(), folder_state_schema,
            folder_state);
  // Starts from the same fields as FolderState, so the two shapes stay in step when a field is
  // added.
  std::vector<Field> chosen_fields = FolderStateFields();
  chosen_fields.emplace_back("chosen", S::String().OrNull());
  table.Add("save.choose_folder", ModuleArgs(),
            S::Named("ChosenFolder", S::Object(std::move(chosen_fields))),
            [store, commands, folder_state](const Args& args) -> Result<Json> {
              auto chosen = ChooseFolder(SaveServicesFor(commands->shell()));
              if (!chosen) return Error(chosen.error());
              // A dialog that gave no folder, or an empty text, leaves the stored folder as it
              // was. The answer still reports it in "chosen", so the page can tell this from a new
              // choice.
              if (*chosen && !(*chosen)->empty()) {
                StoreSaveFolder(*store, **chosen);
              }
              auto state = folder_state(args);
              // A failed Result has no value to add "chosen" to, so it goes back unchanged.
              if (!state) return state;
              (*state)["chosen"] = OrNull(*chosen);
              return state;
            });
  // For a page that asked for the folder itself: a non-empty folder is
  // stored, null, absent or an empty text forgets the choice.
  table.Add("save.store_folder",
            ModuleArgs({OptionalArg("folder", S::String().OrNull())}),
            folder_state_schema,
            [store, folder_state](const Args& args) -> Result<Json> {
              std::optional<std::string> folder = args.OptStr("folder");
              if (folder && !folder->empty()) {
                StoreSaveFolder(*store, *folder);
              } else {
                ForgetSaveFolder(*store);
              }
              // Taken after the change: storing "/home/p/profiles" returns that path as
              // storedFolder at once.
              return folder_state(args);
            });
  table.Add("save.use_dcs_folder", ModuleArgs(), folder_state_schema,
            [store, folder_state](const Args& args) -> Result<Json> {
              // Has the same effect on the store as save.store_folder with a null folder.
              ForgetSaveFolder(*store);
              return folder_state(args);
            });
  table.Add(
      "save.plan",
      ModuleArgs(
          {{"deviceName", S::String()}, {"nameParts", NamePartsSchema()}}),
      S::Named(
          "SavePlan",
          S::Object({{"suggestedFolder", S::String().OrNull()},
                     {"fileName", S::String()},
                     {"dialog",
                      S::Named("SaveDialogOptions",
                               S::Object({{"title", S::String()},
                                          {"defaultPath", S::String()},
                                          {"filters",
                                           S::Array(FileFilterSchema())}}))},
                     {"builtFileName", S::String()}})),
      [store, locator](const Args& args) -> Result<Json> {
        // Kept in a local because the answer carries two names: builtFileName is made from the
        // parts alone, while fileName comes from the plan that PlanSave makes with it.
        std::string built = BuildFileName(NameParts(args));
        SavePlan plan = PlanSave(*store, *locator, args.Str("moduleId"),
                                 ViewOf(args.OptStr("seatId")),
                                 args.Str("deviceName"), built);
        Json json = plan.ToJson();
        json["builtFileName"] = built;
        return json;
      });
  table.Add(
      "save.export",
      ModuleArgs({{"aircraftName", S::String()},
                  {"deviceName", S::String()},
                  {"nameParts", NamePartsSchema()},
                  {"contents", S::String()},
                  OptionalArg("path", S::String().OrNull())}),
      ExportOutcomeSchema(),
      [store, locator, commands](const Args& args) -> Result<Json> {
        ExportRequest request;
        request.module_id = args.Str("moduleId");
        request.seat_id = args.OptStr("seatId");
        request.aircraft_name = args.Str("aircraftName");
        request.device_name = args.Str("deviceName");
        request.name_parts = NameParts(args);
        request.contents = args.Str("contents");
        // Stays empty when the page leaves out `path` or sends null; the path is then asked for
        // through the shell's save dialog.
        request.chosen_path = args.OptStr("path");
        // There is no error branch here, since a save that fails is an outcome and not a command
        // error: without a shell the page gets "outcome": "failed" in a normal answer.
        return ToJson(ExportProfile(
            *store, *locator, SaveServicesFor(commands->shell()), request));
      });
  table.Add("save.export_dialog_off", {}, S::Boolean(),
            [store](const Args&) -> Result<Json> {
              return Json(ExportDialogOff(*store));
            });
  table.Add("save.close_confirmation", {{"dontShowAgain", S::Boolean()}},
            S::Null(), [store](const Args& args) -> Result<Json> {
              // False changes nothing; it does not turn the dialog back on.
              if (args.Bool("dontShowAgain")) SetExportDialogOff(*store);
              return Json(nullptr);
            });
}

}  // namespace stickwise
