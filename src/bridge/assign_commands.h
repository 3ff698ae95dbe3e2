// The assign view's intents on the bridge. Each answers the slices of the
// application state it changed (see App), or fails with one message:
//   assign.select_device {deviceId}       assign.select_control {control?}
//   assign.set_mode {mode}                assign.set_search {text}
//   assign.set_category {category?}       assign.set_unassigned_only {on}
//   assign.drag_start {command}           assign.drag_end {}
//   assign.drop {command, control}        assign.pick_command {command}
//   assign.confirm_bind {}                assign.cancel_bind {}
//   assign.unbind {key, control}          assign.clear_all {}
//   assign.tune {key, control, field, value, index?}
//                                         a tuning panel's control (see
//                                         TuningChange)
//   assign.reset_tuning {key, control}    a tuning panel's "Reset"
//   assign.load_profile {fileName, text?} "Load bindings…" with the file
//                                         the page read (no text: the file
//                                         was too large to send)
//   assign.start_from {index}             a stock layout of the seat
//   assign.copy_from {fileName, text?}    "Copy from another aircraft…"
//   assign.transfer_choose {proposal, option?}
//                                         a review row's drop-down (no
//                                         option: skip)
//   assign.transfer_apply {}              assign.transfer_cancel {}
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
//   assign.axis_marker {key, control}     {key, control, value | null,
//                                         marker {x, y} | null}: the live
//                                         value of the axis and its point on
//                                         the row's response graph; changes
//                                         no state, so the page may poll it
// `command` is an index into the command list in use.
//
// Thread safety: handlers may run on any bridge thread at once; the save
// dialog is never waited on under the App's lock.
#pragma once

#include "base/schema.h"

namespace stickwise {

class App;
class CommandTable;
class InputMonitor;
class SavedGamesLocator;

// `app`, `saved_games` and `table` must outlive the table's use. Dialogs
// and downloads go through the shell attached to the table.
void RegisterAssignCommands(CommandTable& table, App& app,
                            const SavedGamesLocator& saved_games);

// assign.axis_marker, which reads the live value from `monitor`; both must
// outlive the table's use.
void RegisterAxisMarkerCommand(CommandTable& table, App& app,
                               const InputMonitor& monitor);

}  // namespace stickwise
