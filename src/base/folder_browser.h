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
#include <tuple>
#include <vector>

#include "base/result.h"
#include "base/shape.h"

namespace stickwise {

// One step of the path: its name and the folder it leads to.
struct FolderCrumb {
  std::string name;
  std::string path;
  bool operator==(const FolderCrumb&) const = default;

  static constexpr const char* kShapeName = "FolderStep";
  static auto Fields() {
    return std::tuple(Member("name", &FolderCrumb::name),
                      Member("path", &FolderCrumb::path));
  }
};

struct FolderView {
  std::string path;                 // absolute, without "." or ".." parts
  std::vector<FolderCrumb> crumbs;  // the root first, `path` last
  // The sub-folders, each with the path that opens it: visible ones first,
  // each group in Windows order.
  std::vector<FolderCrumb> folders;
};

// What the page's folder browser shows for a typed path: the folder with
// its breadcrumbs and sub-folders, the home folder (where "~" leads) and
// the root of the path.
struct FolderListing {
  std::string path;
  std::vector<FolderCrumb> crumbs;
  std::vector<FolderCrumb> folders;
  std::string home;
  std::string root;
  static constexpr const char* kShapeName = "FolderListing";
  static auto Fields() {
    using L = FolderListing;
    return std::tuple(Member("path", &L::path), Member("crumbs", &L::crumbs),
                      Member("folders", &L::folders), Member("home", &L::home),
                      Member("root", &L::root));
  }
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

// The folder `typed` names (ResolveTypedPath against `home`), browsed.
// Failure: as ResolveTypedPath, then as BrowseFolder.
Result<FolderListing> ListFolder(std::string_view typed,
                                 const std::string& home);

}  // namespace stickwise
