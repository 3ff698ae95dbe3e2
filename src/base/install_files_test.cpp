/*
 * Runs the install scan, text reading, backup-keeping writes and registry discovery against real
 * files in temporary folders, comparing whole results: paths in order, exact error text and the
 * folder's contents afterwards. Writes are made to fail either by wrapping the WriteSteps that
 * WriteKeepingBackup takes or by filling a small mounted disk. Registry lookups go to a fake
 * registry held by a fixture, which must be filled before DcsInstalls is called. Cases that depend
 * on the platform or on the user's privileges branch or skip at run time.
 */
#include "base/install_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/fake_registry.h"
#include "base/posix_files.h"
#include "base/small_disk.h"
#include "base/temp_dir.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the scan's order, so a test can check names and order together without spelling out the
// full paths.
std::vector<std::string> Paths(const std::vector<ScanEntry>& entries) {
  std::vector<std::string> paths;
  for (const ScanEntry& entry : entries) paths.push_back(entry.path);
  return paths;
}

// ASSERT macros cannot be used here because they return without a value. A failed scan is
// therefore recorded with EXPECT and yields an empty list, which the caller can compare without
// touching a missing result.
std::vector<std::string> ScannedPaths(const std::string& root) {
  Result<std::vector<ScanEntry>> entries = ScanInstall(root);
  EXPECT_TRUE(entries.ok()) << entries.error();
  return entries.ok() ? Paths(*entries) : std::vector<std::string>{};
}

// ---- scan_install -----------------------------------------------------------

TEST(ScanInstallTest, ListsLuaFilesOutsideTheBulkyFoldersInAFixedOrder) {
  TempDir tmp;
  const std::string aircraft = "DCS World/Mods/aircraft/F-16C/";
  tmp.Put("DCS World/Config/Input/Aircrafts/common_joystick_binding.lua");
  tmp.Put(aircraft + "Input/F-16C/joystick/default.lua");
  tmp.Put(aircraft + "Input/F-16C/joystick/Throttle.diff.lua");
  tmp.Put(aircraft + "Input/F-16C/joystick/notes.txt");
  // The extension has to match in upper case too, while notes.txt beside it must not be listed.
  tmp.Put(aircraft + "Input/F-16C/keyboard/DEFAULT.LUA");
  tmp.Put(aircraft + "Liveries/F-16C/default/description.lua");
  // A skipped name counts at any depth and in any letter case, so this folder is left out although
  // its parent Scripts is read.
  tmp.Put(aircraft + "Cockpit/Scripts/LIVERIES/x.lua");
  tmp.Put(aircraft + "Cockpit/Scripts/command_defs.lua");
  tmp.Put("DCS World/Bazar/World/x.lua");
  tmp.Put("DCS World/Scripts/Textures.lua");  // a file, not a folder
  tmp.Put("DCS World/TexturesPack/a.lua");    // whole names only
  tmp.Put("DCS World/readme.txt");

  // With Bazar dropped, the root lists Config, Mods, Scripts, TexturesPack, and they come off the
  // stack in reverse. Under F-16C, Input is read before Cockpit, and keyboard before joystick, for
  // the same reason. Within joystick, default.lua precedes Throttle.diff.lua because letter case
  // is ignored; plain byte order would put the capital T first.
  Result<std::vector<ScanEntry>> entries = ScanInstall(tmp / "DCS World");
  ASSERT_TRUE(entries.ok()) << entries.error();
  // Each folder's files come as it is listed; its sub-folders then wait on a
  // stack, so the last one listed is read first.
  EXPECT_THAT(Paths(*entries),
              ElementsAre("DCS World/TexturesPack/a.lua",
                          "DCS World/Scripts/Textures.lua",
                          aircraft + "Input/F-16C/keyboard/DEFAULT.LUA",
                          aircraft + "Input/F-16C/joystick/default.lua",
                          aircraft + "Input/F-16C/joystick/Throttle.diff.lua",
                          aircraft + "Cockpit/Scripts/command_defs.lua",
                          "DCS World/Config/Input/Aircrafts/"
                          "common_joystick_binding.lua"));
  // `path` starts at the root's own name, while `full` is where the file lies on disk. Index 3 is
  // the first joystick file in the order above.
  EXPECT_EQ((*entries)[3].full,
            tmp / (aircraft + "Input/F-16C/joystick/default.lua"));
}

