/*
 * Turns the text a user typed into a listing of one folder. BrowseTypedPath has ResolveTypedPath
 * make the text absolute by working on the string alone; BrowseFolder then reads that folder from
 * disk and has CrumbsOf split its path into steps. RootLength decides what counts as absolute and
 * where the named parts begin, so resolving and breadcrumbs agree on the root. No state is kept
 * between calls.
 */
#include "base/folder_browser.h"

#include <algorithm>
#include <cctype>

#include "base/install_files.h"
#include "base/platform.h"
#include "base/text_format.h"

namespace stickwise {
namespace {

constexpr bool kWindowsPaths = kPathSeparator == '\\';

// The length of the root at the start of `path` ("/", "C:\", "\\"), or 0
// when `path` is not absolute.
size_t RootLength(std::string_view path) {
  if constexpr (kWindowsPaths) {
    // The separator after the colon is required: "C:" and "C:games" depend on the drive's current
    // folder, so they are not absolute. The cast is needed because isalpha is undefined for
    // negative char values.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
        path[1] == ':' && IsPathSeparator(path[2])) {
      return 3;
    }
    if (path.size() >= 2 && IsPathSeparator(path[0]) &&
        IsPathSeparator(path[1])) {
      return 2;
    }
    return 0;
  } else {
    return !path.empty() && path[0] == '/' ? 1 : 0;
  }
}

// Gives one spelling to each root: on Windows "c:/" becomes "C:\".
std::string RootOf(std::string_view path, size_t length) {
  std::string root(path.substr(0, length));
  for (char& c : root) {
    if (IsPathSeparator(c)) c = kPathSeparator;
  }
  if constexpr (kWindowsPaths) {
    if (length == 3) root[0] = static_cast<char>(std::toupper(root[0]));
  }
  return root;
}

std::vector<std::string_view> Parts(std::string_view rest) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    // The loop runs one step past the end so that the last part is stored too. Empty parts are
    // skipped: "a//b" gives "a" and "b".
    if (i == rest.size() || IsPathSeparator(rest[i])) {
      if (i > start) parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string Normalised(std::string_view path) {
  size_t root_length = RootLength(path);
  std::vector<std::string_view> kept;
  // For "/a/./b/../c" the list grows to a, b, drops b at "..", then takes c, giving "/a/c". The
  // disk is not consulted, so a link before ".." is not followed.
  for (std::string_view part : Parts(path.substr(root_length))) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();  // nothing lies above the root
      continue;
    }
    kept.push_back(part);
  }
  std::string out = RootOf(path, root_length);
  for (size_t i = 0; i < kept.size(); ++i) {
    // The root already ends in a separator, so one is added only between parts.
    if (i > 0) out += kPathSeparator;
    out.append(kept[i]);
  }
  return out;
}

}  // namespace

Result<std::string> ResolveTypedPath(std::string_view typed,
                                     std::string_view home) {
  // Spaces around a pasted path are never part of it.
  while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t')) {
    typed.remove_prefix(1);
  }
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) {
    typed.remove_suffix(1);
  }
  std::string path;
  // A lone "~" is dealt with here, which is why the next test can read typed[1]. Something like
  // "~name" falls through and is refused below as not absolute.
  if (typed.empty() || typed == "~") {
    path = home;
  } else if (typed[0] == '~' && IsPathSeparator(typed[1])) {
    path = std::string(home) + kPathSeparator + std::string(typed.substr(2));
  } else {
    path = typed;
  }
  // Tested after "~" is replaced, so an empty or relative home is refused here as well.
  if (RootLength(path) == 0) {
    return Error(kWindowsPaths
                     ? "Type a full path, starting with a drive such as C:\\ "
                       "or with ~"
                     : "Type a full path, starting with / or ~");
  }
  return Normalised(path);
}

std::string HomeFolder(
    const std::function<std::optional<std::string>(const char*)>& getenv) {
  // Calling an empty std::function would throw.
  if (!getenv) return "";
  return getenv(kWindowsPaths ? "USERPROFILE" : "HOME").value_or("");
}

