#include "bridge/folder_commands.h"

#include <string>

#include "base/folder_browser.h"
#include "base/platform.h"

namespace stickwise {

void RegisterFolderCommands(CommandTable& table,
                            const DiscoverySources& sources) {
  using S = Schema;
  const Schema crumb = S::Named(
      "FolderStep", S::Object({{"name", S::String()}, {"path", S::String()}}));
  table.Add("fs.list_folders", {{"path", S::String()}},
            S::Named("FolderListing", S::Object({{"path", S::String()},
                                                 {"crumbs", S::Array(crumb)},
                                                 {"folders", S::Array(crumb)},
                                                 {"home", S::String()},
                                                 {"root", S::String()}})),
            [getenv = sources.getenv](const Args& args) -> Result<Json> {
              std::string home = HomeFolder(getenv);
              auto path = ResolveTypedPath(args.Str("path"), home);
              if (!path) return Error(path.error());
              auto view = BrowseFolder(*path);
              if (!view) return Error(view.error());
              Json json = view->ToJson();
              auto resolved_home = ResolveTypedPath("~", home);
              json["home"] = resolved_home ? *resolved_home : *path;
              json["root"] = view->crumbs.front().path;
              return json;
            });
}

}  // namespace stickwise
