#include "base/folder_browser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/platform.h"
#include "base/temp_dir.h"

namespace stickwise {
namespace {

TEST(FolderBrowserTest, TypedPathsResolveAgainstHome) {
  if (kPathSeparator != '/') GTEST_SKIP() << "the cases are POSIX paths";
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
  dir.Put("notes.lua", "secret");
  // Links need privileges on Windows, and its names are never raw bytes.
  if (!kOnWindows) {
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
    EXPECT_EQ(folder.path, dir / folder.name);
  }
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

}  // namespace
}  // namespace stickwise