TEST(ScanInstallTest, NeverEntersAFolderOfTheSkipSetInAnyLetterCase) {
  // The names are written out in lower case so that the loop below can derive the other spellings.
  // The size check catches a name lost or added by accident in this list.
  const std::vector<std::string> skipped = {
      "liveries", "textures",     "sounds",    "shapes",        "movies",
      "missions", "encyclopedia", "fonts",     "tracks",        "logs",
      "temp",     "shaders",      "meinit",    "views",         "doc",
      "docs",     "coremods",     "bazar",     "missioneditor", "dxgui",
      "demomods", "terrains",     "campaigns", "tech"};
  ASSERT_EQ(skipped.size(), 24u);
  TempDir tmp;
  tmp.Put("root/keep.lua");
  // The index picks the spelling: liveries (0) stays lower case, TEXTURES (1) is all capitals,
  // Sounds (2) has a capital first letter, and shapes (3) starts the cycle again.
  for (size_t i = 0; i < skipped.size(); ++i) {
    std::string name = skipped[i];
    if (i % 3 == 1) {
      for (char& c : name) c = static_cast<char>(toupper(c));
    } else if (i % 3 == 2) {
      name[0] = static_cast<char>(toupper(name[0]));
    }
    // Three places are tried for a name: directly under the root, further down, and in a
    // sub-folder of the skipped folder. The last would show up if only the folder's own files were
    // dropped and its sub-folders still read.
    tmp.Put("root/" + name + "/top.lua");
    tmp.Put("root/a/b/" + name + "/deep.lua");
    tmp.Put("root/a/b/" + name + "/inner/deeper.lua");
  }
  EXPECT_THAT(ScannedPaths(tmp / "root"), ElementsAre("root/keep.lua"));
}

TEST(ScanInstallTest, SkipSetComparesWholeLowerCasedNames) {
  EXPECT_TRUE(IsSkippedFolder("MissionEditor"));
  // The folding goes beyond ASCII: U+212A takes three bytes here and lower-cases to the single
  // letter k, so a byte-wise tolower would miss this name.
  EXPECT_TRUE(IsSkippedFolder("TRAC\xE2\x84\xAAS"));  // Kelvin sign: "tracks"
  EXPECT_FALSE(IsSkippedFolder("docs2"));
  EXPECT_FALSE(IsSkippedFolder("my liveries"));
  EXPECT_FALSE(IsSkippedFolder("Input"));
}

TEST(ScanInstallTest, NeitherEntersNorListsSymbolicLinks) {
  if (kOnWindows) GTEST_SKIP() << "symbolic links need privileges on Windows";
  TempDir tmp;
  tmp.Put("root/real/inner.lua");
  // Following this link would list inner.lua a second time under root/linked.
  ASSERT_TRUE(MakeSymlink((tmp / "root/real"), (tmp / "root/linked").c_str()));
  ASSERT_TRUE(MakeSymlink((tmp / "root/real/inner.lua"),
                          (tmp / "root/link.lua").c_str()));
  // This link points at a folder above the root, so a walk that followed it would come back to
  // root again and again.
  ASSERT_TRUE(MakeSymlink(tmp.path(), (tmp / "root/real/loop").c_str()));
  // The target does not exist, but the link's own name ends in .lua, so a check by name alone
  // would list it.
  ASSERT_TRUE(MakeSymlink("/nowhere", (tmp / "root/dangling.lua")));
  EXPECT_THAT(ScannedPaths(tmp / "root"), ElementsAre("root/real/inner.lua"));
}

