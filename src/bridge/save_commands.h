// The bridge commands of profile saving and of the settings records:
//   save.saved_games                      the located Saved Games folder
//   save.file_name {nameParts}            the built file name
//   save.folder_state {moduleId, seatId?} {storedFolder, suggestedFolder}
//   save.choose_folder {moduleId, seatId?}  the folder dialog; stores the
//                                         choice; folder state + "chosen"
//   save.store_folder {moduleId, seatId?, folder|null}  stores a folder the
//                                         page asked for itself (null or
//                                         empty forgets); folder state
//   save.use_dcs_folder {moduleId, seatId?} forgets the choice; folder state
//   save.plan {moduleId, seatId?, deviceName, nameParts}  the suggested
//                                         folder, file name and save dialog
//   save.export {moduleId, seatId?, aircraftName, deviceName, nameParts,
//                contents, path?}         save, or download when saving
//                                         fails; ExportOutcome as JSON
//   save.export_dialog_off, save.close_confirmation {dontShowAgain}
//   work.load / work.clear {moduleId, seatId, deviceId},
//   work.save {moduleId, seatId, deviceId, record}
//   settings.take_warning (text once)
// Dialogs and downloads go through the shell.* commands of the same table,
// so the shell may be registered after these. `path` of save.export is for
// a page that asked for the path itself (browser mode without dialogs).
//
// Thread safety: handlers may run on any thread at once.
#pragma once

#include <optional>
#include <string>

#include "data/profile_saving.h"

namespace stickwise {

class CommandTable;
class SettingsStore;
class SavedGamesLocator;

// The dialogs and the download through the shell.* commands of `table`
// (which must outlive the services), the write through write_file's own
// function.
SaveServices SaveServicesOf(const CommandTable& table);

// `settings`, `saved_games` and `table` must outlive the table's use.
// `startup_warning` is answered once by settings.take_warning.
void RegisterSaveCommands(CommandTable& table, SettingsStore& settings,
                          const SavedGamesLocator& saved_games,
                          std::optional<std::string> startup_warning);

}  // namespace stickwise
