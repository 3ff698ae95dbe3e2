#include "base/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace stickwise {
namespace {

TEST(ParentToMakeTest, TakesOffTheLastPartAndStopsAtRootsAndDrives) {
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

}  // namespace
}  // namespace stickwise
