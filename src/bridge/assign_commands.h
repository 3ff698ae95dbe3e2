// The assign view's intents on the bridge. Each answers the slices of the
// application state it changed (see App), or fails with one message:
//   assign.select_device {deviceId}       assign.select_control {control?}
//   assign.set_mode {mode}                assign.set_search {text}
//   assign.set_category {category?}       assign.set_unassigned_only {on}
//   assign.drag_start {command}           assign.drag_end {}
//   assign.drop {command, control}        assign.pick_command {command}
//   assign.confirm_bind {}                assign.cancel_bind {}
//   assign.unbind {key, control}          assign.clear_all {}
//   assign.discard_restored {}            assign.keep_going {}
//   assign.pictures_loaded {deviceId, labels}
//   assign.pick_detected {device}         (a detect.choose answer's device)
//   assign.close_unsupported {}           assign.close_confirmation
//                                         {dontShowAgain}
//   assign.choose_folder {folder?}        the folder dialog, unless the page
//                                         asked for `folder` itself
//   assign.use_dcs_folder {}
//   assign.export {path?}                 the save dialog (or `path`, asked
//                                         for by the page itself), the write
//                                         or the download; the outcome is in
//                                         the assign slice
// `command` is an index into the command list in use.
//
// Thread safety: handlers may run on any bridge thread at once; the save
// dialog is never waited on under the App's lock.
#pragma once

#include "bridge/schema.h"

namespace stickwise {

class App;
class CommandTable;
class SavedGamesLocator;

// `app`, `saved_games` and `table` must outlive the table's use. Dialogs
// and downloads go through the shell attached to the table.
void RegisterAssignCommands(CommandTable& table, App& app,
                            const SavedGamesLocator& saved_games);

// The assign slice (AssignView::ToJson) and the device slice
// (AssignView::DeviceJson) of the App's state.
Schema AssignStateSchema();
Schema AssignDeviceSchema();
// The sheet slice: PrintSheet::ToJson.
Schema PrintSheetSchema();

}  // namespace stickwise