TEST(ScanInstallTest, NamesThatAreNotUtf8GetReplacementCharacters) {
  TempDir tmp;
  if (kOnWindows) {
    // Windows names are UTF-16: a surrogate without its partner is what
    // cannot become UTF-8 there.
    std::wstring dir = L"dir", bad = L"bad";
    // 0xDC00 is the second half of a surrogate pair and 0xD800 the first half. Each stands alone
    // here, so neither has a UTF-8 form.
    dir.push_back(static_cast<wchar_t>(0xDC00));
    bad.push_back(static_cast<wchar_t>(0xD800));
    // Made under plain names and renamed: the streams cannot open such
    // a name.
    tmp.Put("root/dir/inner.lua");
    tmp.Put("root/bad.lua");
    const std::filesystem::path root = tmp / "root";
    std::error_code error;
    // The folder and the file are renamed separately, and the second rename runs only if the first
    // worked. The error_code overload reports a refusal instead of throwing, which lets the test
    // skip.
    std::filesystem::rename(root / L"dir", root / dir, error);
    if (!error) {
      std::filesystem::rename(root / L"bad.lua", root / (bad + L".lua"), error);
    }
    if (error) {
      GTEST_SKIP() << "this file system refuses names that are not UTF-16 "
                      "(Wine's does)";
    }
  } else {
    // The bytes 0xFE and 0xFF occur nowhere in valid UTF-8, so neither name can be decoded as it
    // stands.
    tmp.Put("root/dir\xFE/inner.lua");
    tmp.Put("root/bad\xFF.lua");
  }
  Result<std::vector<ScanEntry>> entries = ScanInstall(tmp / "root");
  ASSERT_TRUE(entries.ok()) << entries.error();
  // EF BF BD is U+FFFD, one for the single bad unit in each name. The file directly under root
  // comes before the one in the sub-folder, as files are listed before sub-folders are read.
  EXPECT_THAT(Paths(*entries), ElementsAre("root/bad\xEF\xBF\xBD.lua",
                                           "root/dir\xEF\xBF\xBD/inner.lua"));
  // The full path carries the replacement character as well, not the raw byte or surrogate. The
  // check after it relies on this kind of clean-up, since nlohmann's dump() throws on invalid
  // UTF-8 by default.
  EXPECT_EQ((*entries)[1].full, tmp / "root/dir\xEF\xBF\xBD/inner.lua");
  // What the page receives is valid JSON text.
  EXPECT_NO_THROW((void)(*entries)[0].ToJson().dump());
}

// A root that is not a readable folder says what it is instead of reading
// as an installation without files.
TEST(ScanInstallTest, FailsForARootThatIsNotAReadableFolder) {
  TempDir tmp;
  const std::string missing = tmp / "no such folder";
  const std::string file = tmp.Put("plain.lua");
  std::vector<std::pair<std::string, std::string>> cases = {
      {missing, missing + " is not there"},
      {file, file + " is not a folder"},
  };
  // A FIFO and a device exist but are not folders, so they get the same message as a plain file,
  // not the one for a missing path.
  if (!kOnWindows) {
    const std::string fifo = tmp / "pipe";
    ASSERT_TRUE(MakeFifo(fifo));
    cases.emplace_back(fifo, fifo + " is not a folder");
    cases.emplace_back("/dev/zero", "/dev/zero is not a folder");
    // The superuser passes permission checks, so mode 0 would not make the folder unreadable and
    // the expected error would not come.
    if (!IsSuperUser()) {
      const std::string closed = tmp / "closed";
      std::filesystem::create_directory(closed);
      SetMode(closed, 0);
      cases.emplace_back(closed, closed + ": Permission denied");
    }
  }
  for (const auto& [root, message] : cases) {
    Result<std::vector<ScanEntry>> entries = ScanInstall(root);
    ASSERT_FALSE(entries.ok()) << root;
    EXPECT_EQ(entries.error(), message);
  }
  if (!kOnWindows) SetMode(tmp / "closed", 0755);
}

TEST(ScanInstallTest, TrailingSeparatorKeepsTheRootName) {
  TempDir tmp;
  tmp.Put("DCS World/Scripts/a.lua");
  // std::filesystem gives an empty filename for a path that ends in a separator. The entries must
  // still begin with "DCS World", and `full` must not gain a doubled slash.
  Result<std::vector<ScanEntry>> entries = ScanInstall(tmp / "DCS World/");
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_THAT(*entries,
              ElementsAre(ScanEntry{"DCS World/Scripts/a.lua",
                                    tmp / "DCS World/Scripts/a.lua"}));
}

TEST(ScanInstallTest, UnreadableFoldersAreLeftOut) {
  if (kOnWindows) GTEST_SKIP() << "permission bits are POSIX's";
  if (IsSuperUser()) GTEST_SKIP() << "root reads every folder";
  TempDir tmp;
  tmp.Put("root/open/a.lua");
  std::string closed = tmp.Put("root/closed/b.lua");
  // Below the root, a folder that cannot be read is passed over and the scan still succeeds. The
  // same mode on the root itself is an error, as the test for unreadable roots shows.
  SetMode((tmp / "root/closed").c_str(), 0);
  EXPECT_THAT(ScannedPaths(tmp / "root"), ElementsAre("root/open/a.lua"));
  // With mode 0 an ordinary user could not delete what the folder holds, so access is given back.
  SetMode((tmp / "root/closed").c_str(), 0755);
}

