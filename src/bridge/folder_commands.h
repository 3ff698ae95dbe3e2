// `fs.list_folders`: the folder browser of the page where the program has no
// system chooser to show. It answers folder names only, never a file's
// name or contents.
#pragma once

#include "base/install_files.h"
#include "bridge/dispatch.h"

namespace stickwise {

// fs.list_folders {path}: `path` as typed ("" or "~" for the home folder,
// "~/…" inside it) → {path, crumbs, folders, home, root}. Failure: the
// typed path is not absolute, or the folder cannot be listed (its path and
// the system's description).
void RegisterFolderCommands(CommandTable& table,
                            const DiscoverySources& sources);

}  // namespace stickwise
