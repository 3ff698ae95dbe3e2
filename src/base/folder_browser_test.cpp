/*
 * Checks how a typed path becomes an absolute one, how that path splits into crumbs, and which
 * subfolders a listing shows, in what order and how many. The path tests are tables of typed text
 * against the expected result, with nullptr for a refusal, and skip themselves on the other
 * platform. The listing tests build real folders in a TempDir and compare names, full paths and
 * the count left out.
 */
#include "base/folder_browser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "base/platform.h"
#include "base/temp_dir.h"

namespace stickwise {
namespace {

TEST(FolderBrowserTest, TypedPathsResolveAgainstHome) {
  if (kPathSeparator != '/') GTEST_SKIP() << "the cases are POSIX paths";
  // Resolving is lexical as well as home-aware: in the fourth case the doubled slash and "."
  // vanish and "x/.." cancels out, leaving /opt/games/DCS World. Blanks around the text and a
  // trailing slash are dropped, empty text means home, and ".." at the root stays at the root.
  const struct {
    const char* typed;
    const char* resolved;  // nullptr: refused
  } kCases[] = {
      {"", "/home/me"},
      {"~", "/home/me"},
      {"  ~/Games/DCS/ ", "/home/me/Games/DCS"},
      {"/opt//games/./x/../DCS World", "/opt/games/DCS World"},
      {"/../..", "/"},
      {"~me/Games", nullptr},  // another user's home is not expanded
      {"Games", nullptr},
  };
  for (const auto& c : kCases) {
    auto resolved = ResolveTypedPath(c.typed, "/home/me");
    if (c.resolved) {
      // ASSERT rather than EXPECT, because the next line dereferences the result, which holds a
      // value only on success.
      ASSERT_TRUE(resolved) << c.typed << ": " << resolved.error();
      EXPECT_EQ(*resolved, c.resolved) << c.typed;
    } else {
      ASSERT_FALSE(resolved) << c.typed;
      EXPECT_EQ(resolved.error(), "Type a full path, starting with / or ~");
    }
  }
  EXPECT_EQ(CrumbsOf("/home/me"),
            (std::vector<FolderCrumb>{
                {"/", "/"}, {"home", "/home"}, {"me", "/home/me"}}));
  EXPECT_EQ(CrumbsOf("/"), (std::vector<FolderCrumb>{{"/", "/"}}));
}

TEST(FolderBrowserTest, TypedWindowsPathsResolveAgainstTheProfileFolder) {
  if (!kOnWindows) GTEST_SKIP() << "the cases are Windows paths";
  const std::string home = "C:\\Users\\me";
  // Either slash is accepted and comes out as a backslash, a drive letter is upper-cased, and ".."
  // cannot climb above the drive.
  const struct {
    const char* typed;
    const char* resolved;  // nullptr: refused
  } kCases[] = {
      {"~", "C:\\Users\\me"},
      {"~\\Saved Games\\", "C:\\Users\\me\\Saved Games"},
      {"~/Saved Games", "C:\\Users\\me\\Saved Games"},
      {"d:/Games//DCS World/.", "D:\\Games\\DCS World"},
      {"C:\\..\\..", "C:\\"},
      {"\\\\server\\share\\DCS", "\\\\server\\share\\DCS"},
      {"C:Games", nullptr},  // relative to the drive's current folder
      {"\\Games", nullptr},  // relative to the current drive
      {"Games", nullptr},
  };
  for (const auto& c : kCases) {
    auto resolved = ResolveTypedPath(c.typed, home);
    if (c.resolved) {
      ASSERT_TRUE(resolved) << c.typed << ": " << resolved.error();
      EXPECT_EQ(*resolved, c.resolved) << c.typed;
    } else {
      ASSERT_FALSE(resolved) << c.typed;
      EXPECT_EQ(resolved.error(),
                "Type a full path, starting with a drive such as C:\\ or "
                "with ~");
    }
  }
  // The drive's crumb keeps its backslash, since "D:" alone would mean the current folder on that
  // drive.
  EXPECT_EQ(CrumbsOf("D:\\Games\\DCS"),
            (std::vector<FolderCrumb>{{"D:\\", "D:\\"},
                                      {"Games", "D:\\Games"},
                                      {"DCS", "D:\\Games\\DCS"}}));
}

TEST(FolderBrowserTest, ListsFolderNamesOnly) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir / "b-folder");
  fs::create_directories(dir / "A folder");
  fs::create_directories(dir / ".wine");
  // Serves three checks: a plain file must not be listed, nor a link to it, and browsing it must
  // fail as not a directory.
  dir.Put("notes.lua", "secret");
  // Links need privileges on Windows, and its names are never raw bytes.
  if (!kOnWindows) {
    // The byte 0xFF never occurs in UTF-8, so this folder is expected to be missing from the
    // listing.
    fs::create_directories(dir / "bad\xff");
    fs::create_directory_symlink(dir / "A folder", dir / "link");
    fs::create_symlink(dir / "notes.lua", dir / "file-link");
    fs::create_symlink(dir / "gone", dir / "dangling");
  }