TEST(RootNameTest, IsTheLastPartOrDcs) {
  // Trailing slashes and a final "." are dropped before the last part is taken. When no usable
  // name is left, as for "/", the empty string or ".", the result is DCS. A final ".." is not
  // resolved against the parts before it, so "/games/.." also gives DCS.
  const std::pair<std::string, std::string> cases[] = {
      {"/games/DCS World", "DCS World"},
      {"/games/DCS World/", "DCS World"},
      {"/games/DCS World//", "DCS World"},
      {"/games/DCS World/.", "DCS World"},
      {"relative", "relative"},
      {"/", "DCS"},
      {"", "DCS"},
      {".", "DCS"},
      {"/games/..", "DCS"},
  };
  for (const auto& [root, name] : cases) {
    EXPECT_EQ(RootName(root), name) << root;
  }
}

TEST(WalkFolderTest, ReportsProgressEvery400FilesAndAtTheEnd) {
  TempDir tmp;
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    // Zero padding makes name order equal numeric order, so the first 400 files are f000 to f399.
    snprintf(name, sizeof name, "root/sub/f%03d.lua", i);
    tmp.Put(name);
  }
  std::vector<std::string> reports;
  // `scanned` counts the files the filter turns down as well. The filter keeps names ending in 0,
  // one in ten: 40 of the first 400, 80 of 800 and 100 of 1000. As 1000 is not a multiple of 400,
  // the last report is the closing one, and it names the root instead of the sub-folder.
  Result<std::vector<ScanEntry>> entries = WalkFolder(
      tmp / "root",
      [](std::string_view path) { return path.ends_with("0.lua"); },
      [&](const WalkProgress& p) {
        reports.push_back(std::to_string(p.scanned) + " " +
                          std::to_string(p.kept) + " " + p.where);
      });
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_EQ(entries->size(), 100u);
  EXPECT_THAT(reports, ElementsAre("400 40 root/sub", "800 80 root/sub",
                                   "1000 100 root"));
}

// ---- Listing order ----------------------------------------------------------

TEST(WindowsOrderTest, ComparesUpperCasedUtf16CodeUnits) {
  std::vector<std::string> names = {"_x",
                                    "b",
                                    "a1",
                                    "Z",
                                    "A",
                                    "\xC3\xA9" /* é */,
                                    "z2",
                                    "\xEF\xBC\x81" /* U+FF01 */,
                                    "\xF0\x9F\x98\x80" /* U+1F600 */,
                                    "a"};
  // Upper-casing decides where the underscore goes: it is 0x5F, after Z (0x5A), so "_x" follows
  // "z2". Had the names been lower-cased, it would come before a (0x61) and lead the list.
  std::sort(names.begin(), names.end(), WindowsNameLess);
  // "A" and "a" are equal upper-cased and fall back to byte order; é
  // upper-cases to U+00C9; the emoji's surrogates (U+D83D) come before
  // U+FF01 although its UTF-8 bytes come after.
  EXPECT_THAT(names,
              ElementsAre("A", "a", "a1", "b", "Z", "z2", "_x", "\xC3\xA9",
                          "\xF0\x9F\x98\x80", "\xEF\xBC\x81"));
}

TEST(EndsWithIgnoringAsciiCaseTest, FoldsOnlyAsciiLettersOfTheText) {
  // A text equal to the suffix matches, and one that is a character shorter, or empty, must fail
  // without reading before its start. The dot stands for itself, so "diff_lua" fails, and an
  // accented á is not taken for a.
  const std::pair<std::string, bool> cases[] = {
      {"Stick {AB}.diff.lua", true}, {"Stick {AB}.DIFF.LUA", true},
      {".diff.lua", true},           {"diff.lua", false},
      {"Stick.diff.luax", false},    {"", false},
      {"Stick.diff_lua", false},     {"Stick.diff.lu\xC3\xA1", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(EndsWithIgnoringAsciiCase(text, ".diff.lua"), expected) << text;
  }
}

// ---- read_text --------------------------------------------------------------

TEST(ValidUtf8Test, ReplacesEachMaximalInvalidSubpartOnce) {
  // A lead byte and the continuations that could still follow it make one replacement: E2 82 gives
  // one. E0 must be followed by A0 to BF, so in E0 80 80 the bytes fail one by one and give three;
  // ED and F4 restrict their second byte in the same way. Literals are split after \xFF and \x98
  // because the next letter would otherwise be read as another hex digit. The NUL case needs an
  // explicit length, or the string would end at "a".
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},          // €
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600
      {"\xE2\x82", "\uFFFD"},                    // cut short at the end
      {"\xF0\x9F\x98"
       "A",
       "\uFFFD"
       "A"},                                             // cut short before A
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong lead
      {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80\x80", "\uFFFD\uFFFD"},                      // stray continuations
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(ValidUtf8(bytes), text) << ::testing::PrintToString(bytes);
  }
}

