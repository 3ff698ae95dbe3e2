// The window's view model on the bridge: the state query, the long poll and
// the window's intents.
#pragma once

#include "bridge/dispatch.h"
#include "views/app.h"

namespace stickwise {

// Registers app.state (every slice of the App's state),
// app.wait {since?, sinceVersion?, timeoutMs?} (with since: the slices that
// passed those versions; with sinceVersion: only {version}) and the window's
// intents, each answering the slices it changed:
//   window.open_install {picker: "start"|"mods", path}
//   window.open_folder {picker, root}
//   window.select_aircraft {moduleId}   window.select_seat {seatId}
//   window.set_tab {tab}                window.set_type_filter {filter}
//   window.set_authoring {authoring}    window.missing_dialog {open}
//   window.begin_add_folder             window.add_folder {root?: text|null}
// `app` must outlive the table.
void RegisterAppCommands(CommandTable& table, App& app);

}  // namespace stickwise
