// What the page's folder browser shows where the program cannot open the
// system's own chooser (browser mode): the sub-folders of one folder, by
// name only, and the path as breadcrumbs. Nothing here reads a file.
//
// Thread safety: every function may be called from any thread at once.
#pragma once

#include <cstddef>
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

// At most this many sub-folders are listed: a person finds a folder among a
// thousand names by scrolling, and past that by typing its path; and a
// listing this long stays a few hundred kilobytes however large the folder
// (one of 100,000 folders answered 9 MB, and sixteen at once held a
// gigabyte).
inline constexpr size_t kListedFoldersAtMost = 1000;

struct FolderView {
  std::string path;                 // absolute, without "." or ".." parts
  std::vector<FolderCrumb> crumbs;  // the root first, `path` last
  // The sub-folders, each with the path that opens it: visible ones first,
  // each group in Windows order; only the first ones when there are more
  // than were asked for.
  std::vector<FolderCrumb> folders;
  // How many sub-folders come after `folders` and are not listed.
  size_t more = 0;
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
  // How many sub-folders are not listed, and the line that ends the list
  // then ("and 99,000 more — type a path"; "" when all are listed).
  size_t more = 0;
  std::string more_text;
  static constexpr const char* kShapeName = "FolderListing";
  static auto Fields() {
    using L = FolderListing;
    return std::tuple(Member("path", &L::path), Member("crumbs", &L::crumbs),
                      Member("folders", &L::folders), Member("home", &L::home),
                      Member("root", &L::root), Member("more", &L::more),
                      Member("moreText", &L::more_text));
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
// included: the first `at_most` in the order shown, and how many more there
// are. Only those listed are held while the folder is read, so a folder of
// any size costs little memory. Names that are not valid UTF-8 are left
// out: they could not be typed or sent back. Failure: `path`, ": " and the
// system's description.
Result<FolderView> BrowseFolder(const std::string& path,
                                size_t at_most = kListedFoldersAtMost);

// The folder `typed` names (ResolveTypedPath against `home`), browsed, with
// at most kListedFoldersAtMost sub-folders listed.
// Failure: as ResolveTypedPath, then as BrowseFolder.
Result<FolderListing> BrowseTypedPath(std::string_view typed,
                                      const std::string& home);

}  // namespace stickwise