TEST(ReadTextTest, DecodesLossilyAndKeepsBomAndLineEnds) {
  TempDir tmp;
  // The first three bytes are the UTF-8 byte order mark, which stays in the text as U+FEFF. The
  // file mixes CRLF and LF so that any conversion of line ends would show.
  std::string path = tmp.Put("f.lua", "\xEF\xBB\xBFline1\r\nbad \xFF here\n");
  Result<std::string> text = ReadText(path);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "\uFEFFline1\r\nbad \uFFFD here\n");
}

TEST(ReadTextTest, FailureNamesThePathAsPassedAndTheSystemText) {
  TempDir tmp;
  std::string missing = tmp / "nothing here.lua";
  Result<std::string> text = ReadText(missing);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(),
            missing + ": " +
                SystemText("No such file or directory", kErrorFileNotFound));

  // A folder fails with the system's own text after a colon, unlike a FIFO or a device, which
  // ReadText refuses with "is not a regular file".
  text = ReadText(tmp.path());
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), tmp.path() + ": " +
                              SystemText("Is a directory", kErrorAccessDenied));
}

TEST(ReadTextTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
  if (kOnWindows) GTEST_SKIP() << "symbolic links need privileges on Windows";
  if (kOnWindows) GTEST_SKIP() << "Windows has no FIFOs or /dev/zero";
  TempDir tmp;
  // A FIFO nobody writes to would hold a plain read forever, /dev/zero
  // never ends; a link to either is refused the same way.
  const std::string fifo = tmp / "pipe.lua";
  ASSERT_TRUE(MakeFifo(fifo));
  const std::string link = tmp / "zero.diff.lua";
  ASSERT_TRUE(MakeSymlink("/dev/zero", link));
  // The message names the link itself, not the /dev/zero it leads to. The explicit std::string
  // gives the braced list one element type.
  for (const std::string& path : {fifo, std::string("/dev/zero"), link}) {
    Result<std::string> text = ReadText(path);
    ASSERT_FALSE(text.ok()) << path;
    EXPECT_EQ(text.error(), path + " is not a regular file");
  }
}

TEST(ReadTextTest, AtMostRefusesAFileOverTheLimit) {
  TempDir tmp;
  const std::string path = tmp.Put("p.lua", "0123456789");
  // The limit is inclusive: ten bytes fit a limit of 10 and are refused at 9. The last argument is
  // appended to the path as it is, hence its leading space.
  Result<std::string> fits = ReadTextAtMost(path, 10, " is too big");
  ASSERT_TRUE(fits.ok()) << fits.error();
  EXPECT_EQ(*fits, "0123456789");
  Result<std::string> over = ReadTextAtMost(path, 9, " is too big");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), path + " is too big");
}

// ---- write_file -------------------------------------------------------------

// The names in `folder`, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order. This sort is by byte, so capitals come first:
  // "Stick.diff.lua" stands before "pipe.diff.lua".
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFileTest, KeepsOneGenerationAsBackupAndSaysWhenItMadeOne) {
  TempDir tmp;
  std::string path = tmp / "Throttle.diff.lua";
  // The first write finds no file and so reports no backup. The second moves "first" to the
  // backup, and the third replaces that with "second", so "first" is gone at the end.
  const struct {
    const char* text;
    std::optional<std::string> backup;
  } writes[] = {{"first", std::nullopt},
                {"second", path + ".backup"},
                {"third", path + ".backup"}};
  for (const auto& write : writes) {
    Result<WrittenFile> written = WriteFile(path, write.text);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(*written, (WrittenFile{path, write.backup}));
  }
  EXPECT_EQ(Slurp(path), "third");
  EXPECT_EQ(Slurp(path + ".backup"), "second");
  // Exactly two names may remain: no temporary file and no second generation of backup.
  EXPECT_THAT(NamesIn(tmp.path()),
              ElementsAre("Throttle.diff.lua", "Throttle.diff.lua.backup"));
}

