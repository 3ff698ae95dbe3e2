// The page's shell services on the bridge: shell.info, shell.save_dialog,
// shell.open_dialog, shell.open_url and shell.download.
#pragma once

#include "base/shell.h"
#include "bridge/dispatch.h"

namespace stickwise {

// `shell` must outlive the table.
void RegisterShellCommands(CommandTable& table, Shell& shell);

}  // namespace stickwise
