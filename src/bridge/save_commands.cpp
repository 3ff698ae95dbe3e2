#include "bridge/save_commands.h"

#include <memory>
#include <utility>

#include "base/install_files.h"
#include "base/settings_store.h"
#include "bridge/dispatch.h"
#include "data/profile_saving.h"
#include "data/saved_games.h"
#include "data/settings_records.h"
#include "data/settings_recovery.h"

namespace stickwise {
namespace {

Json OrNull(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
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

Result<std::vector<std::optional<std::string>>> NameParts(const Args& args) {
  std::vector<std::optional<std::string>> parts;
  for (const Json& part : args.Raw("nameParts")) {
    if (part.is_null()) {
      parts.emplace_back();
    } else if (part.is_string()) {
      parts.emplace_back(part.get<std::string>());
    } else {
      return Error("nameParts must hold strings and nulls");
    }
  }
  return parts;
}

std::optional<std::string_view> ViewOf(const std::optional<std::string>& s) {
  return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

}  // namespace

SaveServices SaveServicesOf(const CommandTable& table) {
  SaveServices services;
  auto dialog_answer =
      [](Result<Json> answer) -> Result<std::optional<std::string>> {
    if (!answer) return Error(answer.error());
    if (answer->is_string()) {
      return std::optional<std::string>(answer->get<std::string>());
    }
    return std::optional<std::string>();
  };
  services.save_dialog = [&table,
                          dialog_answer](const SaveDialogOptions& options) {
    Json filters = Json::array();
    for (const FileFilter& filter : options.filters) {
      filters.push_back(
          Json{{"name", filter.name}, {"extensions", filter.extensions}});
    }
    return dialog_answer(table.Invoke(
        "shell.save_dialog", Json{{"title", options.title},
                                  {"defaultPath", options.default_path},
                                  {"filters", filters}}));
  };
  services.open_dialog = [&table,
                          dialog_answer](const OpenDialogOptions& options) {
    return dialog_answer(table.Invoke("shell.open_dialog",
                                      Json{{"title", options.title},
                                           {"directory", options.directory},
                                           {"multiple", options.multiple}}));
  };
  services.write_file = [](const std::string& path,
                           const std::string& contents) {
    return WriteFile(path, contents);
  };
  services.download = [&table](
                          const std::string& file_name,
                          const std::string& contents) -> Result<std::string> {
    auto answer = table.Invoke("shell.download", Json{{"fileName", file_name},
                                                      {"contents", contents}});
    if (!answer) return Error(answer.error());
    if (!answer->is_string()) return Error("the download answered no path");
    return answer->get<std::string>();
  };
  return services;
}

namespace {

SaveServices ServicesOf(const CommandTable& table) {
  return SaveServicesOf(table);
}

// The arguments naming one module, seat and device.
std::vector<ArgSpec> ContextArgs() {
  return {{"moduleId", ArgType::kString},
          {"seatId", ArgType::kString},
          {"deviceId", ArgType::kString}};
}

}  // namespace

void RegisterSaveCommands(CommandTable& table, SettingsStore& settings,
                          const SavedGamesLocator& saved_games,
                          std::optional<std::string> startup_warning) {
  SettingsStore* store = &settings;
  const SavedGamesLocator* locator = &saved_games;
  const CommandTable* commands = &table;

  // {"storedFolder", "suggestedFolder"} for the action bar.
  auto folder_state = [store, locator](const Args& args) -> Result<Json> {
    auto seat = OptionalText(args, "seatId");
    if (!seat) return Error(seat.error());
    Json state = Json::object();
    state["storedFolder"] = OrNull(StoredSaveFolder(*store));
    state["suggestedFolder"] = OrNull(
        SuggestFolder(*store, *locator, args.Str("moduleId"), ViewOf(*seat)));
    return state;
  };

  table.Add("save.saved_games", {}, [locator](const Args&) -> Result<Json> {
    return OrNull(locator->SavedGamesFolder());
  });
  table.Add("save.file_name", {{"nameParts", ArgType::kArray}},
            [](const Args& args) -> Result<Json> {
              auto parts = NameParts(args);
              if (!parts) return Error(parts.error());
              return Json(BuildFileName(*parts));
            });
  table.Add("save.folder_state", {{"moduleId", ArgType::kString}},
            folder_state);
  table.Add("save.choose_folder", {{"moduleId", ArgType::kString}},
            [store, commands, folder_state](const Args& args) -> Result<Json> {
              auto chosen = ChooseFolder(ServicesOf(*commands));
              if (!chosen) return Error(chosen.error());
              if (*chosen && !(*chosen)->empty()) {
                StoreSaveFolder(*store, **chosen);
              }
              auto state = folder_state(args);
              if (!state) return state;
              (*state)["chosen"] = OrNull(*chosen);
              return state;
            });
  // For a page that asked for the folder itself: a non-empty folder is
  // stored, null or an empty text forgets the choice.
  table.Add("save.store_folder", {{"moduleId", ArgType::kString}},
            [store, folder_state](const Args& args) -> Result<Json> {
              auto folder = OptionalText(args, "folder");
              if (!folder) return Error(folder.error());
              if (*folder && !(*folder)->empty()) {
                StoreSaveFolder(*store, **folder);
              } else {
                store->Remove(kSaveDirKey);
              }
              return folder_state(args);
            });
  table.Add("save.use_dcs_folder", {{"moduleId", ArgType::kString}},
            [store, folder_state](const Args& args) -> Result<Json> {
              store->Remove(kSaveDirKey);
              return folder_state(args);
            });
  table.Add("save.plan",
            {{"moduleId", ArgType::kString},
             {"deviceName", ArgType::kString},
             {"nameParts", ArgType::kArray}},
            [store, locator](const Args& args) -> Result<Json> {
              auto seat = OptionalText(args, "seatId");
              if (!seat) return Error(seat.error());
              auto parts = NameParts(args);
              if (!parts) return Error(parts.error());
              std::string built = BuildFileName(*parts);
              SavePlan plan =
                  PlanSave(*store, *locator, args.Str("moduleId"),
                           ViewOf(*seat), args.Str("deviceName"), built);
              Json json = plan.ToJson();
              json["builtFileName"] = built;
              return json;
            });
  table.Add("save.export",
            {{"moduleId", ArgType::kString},
             {"aircraftName", ArgType::kString},
             {"deviceName", ArgType::kString},
             {"nameParts", ArgType::kArray},
             {"contents", ArgType::kString}},
            [store, locator, commands](const Args& args) -> Result<Json> {
              auto seat = OptionalText(args, "seatId");
              if (!seat) return Error(seat.error());
              auto path = OptionalText(args, "path");
              if (!path) return Error(path.error());
              auto parts = NameParts(args);
              if (!parts) return Error(parts.error());
              ExportRequest request;
              request.module_id = args.Str("moduleId");
              request.seat_id = *seat;
              request.aircraft_name = args.Str("aircraftName");
              request.device_name = args.Str("deviceName");
              request.name_parts = *parts;
              request.contents = args.Str("contents");
              request.chosen_path = *path;
              return ExportProfile(*store, *locator, ServicesOf(*commands),
                                   request)
                  .ToJson();
            });
  table.Add("save.export_dialog_off", {}, [store](const Args&) -> Result<Json> {
    return Json(ExportDialogOff(*store));
  });
  table.Add("save.close_confirmation", {{"dontShowAgain", ArgType::kBoolean}},
            [store](const Args& args) -> Result<Json> {
              if (args.Bool("dontShowAgain")) SetExportDialogOff(*store);
              return Json(nullptr);
            });

  table.Add("work.load", ContextArgs(),
            [store](const Args& args) -> Result<Json> {
              auto record = LoadWork(*store, args.Str("moduleId"),
                                     args.Str("seatId"), args.Str("deviceId"));
              if (!record) return Json(nullptr);
              Json json = Json::object();
              json["record"] = record->ToJson();
              json["elapsed"] = FormatElapsed(record->saved_at, NowMillis());
              return json;
            });
  std::vector<ArgSpec> save_args = ContextArgs();
  save_args.push_back({"record", ArgType::kObject});
  table.Add("work.save", save_args, [store](const Args& args) -> Result<Json> {
    Json raw = args.Raw("record");
    raw["deviceId"] = args.Str("deviceId");
    raw["savedAt"] = NowMillis();
    auto record = WorkRecord::FromJson(raw);
    if (!record) {
      return Error("record must be a work record with at least one entry");
    }
    return Json(SaveWork(*store, args.Str("moduleId"), args.Str("seatId"),
                         args.Str("deviceId"), *record));
  });
  table.Add("work.clear", ContextArgs(),
            [store](const Args& args) -> Result<Json> {
              ClearWork(*store, args.Str("moduleId"), args.Str("seatId"),
                        args.Str("deviceId"));
              return Json(nullptr);
            });

  auto note = std::make_shared<OneTimeNote>(std::move(startup_warning));
  table.Add("settings.take_warning", {}, [note](const Args&) -> Result<Json> {
    return OrNull(note->Take());
  });
}

}  // namespace stickwise
