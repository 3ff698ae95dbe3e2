#include "data/profile_names.h"

#include <gtest/gtest.h>

namespace stickwise {
namespace {

TEST(ProfileNamesTest, DeviceNameFromFileName) {
  struct Case {
    const char* device_file_name;
    const char* want;
  } cases[] = {
      {"X-56 Stick {AB12CD34-0000-0000-0000-000000000000}", "X-56 Stick"},
      {"Throttle", "Throttle"},
      {"  T.16000M  ", "T.16000M"},
      {" VKBsim Gladiator EVO  R   {94DD8ED0-2B9A-11ee-800D-444553540000}",
       "VKBsim Gladiator EVO  R"},
      {"Stick {AB} x", "Stick {AB} x"},  // text after the braces
      {"Stick {AB} \t", "Stick"},        // only white space after them
      {"Stick {}", "Stick {}"},          // an empty group is no GUID
      {"A {B} {C}", "A {B}"},            // the last group is the GUID
      {"A {B{C}", "A"},                  // from the earliest possible brace
      {"{AB}", ""},
      {"Stick\n{AB}", "Stick"},                // white space before the brace
      {"St\nick {AB}", "St\nick {AB}"},        // the name itself is one line
      {"Stick\xC2\xA0{AB}\xC2\xA0", "Stick"},  // no-break spaces
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitDeviceFileName(c.device_file_name), c.want)
        << c.device_file_name;
  }
}

TEST(ProfileNamesTest, FileNames) {
  EXPECT_EQ(DeviceFileNameOf("Stick {AB}.diff.lua"), "Stick {AB}");
  EXPECT_EQ(DeviceFileNameOf("Throttle.DIFF.LUA"), "Throttle");
  EXPECT_EQ(DeviceFileNameOf("default.lua"), "default.lua");
  EXPECT_EQ(DeviceFileNameOf(".diff.lua"), "");

  EXPECT_EQ(DownloadFileName("X-56 Stick"), "X-56 Stick.diff.lua");
  EXPECT_EQ(DownloadFileName("X-56 Stick.diff.lua"), "X-56 Stick.diff.lua");
  EXPECT_EQ(DownloadFileName("X-56 Stick.Diff.Lua"), "X-56 Stick.Diff.Lua");
  EXPECT_EQ(DownloadFileName("notes.lua"), "notes.lua.diff.lua");
  EXPECT_EQ(kProfileMimeType, "text/plain;charset=utf-8");
}

}  // namespace
}  // namespace stickwise
