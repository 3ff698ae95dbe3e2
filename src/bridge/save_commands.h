// The bridge commands of profile saving:
//   save.saved_games                      the located Saved Games folder
//   save.file_name {nameParts}            the built file name
//   save.folder_state {moduleId, seatId?} {storedFolder, suggestedFolder}
//   save.choose_folder {moduleId, seatId?}  the folder dialog; stores the
//                                         choice; folder state + "chosen"
//   save.store_folder {moduleId, seatId?, folder?}  stores a folder the
//                                         page asked for itself (null,
//                                         absent or empty forgets); folder
//                                         state
//   save.use_dcs_folder {moduleId, seatId?} forgets the choice; folder state
//   save.plan {moduleId, seatId?, deviceName, nameParts}  the suggested
//                                         folder, file name and save dialog
//   save.export {moduleId, seatId?, aircraftName, deviceName, nameParts,
//                contents, path?}         save, or download when saving
//                                         fails; ExportOutcome as JSON
//   save.export_dialog_off, save.close_confirmation {dontShowAgain}
// (seatId, folder and path may also be null.) Dialogs and downloads go to
// the shell attached to the table (CommandTable::AttachShell), so the shell
// may be registered after these; without one they fail. `path` of
// save.export is for a page that asked for the path itself (browser mode
// without dialogs).
//
// Thread safety: handlers may run on any thread at once.
#pragma once

#include "bridge/dispatch.h"
#include "data/profile_saving.h"

namespace stickwise {

class SettingsStore;
class SavedGamesLocator;

// `settings`, `saved_games` and `table` must outlive the table's use.
void RegisterSaveCommands(CommandTable& table, SettingsStore& settings,
                          const SavedGamesLocator& saved_games);

}  // namespace stickwise
