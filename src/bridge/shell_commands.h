// The page's shell services on the bridge:
//   shell.ask_folder {title, defaultPath?}  a folder from the native dialog,
//                                         or, where the shell has none, a
//                                         request for the page to ask
//                                         (PathAnswer)
//   shell.open_url {url}                  opens a web, mailto or tel address
//                                         in the system's browser
#pragma once

#include "base/shell.h"
#include "bridge/dispatch.h"

namespace stickwise {

// Registers the commands and attaches `shell` to the table, where the
// export commands find its dialogs and downloads. `shell` must outlive the
// table.
void RegisterShellCommands(CommandTable& table, Shell& shell);

}  // namespace stickwise
