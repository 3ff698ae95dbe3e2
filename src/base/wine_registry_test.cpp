/*
 * Feeds WineRegistry two small registry texts held in memory, one per hive, and checks what its
 * keys, subkeys and string values answer. The same texts serve several tests, so a changed line in
 * one can alter the counts, order or values another test expects. The last test leaves the
 * registry aside and builds a Wine prefix in a temporary folder, to check how PrefixPath turns a
 * Windows path into one on the disk.
 */
#include "base/wine_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "base/posix_files.h"
#include "base/temp_dir.h"

namespace stickwise {
namespace {

// The raw literal keeps every backslash, so the parser meets the doubled ones of the file format.
// Blob runs over two lines through its trailing backslash, and the default value after it must
// still parse.
constexpr char kMachine[] = R"(WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Eagle Dynamics\\DCS World] 1700000000
#time=1d9a8b7c6e5f4a3
"Path"="C:\\Program Files\\Eagle Dynamics\\DCS World"
"Plain"=str:"plain"
"Expand"=str(2):"%ProgramFiles%\\x"
"Count"=dword:00000001
"Blob"=hex:01,02,\
  03
@="default"

[Software\\Wine\\Drives] 1700000000
"c:"="hd"
)";

// DirectInput has no section of its own here, and the first device appears only through its
// Calibration\\0 section. The tests rely on both gaps.
constexpr char kUser[] = R"(WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

[System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\DirectInput\\VID_0738&PID_2221\\Calibration\\0] 1700000000
"OEMName"="Saitek Pro Flight X-56 Rhino Stick"

[System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\DirectInput\\VID_0738&PID_A221] 1700000000
"OEMName"="Saitek Pro Flight X-56 Rhino Throttle"

[Software\\Escapes] 1700000000
"User"="C:\\users\\J\xf6rg"
"Line"="a\nb\tc\"d\\e"
"Emoji"="\xd83d\xde00!"
"Lone"="\xd83dx"
"Hexnext"="\x00e9a"
)";

TEST(WineRegistryTest, OpensKeysIgnoringCaseAndReadsStringValues) {
  WineRegistry registry(kMachine, kUser);
  auto key = registry.Open(RegistryHive::kLocalMachine,
                           "SOFTWARE\\Eagle Dynamics\\DCS World");
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ((*key)->StringValue("Path"),
            "C:\\Program Files\\Eagle Dynamics\\DCS World");
  // Value names ignore case as well: the file spells this one "Plain".
  EXPECT_EQ((*key)->StringValue("plain"), "plain");
  EXPECT_EQ((*key)->StringValue("Expand"), "%ProgramFiles%\\x");
  EXPECT_EQ((*key)->StringValue("Count"), std::nullopt);  // not a string
  EXPECT_EQ((*key)->StringValue("Blob"), std::nullopt);

  // Each hive answers only from its own file.
  EXPECT_FALSE(registry.Open(RegistryHive::kCurrentUser,
                             "Software\\Eagle Dynamics\\DCS World"));
  auto missing = registry.Open(RegistryHive::kLocalMachine, "Software\\Nope");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "The system cannot find the file specified.");
}

TEST(WineRegistryTest, SubKeysAreImpliedByDeeperKeysInFileOrder) {
  WineRegistry registry("", kUser);
  auto key = registry.Open(RegistryHive::kCurrentUser,
                           "System\\CurrentControlSet\\Control\\"
                           "MediaProperties\\PrivateProperties\\DirectInput");
  ASSERT_TRUE(key.ok());
  ASSERT_EQ(*(*key)->SubKeyCount(), 2);
  EXPECT_EQ(*(*key)->SubKeyName(0), "VID_0738&PID_2221");
  EXPECT_EQ(*(*key)->SubKeyName(1), "VID_0738&PID_A221");
  EXPECT_FALSE((*key)->SubKeyName(2).ok());
  auto stick = (*key)->OpenSubKey("vid_0738&pid_2221");
  ASSERT_TRUE(stick.ok());
  // This key exists only because a deeper section names it. The OEMName in the file belongs to
  // Calibration\\0 and must not show up here.
  EXPECT_EQ((*stick)->StringValue("OEMName"), std::nullopt);
  auto calibration = (*stick)->OpenSubKey("Calibration");
  ASSERT_TRUE(calibration.ok());
  EXPECT_EQ(*(*calibration)->SubKeyCount(), 1);
}

TEST(WineRegistryTest, WineEscapesBecomeUtf8) {
  WineRegistry registry("", kUser);
  auto key = registry.Open(RegistryHive::kCurrentUser, "Software\\Escapes");
  ASSERT_TRUE(key.ok());
  // \xf6 is U+00F6, in UTF-8 C3 B6. The pair d83d de00 joins into U+1F600, while a lone d83d
  // becomes U+FFFD. An escape takes at most four digits, so the "a" after 00e9 stays a letter; the
  // expected text is split in two so that C++ does not read A9a as one escape.
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"User", "C:\\users\\J\xC3\xB6rg"},
      {"Line", "a\nb\tc\"d\\e"},
      {"Emoji", "\xF0\x9F\x98\x80!"},
      {"Lone", "\xEF\xBF\xBDx"},
      {"Hexnext",
       "\xC3\xA9"
       "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((*key)->StringValue(c.name), c.value) << c.name;
  }
}

TEST(PrefixPathTest, DrivesThroughDosdevicesWithCaseInsensitiveParts) {
  if (kOnWindows)
    GTEST_SKIP() << "the drive links of a Wine prefix are Linux's";
  TempDir tmp;
  std::string prefix = tmp.Folder("pfx");
  tmp.Folder("pfx/drive_c/Program Files/Eagle Dynamics/DCS World");
  tmp.Folder("pfx/dosdevices");
  tmp.Folder("games/DCS");
  // The relative target resolves from dosdevices, so it reaches pfx/drive_c.
  ASSERT_TRUE(MakeSymlink("../drive_c", (tmp / "pfx/dosdevices/c:")));
  ASSERT_TRUE(MakeSymlink((tmp / "games"), (tmp / "pfx/dosdevices/d:")));
  // The answer keeps the link c: in the path and takes the spelling of the folders on the disk.
  EXPECT_EQ(PrefixPath(prefix, "C:\\program files\\EAGLE DYNAMICS\\DCS World"),
            tmp / "pfx/dosdevices/c:/Program Files/Eagle Dynamics/DCS World");
  EXPECT_EQ(PrefixPath(prefix, "d:\\DCS"), tmp / "pfx/dosdevices/d:/DCS");
  EXPECT_EQ(PrefixPath(prefix, "E:\\nothing"), std::nullopt);
  EXPECT_EQ(PrefixPath(prefix, "\\\\server\\share"), std::nullopt);

  // Without dosdevices, C: is the prefix's drive_c.
  tmp.Folder("bare/drive_c/DCS");
  EXPECT_EQ(PrefixPath(tmp / "bare", "C:\\dcs"), tmp / "bare/drive_c/DCS");
}

}  // namespace
}  // namespace stickwise