TEST(WriteFileTest, CreatesMissingFoldersAndWritesBytesUnchanged) {
  TempDir tmp;
  std::string path = tmp / "a/b/c/profile.diff.lua";
  // CRLF, a bare LF, a tab, non-ASCII letters and a missing final line end would each reveal a
  // text-mode conversion. The literal is split before "e" because \x9F would otherwise take it as
  // a further hex digit.
  const std::string contents =
      "local diff = {\r\n\t[\"name\"] = \"Gr\xC3\xBC\xC3\x9F"
      "e\",\n}";
  ASSERT_TRUE(WriteFile(path, contents).ok());
  EXPECT_EQ(Slurp(path), contents);
  EXPECT_FALSE(fs::exists(path + ".backup"));
}

TEST(WriteFileTest, RefusalsAndFailuresNameThePathAndTouchNothing) {
  if (kOnWindows) GTEST_SKIP() << "Windows has no FIFOs or /dev/zero";
  TempDir tmp;
  tmp.Put("plain", "a file");
  tmp.Put("Data/notes.txt", "real data");
  tmp.Put("Stick.diff.lua", "old");
  // Putting a file below this name makes the backup path a folder, so the old contents have
  // nowhere to go and the write must be refused before Stick.diff.lua changes.
  tmp.Put("Stick.diff.lua.backup/keep.txt", "kept");
  const std::string fifo = tmp / "pipe.diff.lua";
  ASSERT_TRUE(MakeFifo(fifo));
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {tmp / "plain/sub/x.lua", tmp / "plain/sub/x.lua: Not a directory"},
      // A folder of real data is never moved aside for a file.
      {tmp / "Data", tmp / "Data is a folder"},
      {tmp / "Stick.diff.lua", tmp / "Stick.diff.lua.backup is a folder"},
      {fifo, fifo + " is not a regular file"},
  };
  for (const Case& c : cases) {
    Result<WrittenFile> written = WriteFile(c.path, "new");
    ASSERT_FALSE(written.ok()) << c.path;
    EXPECT_EQ(written.error(), c.message);
  }
  EXPECT_EQ(Slurp(tmp / "Data/notes.txt"), "real data");
  EXPECT_EQ(Slurp(tmp / "Stick.diff.lua"), "old");
  EXPECT_EQ(Slurp(tmp / "Stick.diff.lua.backup/keep.txt"), "kept");
  // No temporary file may be left behind by a refusal, and no folder may have been made for the
  // path under "plain".
  EXPECT_THAT(NamesIn(tmp.path()),
              ElementsAre("Data", "Stick.diff.lua", "Stick.diff.lua.backup",
                          "pipe.diff.lua", "plain"));
}

// The real steps, with the `fail_at`-th step that changes anything
// (writing the temporary file, a swap, a rename) failing, and swaps
// reported unsupported when `can_swap` is false.
WriteSteps FailingSteps(int fail_at, bool can_swap, int* taken) {
  WriteSteps real = WriteSteps::Real();
  WriteSteps steps = real;
  // The copies of this lambda share one counter through `taken`, so steps are numbered across all
  // three kinds. The int must outlive the returned steps and start at 0. Comparing with == makes
  // exactly one step fail, so any step that undoes earlier work afterwards runs for real.
  auto fails = [fail_at, taken] { return ++*taken == fail_at; };
  steps.write_temp = [real, fails](const std::string& folder,
                                   std::string_view name,
                                   std::string_view bytes) {
    if (fails()) return Result<std::string>(Error("injected"));
    return real.write_temp(folder, name, bytes);
  };
  steps.exchange = [real, fails, can_swap](const std::string& a,
                                           const std::string& b) {
    // The step is counted before support is looked at, so a swap that would be unsupported can
    // also be the one that fails. An error means the swap went wrong, while a false value only
    // says it is not available.
    if (fails()) return Result<bool>(Error("injected"));
    if (!can_swap) return Result<bool>(false);
    return real.exchange(a, b);
  };
  steps.rename = [real, fails](const std::string& from, const std::string& to) {
    if (fails()) return Status(Error("injected"));
    return real.rename(from, to);
  };
  return steps;
}

