/*
 * Registers the command that lists folders for a path typed on the page.
 */
#include "bridge/folder_commands.h"

#include "base/folder_browser.h"
#include "base/platform.h"

namespace stickwise {

void RegisterFolderCommands(CommandTable& table,
                            const DiscoverySources& sources) {
  // The handler keeps its own copy of getenv, so it does not refer to `sources`, and works out the
  // home folder on each call.
  table.Add("fs.list_folders", {{"path", Schema::String()}},
            SchemaOf<FolderListing>(),
            [getenv = sources.getenv](const Args& args) -> Result<Json> {
              auto listing =
                  BrowseTypedPath(args.Str("path"), HomeFolder(getenv));
              if (!listing) return Error(listing.error());
              return ToJson(*listing);
            });
}

}  // namespace stickwise
