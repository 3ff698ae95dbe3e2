/*
 * Runs the input-folder functions against real files in a temporary Saved Games tree and against
 * an in-memory style FakeRegistry. A test builds its tree with Put and Folder, calls the function
 * on path(), and compares whole records, so order, letter case and paths are checked together.
 * Expected listings follow Windows order on every platform, and a few cases branch or skip on
 * kOnWindows where the file system itself behaves differently. Tests share nothing, as each makes
 * its own SavedGames or registry.
 */
#include "data/input_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/fake_registry.h"
#include "base/posix_files.h"
#include "base/temp_dir.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A Saved Games folder under the system's temporary folder, removed with all
// it holds when the test ends.
class SavedGames {
 public:
  // Makes the root alone. Config/Input does not exist until Put or Folder creates it, which the
  // missing-folder test relies on.
  SavedGames() : path_(MakeTempFolder("stickwise-")) {}
  ~SavedGames() {
    // With an error code, a failed removal is ignored instead of throwing filesystem_error out of
    // the destructor. Symbolic links are removed themselves, not followed.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would hold the same path, and whichever object died first would delete the folder under
  // the other.
  SavedGames(const SavedGames&) = delete;
  SavedGames& operator=(const SavedGames&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }
  std::string Input() const { return *this / "Config/Input"; }

  // Writes a file below Config/Input (and the folders above it).
  void Put(std::string_view relative, std::string_view contents = "") {
    std::string full = Input() + "/" + std::string(relative);
    // For a bare name such as "notes.txt" the parent is Config/Input itself, so this creates that
    // too.
    fs::create_directories(fs::path(full).parent_path());
    // The unnamed stream closes at the end of the statement, so the contents are on disk before
    // the caller goes on. Binary mode keeps line ends as given.
    std::ofstream(full, std::ios::binary) << contents;
  }
  void Folder(std::string_view relative) {
    fs::create_directories(Input() + "/" + std::string(relative));
  }

 private:
  std::string path_;
};

// A file that cannot be opened reads as an empty string, so compare the result with non-empty text
// to prove the file exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Names(const std::vector<InputFolder>& folders) {
  std::vector<std::string> names;
  for (const InputFolder& folder : folders) names.push_back(folder.name);
  return names;
}

// ---- input_folders ----------------------------------------------------------

TEST(InputFoldersTest, SortsByLowerCasedNameInByteOrder) {
  SavedGames saved;
  for (const char* name : {"F-16C", "FA-18C", "a-10c", "_Test"}) {
    saved.Folder(name);
  }
  // Windows' file names ignore letter case: "f-16c" is "F-16C" there.
  if (!kOnWindows) saved.Folder("f-16c");
  // A plain file next to the aircraft folders, which must not show up as one.
  saved.Put("notes.txt");
  Result<std::vector<InputFolder>> folders = InputFolders(saved.path());
  ASSERT_TRUE(folders.ok()) << folders.error();
  // "_" (0x5F) sorts before letters once lower-cased, although Windows lists
  // it after them; names equal when lower-cased keep their listing order.
  if (kOnWindows) {
    EXPECT_THAT(Names(*folders),
                ElementsAre("_Test", "a-10c", "F-16C", "FA-18C"));
  } else {
    // "F-16C" comes before "FA-18C" because "-" (0x2D) is below "a" (0x61) in the lower-cased
    // keys.
    EXPECT_THAT(Names(*folders),
                ElementsAre("_Test", "a-10c", "F-16C", "f-16c", "FA-18C"));
  }
}