  auto view = BrowseFolder(dir.path());
  ASSERT_TRUE(view) << view.error();
  std::vector<std::string> names;
  for (const FolderCrumb& folder : view->folders) {
    names.push_back(folder.name);
    // For "link" this means the path stays that of the link itself, not of the folder it points
    // to.
    EXPECT_EQ(folder.path, dir / folder.name);
  }
  // Names starting with a dot come last, although "." sorts before letters in byte order.
  if (kOnWindows) {
    EXPECT_EQ(names,
              (std::vector<std::string>{"A folder", "b-folder", ".wine"}));
  } else {
    EXPECT_EQ(names, (std::vector<std::string>{"A folder", "b-folder", "link",
                                               ".wine"}));
  }
  EXPECT_EQ(view->crumbs.back().path, dir.path());

  auto missing = BrowseFolder(dir / "gone");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            dir / "gone" + ": " +
                SystemText("No such file or directory", kErrorPathNotFound));
  auto file = BrowseFolder(dir / "notes.lua");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), dir / "notes.lua" + ": " +
                              SystemText("Not a directory", kErrorDirectory));
}

TEST(FolderBrowserTest, ListsOnlyTheFirstFoldersInTheOrderShown) {
  TempDir dir;
  namespace fs = std::filesystem;
  for (const char* name : {"b", "A", "c", ".x", ".a"}) {
    fs::create_directories(dir / name);
  }
  // Its name would sort first, so counting it by mistake would shift the names or raise the number
  // left out.
  dir.Put("0-file", "not a folder");
  // Sorting comes before cutting: with a limit of 4, the five folders lose ".x", the last one
  // shown, and more is 1. A limit of 5 is the boundary where nothing is left out.
  const struct {
    size_t at_most;
    std::vector<std::string> listed;
    size_t more;
  } kCases[] = {
      {10, {"A", "b", "c", ".a", ".x"}, 0},
      {5, {"A", "b", "c", ".a", ".x"}, 0},
      {4, {"A", "b", "c", ".a"}, 1},
      {2, {"A", "b"}, 3},
      {0, {}, 5},
  };
  for (const auto& c : kCases) {
    auto view = BrowseFolder(dir.path(), c.at_most);
    ASSERT_TRUE(view) << view.error();
    std::vector<std::string> names;
    for (const FolderCrumb& folder : view->folders) {
      names.push_back(folder.name);
      EXPECT_EQ(folder.path, dir / folder.name);
    }
    EXPECT_EQ(names, c.listed) << "at most " << c.at_most;
    EXPECT_EQ(view->more, c.more) << "at most " << c.at_most;
  }
}

TEST(FolderBrowserTest, AListingOfAVeryLargeFolderSaysHowManyItLeftOut) {
  TempDir dir;
  // Every third name in capitals: Windows order ignores case, byte order
  // would not.
  std::vector<std::string> names;
  for (size_t i = 0; i < kListedFoldersAtMost + 5; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, i % 3 == 0 ? "D%05zu" : "d%05zu", i);
    names.push_back(name);
    std::filesystem::create_directory(dir / name);
  }
  auto listing = BrowseTypedPath(dir.path(), dir.path());
  ASSERT_TRUE(listing) << listing.error();
  // Must stop the test on a mismatch, as the loop below indexes up to this size.
  ASSERT_EQ(listing->folders.size(), kListedFoldersAtMost);
  for (size_t i = 0; i < kListedFoldersAtMost; ++i) {
    // In byte order D00003 would follow D00000 at once; here d00001 has to come second.
    ASSERT_EQ(listing->folders[i].name, names[i]) << i;
  }
  EXPECT_EQ(listing->more, 5u);
  EXPECT_EQ(listing->more_text, "and 5 more \u2014 type a path");

  // The first folder made above is empty, so nothing is left out and the text must be empty too,
  // not "and 0 more".
  auto all = BrowseTypedPath(dir / names.front(), dir.path());
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->more, 0u);
  EXPECT_EQ(all->more_text, "");
}

}  // namespace
}  // namespace stickwise
