// What the page's folder browser shows where the program cannot open the
// system's own chooser (browser mode): the sub-folders of one folder, by
// name only, and the path as breadcrumbs. Nothing here reads a file.
//
// Thread safety: every function may be called from any thread at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace stickwise {

// One step of the path: its name and the folder it leads to.
struct FolderCrumb {
  std::string name;
  std::string path;
  bool operator==(const FolderCrumb&) const = default;
};

struct FolderView {
  std::string path;                 // absolute, without "." or ".." parts
  std::vector<FolderCrumb> crumbs;  // the root first, `path` last
  // The sub-folders, each with the path that opens it: visible ones first,
  // each group in Windows order.
  std::vector<FolderCrumb> folders;
  // {"path", "crumbs": [{"name", "path"}], "folders": [{"name", "path"}]}
  Json ToJson() const;
};

// The folder (or file) a typed path names: "" and "~" are `home`, "~/x" is
// inside it;
// "." and ".." parts are resolved by name and repeated separators merged.
// Failure (a path that is not absolute):
// "Type a full path, starting with / or ~" (on Windows: with a drive such
// as C:\ or with ~).
Result<std::string> ResolveTypedPath(std::string_view typed,
                                     std::string_view home);

// The user's home folder (HOME, or USERPROFILE on Windows); "" when unset.
std::string HomeFolder(
    const std::function<std::optional<std::string>(const char*)>& getenv);

// The breadcrumbs of an absolute, resolved path.
std::vector<FolderCrumb> CrumbsOf(std::string_view path);

// The sub-folders of `path` (a resolved absolute path), links to folders
// included. Names that are not valid UTF-8 are left out: they could not be
// typed or sent back. Failure: `path`, ": " and the system's description.
Result<FolderView> BrowseFolder(const std::string& path);

}  // namespace stickwise