TEST(InputFoldersTest, ListsProfilesOfTheJoystickFolderWithTheirLetterCase) {
  if (kOnWindows) GTEST_SKIP() << "symbolic links need privileges on Windows";
  SavedGames saved;
  saved.Put("F-16C_50/joystick/Throttle.DIFF.LUA");
  saved.Put("F-16C_50/joystick/notes.txt");
  saved.Put("F-16C_50/joystick/Stick {AB}.diff.lua");
  saved.Folder("F-16C_50/joystick/odd.diff.lua");  // folders count too
  // A sibling of the joystick folder; its profile must not be listed.
  saved.Put("F-16C_50/keyboard/Keyboard.diff.lua");
  saved.Folder("A-10C II");
  // Makes "joystick" a file, so listing it fails. SA342 is still expected below, with no profiles.
  saved.Put("SA342/joystick", "a file, not a folder");
  // The link is expected under its own name and path, but with the profiles of the folder it
  // points to.
  ASSERT_TRUE(MakeSymlink((saved.Input() + "/F-16C_50"),
                          (saved.Input() + "/Linked").c_str()));

  Result<std::vector<InputFolder>> folders = InputFolders(saved.path());
  ASSERT_TRUE(folders.ok()) << folders.error();
  // Profiles stay in listing order, which ignores letter case: "odd" precedes "Stick", although
  // "S" (0x53) is below "o" (0x6F) in byte order.
  const std::vector<std::string> f16 = {"odd.diff.lua", "Stick {AB}.diff.lua",
                                        "Throttle.DIFF.LUA"};
  EXPECT_THAT(
      *folders,
      ElementsAre(InputFolder{"A-10C II", saved.Input() + "/A-10C II", {}},
                  InputFolder{"F-16C_50", saved.Input() + "/F-16C_50", f16},
                  InputFolder{"Linked", saved.Input() + "/Linked", f16},
                  InputFolder{"SA342", saved.Input() + "/SA342", {}}));
}

TEST(InputFoldersTest, MissingInputGivesNothingAndAnUnlistableOneFails) {
  SavedGames saved;
  // Not even Config exists yet, so this takes the early return for a missing folder.
  Result<std::vector<InputFolder>> folders = InputFolders(saved.path());
  ASSERT_TRUE(folders.ok()) << folders.error();
  EXPECT_THAT(*folders, IsEmpty());
  EXPECT_THAT(KnownDevices(saved.path()), IsEmpty());

  fs::create_directories(saved / "Config");
  // Input now exists but is a file, so it passes the missing check and the listing itself fails.
  std::ofstream(saved.Input()) << "not a folder";
  folders = InputFolders(saved.path());
  ASSERT_FALSE(folders.ok());
  EXPECT_EQ(folders.error(), SystemText("Not a directory", kErrorDirectory));
  // The failure that InputFolders reports is swallowed here and gives an empty list.
  EXPECT_THAT(KnownDevices(saved.path()), IsEmpty());
}

// ---- known_devices ----------------------------------------------------------

TEST(KnownDevicesTest, OneRecordPerDistinctFileNameWithABrace) {
  SavedGames saved;
  const std::string x56 = "Saitek Pro Flight X-56 Rhino Stick {ABC}.diff.lua";
  saved.Put("A-10C II/joystick/" + x56);
  saved.Put("A-10C II/joystick/Stick.diff.lua");  // no " {"
  saved.Put("A-10C II/joystick/Pedals {P}.lua");  // not a profile
  saved.Put("F-16C_50/joystick/" + x56);          // seen already
  // Written before "Throttle {1}" on purpose: the expected order comes from the listing, not from
  // the order of creation.
  saved.Put("F-16C_50/joystick/Throttle {2}.DIFF.LUA");
  saved.Put("F-16C_50/joystick/Throttle {1}.diff.lua");
  saved.Put("F-16C_50/joystick/ {E}.diff.lua");  // empty device name
  // Lies directly in Config/Input, outside any aircraft folder, so the walk never reaches it as a
  // profile.
  saved.Put("loose.diff.lua");
  // A-10C II is listed first and supplies the X-56 record. In F-16C_50 the name starting with a
  // space leads, the repeated X-56 is passed over, and the two Throttle files differ in file name,
  // so both stay.
  EXPECT_THAT(
      KnownDevices(saved.path()),
      ElementsAre(KnownDevice{"Saitek Pro Flight X-56 Rhino Stick", x56},
                  KnownDevice{"", " {E}.diff.lua"},
                  KnownDevice{"Throttle", "Throttle {1}.diff.lua"},
                  KnownDevice{"Throttle", "Throttle {2}.DIFF.LUA"}));
}

// ---- joystick_ids -----------------------------------------------------------

constexpr const char* kDirectInput =
    "System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\"
    "DirectInput";