TEST(WriteKeepingBackupTest, AFailureAtAnyStepLeavesTheFilesAsTheyWere) {
  struct Case {
    const char* what;
    bool can_swap;
    bool has_backup;
  } cases[] = {
      {"swap, earlier backup", true, true},
      {"swap, no backup yet", true, false},
      {"renames only, earlier backup", false, true},
      {"renames only, no backup yet", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fail the first step, then the second, and so on, until the write
    // gets through.
    for (int fail_at = 1;; ++fail_at) {
      SCOPED_TRACE(fail_at);
      // Every attempt gets a fresh folder and a fresh count, so nothing left by one failure can
      // affect the next.
      TempDir tmp;
      const std::string path = tmp.Put("Stick.diff.lua", "current");
      if (c.has_backup) tmp.Put("Stick.diff.lua.backup", "previous");
      const std::vector<std::string> before = NamesIn(tmp.path());
      int taken = 0;
      Result<WrittenFile> written = WriteKeepingBackup(
          path, "new", FailingSteps(fail_at, c.can_swap, &taken));
      if (written.ok()) {
        EXPECT_GT(fail_at, 2);  // at least the temporary file and a move
        EXPECT_EQ(Slurp(path), "new");
        // Whether or not an earlier backup existed, the backup now holds "current"; "previous" has
        // been dropped.
        EXPECT_EQ(Slurp(path + ".backup"), "current");
        EXPECT_THAT(NamesIn(tmp.path()),
                    ElementsAre("Stick.diff.lua", "Stick.diff.lua.backup"));
        break;
      }
      // The error names the file the caller asked for, not the temporary file or the backup the
      // failing step worked on.
      EXPECT_EQ(written.error(), path + ": injected");
      EXPECT_EQ(Slurp(path), "current");
      if (c.has_backup) {
        EXPECT_EQ(Slurp(path + ".backup"), "previous");
      }
      // Comparing the names finds a leftover temporary file, and in the cases without an earlier
      // backup it also finds one that should have been taken back.
      EXPECT_EQ(NamesIn(tmp.path()), before);
    }
  }
}

TEST(WriteKeepingBackupTest, AFullDiskKeepsTheGoodCopies) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const std::string path = disk / "Stick.diff.lua";
  // Different digits and lengths make a truncated or mixed-up copy easy to tell from a whole one.
  const std::string first(6000, '1');
  const std::string second(7000, '2');
  ASSERT_TRUE(WriteFile(path, first).ok());
  ASSERT_TRUE(WriteFile(path, second).ok());
  ASSERT_TRUE(disk.Fill());
  // Larger than anything the full disk has left.
  const std::string third(20000, '3');
  // The second attempt shows that the first failure left nothing behind that changes the outcome
  // or uses up the good copies.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Result<WrittenFile> written = WriteFile(path, third);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), path + ": No space left on device");
    EXPECT_EQ(Slurp(path), second);
    EXPECT_EQ(Slurp(path + ".backup"), first);
    EXPECT_THAT(disk.Names(),
                ElementsAre("Stick.diff.lua", "Stick.diff.lua.backup"));
  }
  // Once there is room, the same write succeeds and moves `second` to the backup, so the earlier
  // failures have not disturbed the rotation.
  disk.Free();
  ASSERT_TRUE(WriteFile(path, third).ok());
  EXPECT_EQ(Slurp(path), third);
  EXPECT_EQ(Slurp(path + ".backup"), second);
}

// ---- dcs_installs -----------------------------------------------------------

constexpr const char* kRelease = "SOFTWARE\\Eagle Dynamics\\DCS World";
constexpr const char* kOpenBeta =
    "SOFTWARE\\Eagle Dynamics\\DCS World OpenBeta";

// Builds installation folders on disk and registers them in a fake registry, which MakeSources
// hands to DcsInstalls. The sources point at the fixture's own registry, so they must not be used
// after the fixture is gone.
class DcsInstallsTest : public ::testing::Test {
 protected:
  // An installation folder holding Mods.
  std::string Install(std::string_view name) {
    // The Mods sub-folder is what makes a folder count as an installation; a registered folder
    // without it is dropped.
    tmp_.Folder(std::string(name) + "/Mods");
    return tmp_ / name;
  }
  void Register(RegistryHive hive, const char* key, const std::string& path) {
    registry_.At(hive, key).Set("Path", path);
  }
  DiscoverySources MakeSources(std::optional<std::string> profile) {
    DiscoverySources sources;
    sources.registry = &registry_;
    // `profile` is captured by value because the lambda is called after MakeSources has returned.
    // Any name other than USERPROFILE reads as unset.
    sources.getenv = [profile](const char* name) {
      return std::string_view(name) == "USERPROFILE" ? profile : std::nullopt;
    };
    return sources;
  }
  std::string Profile() { return tmp_.Folder("Users/pilot"); }

  TempDir tmp_;
  FakeRegistry registry_;
};