std::vector<FolderCrumb> CrumbsOf(std::string_view path) {
  size_t root_length = RootLength(path);
  std::string at = RootOf(path, root_length);
  std::vector<FolderCrumb> crumbs{{at, at}};
  for (std::string_view part : Parts(path.substr(root_length))) {
    // Only the root ends in a separator: "/a/b" gives the steps "/", "/a" and "/a/b". REQUIRES:
    // `path` is absolute, as back() needs a root that is not empty.
    if (!IsPathSeparator(at.back())) at += kPathSeparator;
    at.append(part);
    crumbs.push_back({std::string(part), at});
  }
  return crumbs;
}

Result<FolderView> BrowseFolder(const std::string& path, size_t at_most) {
  // Visible folders first: dot-folders (Wine prefixes, Steam's data) stay
  // reachable, after the others. Each group in Windows order, which is
  // total for valid UTF-8.
  auto shown_before = [](const std::string& a, const std::string& b) {
    const bool a_hidden = a[0] == '.';
    const bool b_hidden = b[0] == '.';
    if (a_hidden != b_hidden) return b_hidden;
    return WindowsNameLess(a, b);
  };
  // The first `at_most` names seen so far, as a heap with the last of them
  // on top: a name shown before it takes its place.
  std::vector<std::string> kept;
  size_t more = 0;
  Status listed =
      ForEachFolderEntry(path, [&](std::string_view name, FileKind kind) {
        if (kind != FileKind::kFolder && kind != FileKind::kLink) return;
        if (!IsValidUtf8(name)) return;
        // A link is listed only if it leads to a folder. This lookup comes last, so it is made
        // only for links whose names can be shown.
        if (kind == FileKind::kLink &&
            KindOf(JoinPath(path, name)) != FileKind::kFolder) {
          return;
        }
        std::string folder(name);
        if (kept.size() < at_most) {
          kept.push_back(std::move(folder));
          std::push_heap(kept.begin(), kept.end(), shown_before);
          return;
        }
        // Once the heap is full, each further folder leaves one name out, either itself or the one
        // it replaces. With at_most 2 and the names c, a, b: b replaces c, and more is 1.
        ++more;
        // With at_most 0 the heap stays empty and has no front to compare with.
        if (kept.empty() || !shown_before(folder, kept.front())) return;
        // pop_heap moves the name shown last to the back, where the new one overwrites it.
        std::pop_heap(kept.begin(), kept.end(), shown_before);
        kept.back() = std::move(folder);
        std::push_heap(kept.begin(), kept.end(), shown_before);
      });
  if (!listed) return Error(path + ": " + listed.error());
  std::sort_heap(kept.begin(), kept.end(), shown_before);
  FolderView view{path, CrumbsOf(path), {}, more};
  view.folders.reserve(kept.size());
  for (std::string& name : kept) {
    // Built before `name` is moved from on the next line.
    std::string full = JoinPath(path, name);
    view.folders.push_back({std::move(name), std::move(full)});
  }
  return view;
}

Result<FolderListing> BrowseTypedPath(std::string_view typed,
                                      const std::string& home) {
  Result<std::string> path = ResolveTypedPath(typed, home);
  if (!path) return Error(path.error());
  Result<FolderView> view = BrowseFolder(*path);
  if (!view) return Error(view.error());
  Result<std::string> resolved_home = ResolveTypedPath("~", home);
  FolderListing listing;
  listing.path = std::move(view->path);
  // Read before the crumbs are moved out of the view.
  listing.root = view->crumbs.front().path;
  listing.crumbs = std::move(view->crumbs);
  listing.folders = std::move(view->folders);
  // The typed path can be good while home is unset or relative; the folder being shown then stands
  // in as home.
  listing.home = resolved_home ? *resolved_home : *path;
  listing.more = view->more;
  if (listing.more > 0) {
    listing.more_text = "and " +
                        GroupDigits(static_cast<int64_t>(listing.more)) +
                        " more \u2014 type a path";
  }
  return listing;
}

}  // namespace stickwise