TEST(JoystickIdsTest, TakesOemNameFromTheKeyOrItsCalibration) {
  FakeRegistry registry;
  // A reference into the registry, so later changes through it affect the next JoystickIds call.
  FakeRegistry::Key& root =
      registry.At(RegistryHive::kCurrentUser, kDirectInput);
  root.Child("VID_0738&PID_2221")
      .Set("OEMName", "Saitek Pro Flight X-56 Rhino Stick");
  root.Child("VID_044F&PID_0404")
      .Child("Calibration")
      .Set("OEMName", "Throttle - HOTAS Warthog");
  // The empty value on the key itself is final: the name under Calibration must not be used in its
  // place.
  root.Child("EMPTY").Set("OEMName", "");
  root.Child("EMPTY").Child("Calibration").Set("OEMName", "not asked");
  root.Child("NONE").Set("Other", "x");
  // The name is enumerated but the key will not open. It must be skipped without losing the device
  // added after it.
  root.Child("LOCKED").Set("OEMName", "hidden");
  root.Child("LOCKED").refuse_open = true;
  root.Child("VID_231D&PID_0200").Set("OEMName", "VKB");
  Result<std::vector<JoystickId>> ids = JoystickIds(&registry);
  ASSERT_TRUE(ids.ok()) << ids.error();
  // Enumeration order is expected, not sorted order: 0738 stands before 044F.
  EXPECT_THAT(
      *ids,
      ElementsAre(
          JoystickId{"Saitek Pro Flight X-56 Rhino Stick", "VID_0738&PID_2221"},
          JoystickId{"Throttle - HOTAS Warthog", "VID_044F&PID_0404"},
          JoystickId{"VKB", "VID_231D&PID_0200"}));

  root.fail_name_at = 1;  // enumeration stops at the first failure
  // Index 0 still yields its name and index 1 fails, so the partial list comes back as a success.
  ids = JoystickIds(&registry);
  ASSERT_TRUE(ids.ok()) << ids.error();
  EXPECT_THAT(*ids, ElementsAre(JoystickId{"Saitek Pro Flight X-56 Rhino Stick",
                                           "VID_0738&PID_2221"}));
}

TEST(JoystickIdsTest, FailsWithTheSystemTextAndIsEmptyWithoutARegistry) {
  FakeRegistry registry;
  // Nothing was added to this registry, so opening the DirectInput key is what fails.
  Result<std::vector<JoystickId>> ids = JoystickIds(&registry);
  ASSERT_FALSE(ids.ok());
  EXPECT_EQ(ids.error(), FakeRegistry::kNotFound);

  // Now the key exists and opens, which moves the failure on to counting its sub-keys.
  registry.At(RegistryHive::kCurrentUser, kDirectInput).refuse_count = true;
  ids = JoystickIds(&registry);
  ASSERT_FALSE(ids.ok());
  EXPECT_EQ(ids.error(), FakeRegistry::kDenied);

  ids = JoystickIds(nullptr);
  ASSERT_TRUE(ids.ok());
  EXPECT_THAT(*ids, IsEmpty());
}

// ---- write_profile ----------------------------------------------------------

TEST(WriteProfileTest, RefusesNamesThatCouldLeaveTheFolder) {
  SavedGames saved;
  const std::string folder = saved / "new/joystick";
  // The last name gives its length explicitly; built from the literal alone it would end at the
  // zero byte and become the harmless "a".
  const std::vector<std::string> names = {
      "..\\x.lua",   "a\\b.lua", "a/b.lua", "..",
      "x..diff.lua", "",         ".",       std::string("a\0b", 3)};
  for (const std::string& name : names) {
    Result<WrittenFile> written = WriteProfile(folder, name, "text");
    ASSERT_FALSE(written.ok()) << name;
    EXPECT_EQ(written.error(), name + " is not a plain file name");
  }
  // Shows that the names were refused before any folder was created.
  EXPECT_FALSE(fs::exists(saved / "new"));
}

TEST(WriteProfileTest, WritesIntoTheFolderKeepingTheEarlierFile) {
  SavedGames saved;
  const std::string folder =
      NativePath(saved / "Config/Input/F-16C_50/joystick");
  const std::string name = "Stick {AB}.diff.lua";
  const std::string path = NativePath(folder + "/" + name);
  // The rows depend on their order: the first write finds no earlier file and reports no backup,
  // and the second moves "first" into the backup.
  const struct {
    const char* text;
    std::optional<std::string> backup;
  } writes[] = {{"first", std::nullopt}, {"second", path + ".backup"}};
  for (const auto& write : writes) {
    Result<WrittenFile> written = WriteProfile(folder, name, write.text);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(*written, (WrittenFile{path, write.backup}));
  }
  // Checks the disk as well as the answers: the newest text is in place and the earlier one is in
  // the backup.
  EXPECT_EQ(Slurp(folder + "/" + name), "second");
  EXPECT_EQ(Slurp(folder + "/" + name + ".backup"), "first");
}

}  // namespace
}  // namespace stickwise
