// The page's shell services on the bridge: shell.info, shell.save_dialog,
// shell.open_dialog, shell.open_url and shell.download.
#pragma once

#include "base/shell.h"
#include "bridge/dispatch.h"

namespace stickwise {

// Registers the commands and attaches `shell` to the table, where the save
// commands find its dialogs and downloads. `shell` must outlive the table.
void RegisterShellCommands(CommandTable& table, Shell& shell);

// {name, extensions}: one filter of a save dialog.
Schema FileFilterSchema();

}  // namespace stickwise