TEST_F(DcsInstallsTest, SameFolderUnderBothHivesGivesOneCurrentUserRecord) {
  std::string dcs = Install("DCS World");
  std::string profile = Profile();
  std::string saved = tmp_.Folder("Users/pilot/Saved Games/DCS");
  Register(RegistryHive::kCurrentUser, kRelease, dcs);
  Register(RegistryHive::kLocalMachine, kRelease, dcs);
  EXPECT_THAT(DcsInstalls(MakeSources(profile)),
              ElementsAre(InstallRecord{dcs, saved, "registry DCS World"}));
}

TEST_F(DcsInstallsTest, OpenBetaUsesItsOwnSavedGamesFolderAndNullWhenMissing) {
  std::string release = Install("release");
  std::string beta = Install("beta");
  std::string profile = Profile();
  std::string saved_beta = tmp_.Folder("Users/pilot/Saved Games/DCS.openbeta");
  // Only the OpenBeta folder exists under Saved Games, so the release record gets no saved path
  // instead of borrowing the other product's.
  Register(RegistryHive::kLocalMachine, kRelease, release);
  Register(RegistryHive::kLocalMachine, kOpenBeta, beta);
  EXPECT_THAT(
      DcsInstalls(MakeSources(profile)),
      ElementsAre(
          InstallRecord{release, std::nullopt, "registry DCS World"},
          InstallRecord{beta, saved_beta, "registry DCS World OpenBeta"}));
  // Without USERPROFILE nothing is known about Saved Games.
  EXPECT_THAT(
      DcsInstalls(MakeSources(std::nullopt)),
      ElementsAre(
          InstallRecord{release, std::nullopt, "registry DCS World"},
          InstallRecord{beta, std::nullopt, "registry DCS World OpenBeta"}));
}

TEST_F(DcsInstallsTest, DropsFoldersWithoutModsAndEntriesWithoutPath) {
  std::string dcs = Install("DCS World");
  std::string bare = tmp_.Folder("bare");
  // The first three entries each fall out for another reason: a folder without Mods, an empty Path
  // and a key with no Path at all. Only the fourth qualifies, and its record names OpenBeta as the
  // source.
  Register(RegistryHive::kCurrentUser, kRelease, bare);
  registry_.At(RegistryHive::kCurrentUser, kOpenBeta).Set("Path", "");
  registry_.At(RegistryHive::kLocalMachine, kRelease).Set("Version", "2.9");
  Register(RegistryHive::kLocalMachine, kOpenBeta, dcs);
  EXPECT_THAT(DcsInstalls(MakeSources(std::nullopt)),
              ElementsAre(InstallRecord{dcs, std::nullopt,
                                        "registry DCS World OpenBeta"}));
}

TEST_F(DcsInstallsTest, MergesOnlyNeighboursIgnoringAsciiCase) {
  std::string upper = Install("DCS World");
  std::string lower = Install("dcs world");
  std::string other = Install("Other");
  Register(RegistryHive::kCurrentUser, kRelease, upper);
  Register(RegistryHive::kCurrentUser, kOpenBeta, lower);  // merged
  Register(RegistryHive::kLocalMachine, kRelease, other);
  Register(RegistryHive::kLocalMachine, kOpenBeta, upper);  // not a neighbour
  // The current user's hive is read first, and within a hive the release before OpenBeta, giving
  // upper, lower, other, upper. The second merges into the first, whose path and source stay. The
  // last equals the first but follows `other`, so it keeps its own record.
  EXPECT_THAT(
      DcsInstalls(MakeSources(std::nullopt)),
      ElementsAre(
          InstallRecord{upper, std::nullopt, "registry DCS World"},
          InstallRecord{other, std::nullopt, "registry DCS World"},
          InstallRecord{upper, std::nullopt, "registry DCS World OpenBeta"}));
}

TEST_F(DcsInstallsTest, UnopenableKeysAreSkippedAndNoRegistryGivesNothing) {
  std::string dcs = Install("DCS World");
  Register(RegistryHive::kCurrentUser, kRelease, dcs);
  // The key exists and holds a good path, but opening it fails. The search must go on to the local
  // machine entry instead of stopping there.
  registry_.At(RegistryHive::kCurrentUser, kRelease).refuse_open = true;
  Register(RegistryHive::kLocalMachine, kRelease, dcs);
  EXPECT_THAT(
      DcsInstalls(MakeSources(std::nullopt)),
      ElementsAre(InstallRecord{dcs, std::nullopt, "registry DCS World"}));
  // Default-constructed sources give an empty list, not a failure.
  EXPECT_THAT(DcsInstalls(DiscoverySources{}), IsEmpty());
}

}  // namespace
}  // namespace stickwise
