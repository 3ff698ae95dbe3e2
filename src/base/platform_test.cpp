/*
 * Checks how paths are split for MakeFolders, then how new and temporary files are written. The
 * splitting test works on strings alone, with further cases for Windows drives. The file tests
 * each use a TempDir of their own, so they share no state and can run in any order. They read the
 * files back to compare bytes, and compare error texts per platform.
 */
#include "base/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "base/temp_dir.h"

namespace stickwise {
namespace {

TEST(ParentToMakeTest, TakesOffTheLastPartAndStopsAtRootsAndDrives) {
  // The empty parent is what ends the recursion in MakeFolders: "/" and a bare name have nothing
  // above them to create.
  const struct {
    const char* path;
    const char* parent;
  } kCases[] = {
      {"/a/b/c", "/a/b"}, {"/a/b//", "/a"}, {"/a", "/"},
      {"/", ""},          {"name", ""},     {"", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParentToMake(c.path), c.parent) << c.path;
  }
  if (kOnWindows) {
    EXPECT_EQ(ParentToMake("C:\\Users\\me"), "C:\\Users");
    EXPECT_EQ(ParentToMake("C:\\Users"), "");  // the drive is never made
    EXPECT_EQ(ParentToMake("C:/Users/me/"), "C:/Users");
  }
}

TEST(WriteNewFileTest, WritesOnlyWhereNothingStands) {
  TempDir dir;
  // The length is given because the literal holds a NUL byte; the "\r\n" would show any line-end
  // translation.
  const std::string bytes("a\0b\r\n", 5);
  const std::string fresh = dir / "fresh";
  EXPECT_EQ(WriteNewFile(fresh, bytes).value(), true);
  EXPECT_EQ(Slurp(fresh), bytes);
  // A taken name is answered, not overwritten.
  EXPECT_EQ(WriteNewFile(fresh, "other").value(), false);
  EXPECT_EQ(Slurp(fresh), bytes);
  // Failures leave nothing behind.
  Result<bool> nowhere = WriteNewFile(dir / "missing/file", bytes);
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error(),
            SystemText("No such file or directory", kErrorPathNotFound));
}

TEST(WriteTempFileTest, NamesAHiddenNewFileAfterTheOneItStandsFor) {
  TempDir dir;
  Result<std::string> first = WriteTempFile(dir.path(), "pad.lua", "one");
  Result<std::string> second = WriteTempFile(dir.path(), "pad.lua", "two");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(*first, *second);
  EXPECT_EQ(Slurp(*first), "one");
  EXPECT_EQ(Slurp(*second), "two");
  const std::string name = std::filesystem::path(*first).filename().string();
  // ".pad.lua.", six letters or digits, ".tmp".
  ASSERT_EQ(name.size(), 9u + 6 + 4) << name;
  EXPECT_TRUE(name.starts_with(".pad.lua.") && name.ends_with(".tmp")) << name;
  // Skipping 9 characters in front and 4 behind leaves the six random ones.
  EXPECT_TRUE(std::all_of(name.begin() + 9, name.end() - 4, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c));
  })) << name;
  EXPECT_EQ(*first, JoinPath(dir.path(), name));

  // A long name is cut so that the whole stays within a file name's limit.
  Result<std::string> long_name =
      WriteTempFile(dir.path(), std::string(300, 'x'), "");
  ASSERT_TRUE(long_name.ok()) << long_name.error();
  // The 300-character name is cut to 200, which makes 212 in all.
  EXPECT_EQ(std::filesystem::path(*long_name).filename().string().size(),
            1 + 200 + 1 + 6 + 4);

  Result<std::string> nowhere = WriteTempFile(dir / "missing", "pad.lua", "");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error(),
            SystemText("No such file or directory", kErrorPathNotFound));
}

}  // namespace
}  // namespace stickwise
