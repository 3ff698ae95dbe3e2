#include "bridge/folder_commands.h"

#include <string>

#include "base/folder_browser.h"
#include "base/platform.h"

namespace stickwise {

void RegisterFolderCommands(CommandTable& table, const Platform& platform) {
  using S = Schema;
  const Schema crumb = S::Named(
      "FolderStep", S::Object({{"name", S::String()}, {"path", S::String()}}));
  table.Add("fs.list_folders", {{"path", S::String()}},
            S::Named("FolderListing", S::Object({{"path", S::String()},
                                                 {"crumbs", S::Array(crumb)},
                                                 {"folders", S::Array(crumb)},
                                                 {"home", S::String()},
                                                 {"root", S::String()}})),
            [getenv = platform.getenv](const Args& args) -> Result<Json> {
              const char* home_variable =
                  kPathSeparator == '\\' ? "USERPROFILE" : "HOME";
              std::string home =
                  getenv ? getenv(home_variable).value_or("") : "";
              auto path = ResolveTypedFolder(args.Str("path"), home);
              if (!path) return Error(path.error());
              auto view = BrowseFolder(*path);
              if (!view) return Error(view.error());
              Json json = view->ToJson();
              auto resolved_home = ResolveTypedFolder("~", home);
              json["home"] = resolved_home ? *resolved_home : *path;
              json["root"] = view->crumbs.front().path;
              return json;
            });
}

}  // namespace stickwise
