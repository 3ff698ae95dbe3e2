/*
 * Checks the lookups that turn a module id, seat id or device name into a folder or file name,
 * from plain name matching up to real directories. The first two tests pass hand-made folder lists
 * straight to AircraftFolder and SeatAircraftFolder. The locator test works on strings alone, and
 * the later tests build a temporary Saved Games tree that AircraftJoystickFolder and
 * DeviceFileName read from disk. The last test is compiled only when STICKWISE_REALDATA is defined
 * and links real aircraft folders into such a tree.
 */
#include "data/saved_games.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/platform.h"
#include "data/temp_saved_games.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// The paths need not exist: the lookups given these lists compare names only and hand the matching
// entry back.
std::vector<InputFolder> Folders(std::initializer_list<const char*> names) {
  std::vector<InputFolder> folders;
  for (const char* name : names) {
    folders.push_back({name, std::string("/sg/Config/Input/") + name, {}});
  }
  return folders;
}

// Turns a missing folder into text, so a table row can expect "(none)" just as it expects a name.
std::string NameOr(const std::optional<InputFolder>& folder) {
  return folder ? folder->name : "(none)";
}

// Each row settles on a different rule. "FA-18" becomes "fa18", which begins both "fa18c" and
// "fa18e"; two candidates are ambiguous, so the answer is none rather than the first. "SU25T"
// equals "su25t" exactly, and that pass runs before "su25" could count as contained. "--" becomes
// an empty string, which would be a prefix of the single folder's name if AircraftFolder did not
// test for it.
TEST(AircraftFolderTest, FollowsExactThenPrefixThenContainment) {
  struct Case {
    std::vector<InputFolder> folders;
    const char* module_id;
    const char* expected;
  };
  const Case cases[] = {
      {Folders({"F-16C", "F-16C_50"}), "F-16C", "F-16C"},
      {Folders({"FA-18C", "FA-18E"}), "FA-18", "(none)"},
      {Folders({"F-16C_bl50"}), "F-16C", "F-16C_bl50"},
      {Folders({"a-10c", "F-16C"}), "A-10C", "a-10c"},
      {Folders({"Su-25", "su-25T"}), "SU25T", "su-25T"},
      // Contained in the module id: the folder "Ka-50" for "Ka-50_3".
      {Folders({"Ka-50", "UH-1H"}), "Ka-50_3", "Ka-50"},
      // An empty or symbol-only id relates to nothing.
      {Folders({"F-16C"}), "--", "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameOr(AircraftFolder(c.folders, c.module_id)), c.expected)
        << c.module_id;
  }
}

// The known names must be tried before the plain rules. "A-10C_2" becomes "a10c2", which contains
// "a10c" but is unrelated to "a10cii", so containment alone would choose the folder A-10C. For the
// AH-64D the module id begins both folder names, and only the seat id tells them apart.
// "uh1hgunner" contains "uh1h", so that row is already answered while the seat id is being tried.
TEST(SeatAircraftFolderTest, PrefersTheSimulatorsOwnFolderNames) {
  struct Case {
    std::vector<InputFolder> folders;
    const char* module_id;
    std::optional<std::string> seat_id;
    const char* expected;
  };
  const Case cases[] = {
      // The plain rules find nothing for these.
      {Folders({"A-10C", "A-10C II"}), "A-10C_2", "A-10C_2", "A-10C II"},
      {Folders({"AH-64D_BLK_II_CPG", "AH-64D_BLK_II_PLT"}), "AH-64D",
       "AH-64D_BLK_II_PLT", "AH-64D_BLK_II_PLT"},
      {Folders({"AH-64D_BLK_II_CPG", "AH-64D_BLK_II_PLT"}), "AH-64D",
       "AH-64D_BLK_II_CPG", "AH-64D_BLK_II_CPG"},
      // An older folder of the same name is not where the simulator reads.
      {Folders({"F-16C", "F-16C_50"}), "F-16C", "F-16C", "F-16C_50"},
      {Folders({"FA-18C", "FA-18C_hornet"}), "FA-18C", std::nullopt,
       "FA-18C_hornet"},
      {Folders({"F-14", "F-15C"}), "F14", "F-14B-Pilot", "F-14"},
      // Without the simulator's folder the plain rules still apply.
      {Folders({"F-16C"}), "F-16C", "F-16C", "F-16C"},
      // A seat without a folder of its own falls back to the module's.
      {Folders({"UH-1H"}), "Uh-1H", "UH-1H_Gunner", "UH-1H"},
      {Folders({"Mi-24P", "Mi-24P_operator"}), "Mi-24P", "Mi-24P_operator",
       "Mi-24P_operator"},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> seat;
    // The view points into the table row, which outlives the call; an absent seat stays nullopt
    // and is not dereferenced.
    if (c.seat_id) seat = *c.seat_id;
    EXPECT_EQ(NameOr(SeatAircraftFolder(c.folders, c.module_id, seat)),
              c.expected)
        << c.module_id << " / " << c.seat_id.value_or("(no seat)");
  }
}

TEST(SavedGamesLocatorTest, OpenedInstallationFirstThenTheOption) {
  DiscoverySources sources;  // no registry: no registered installations
  SavedGamesLocator none(sources, std::nullopt);
  EXPECT_EQ(none.SavedGamesFolder(), std::nullopt);

  SavedGamesLocator locator(sources, std::string("/option/DCS"));
  EXPECT_EQ(locator.SavedGamesFolder(), "/option/DCS");
  locator.SetOpenedInstallSavedGames(std::string("/opened/DCS.openbeta"));
  EXPECT_EQ(locator.SavedGamesFolder(), "/opened/DCS.openbeta");
  // Clearing the opened folder must bring the option back, so the locator has to keep the two
  // values apart instead of overwriting one with the other.
  locator.SetOpenedInstallSavedGames(std::nullopt);
  EXPECT_EQ(locator.SavedGamesFolder(), "/option/DCS");
}

TEST(SavedGamesLookupTest, JoystickFolderAndDeviceFileNameFromDisk) {
  TempSavedGames sg;
  const std::string stick =
      "Saitek Pro Flight X-56 Rhino Stick {E2B1C4A0-1F2B-11ee-8001-"
      "444553540000}.diff.lua";
  sg.Put("Config/Input/F-16C_50/joystick/" + stick);
  sg.Put("Config/Input/F-16C/joystick/Stick.diff.lua");
  sg.Put("Config/Input/A-10C II/joystick/ {0000}.diff.lua");
  sg.Aircraft("FA-18C_hornet");

  // Both F-16C and F-16C_50 are on disk; the exact match on the module id would give the first, so
  // this holds only while the known name wins.
  EXPECT_EQ(AircraftJoystickFolder(sg.path(), "F-16C", "F-16C"),
            sg / "Config/Input/F-16C_50/joystick");
  EXPECT_EQ(AircraftJoystickFolder(sg.path(), "A-10C_2", "A-10C_2"),
            sg / "Config/Input/A-10C II/joystick");
  EXPECT_EQ(AircraftJoystickFolder(sg.path(), "Ka-50", std::nullopt),
            std::nullopt);
  EXPECT_EQ(AircraftJoystickFolder(std::nullopt, "F-16C", std::nullopt),
            std::nullopt);
  // A folder that does not exist gives nullopt like an unknown module, so callers see one kind of
  // "not found".
  EXPECT_EQ(AircraftJoystickFolder(sg / "missing", "F-16C", std::nullopt),
            std::nullopt);

  struct Case {
    const char* device;
    std::string expected;
  };
  // Names are compared normalised: "x56rhinostick" lies inside "saitekproflightx56rhinostick" and
  // matches. The throttle shares a long beginning with the stick, but neither name contains the
  // other, so it gets the fallback.
  const Case cases[] = {
      {"Saitek Pro Flight X-56 Rhino Stick", stick},
      {"saitek pro flight x56 rhino stick", stick},
      {"X-56 Rhino Stick", stick},  // contained in the simulator's name
      {"Saitek Pro Flight X-56 Rhino Throttle", "fallback.diff.lua"},
      // The profile without a name (" {0000}") must not claim every device.
      {"T.16000M", "fallback.diff.lua"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceFileName(sg.path(), c.device, "fallback.diff.lua"),
              c.expected)
        << c.device;
  }
  EXPECT_EQ(DeviceFileName(std::nullopt, "X-56 Rhino Stick", "fb.diff.lua"),
            "fb.diff.lua");
}

#ifdef STICKWISE_REALDATA
// Saved Games folders as players' machines hold them, assembled from real
// aircraft folders by links (nothing is copied).
TEST(SavedGamesRealDataTest, FindsTheSimulatorsFoldersForInstalledModules) {
  if (kOnWindows) GTEST_SKIP() << "symbolic links need privileges on Windows";
  const fs::path real = STICKWISE_REALDATA;
  const std::pair<const char*, const char*> folders[] = {
      {"matt-cahill__DCS_config/Config/Input/A-10C II", "A-10C II"},
      {"matt-cahill__DCS_config/Config/Input/F-16C_50", "F-16C_50"},
      {"matt-cahill__DCS_config/Config/Input/FA-18C_hornet", "FA-18C_hornet"},
      {"matt-cahill__DCS_config/Config/Input/F-15C", "F-15C"},
      {"matt-cahill__DCS_config/Config/Input/AH-64D_BLK_II_PLT",
       "AH-64D_BLK_II_PLT"},
      {"christofferbuen__dcs-keybinds/AH-64D_BLK_II_CPG", "AH-64D_BLK_II_CPG"},
      {"ballista-milsim__dcs-input-command-injector-keybinds/Config/Input/F-14",
       "F-14"},
      {"ballista-milsim__dcs-input-command-injector-keybinds/Config/Input/"
       "su-25T",
       "su-25T"},
  };
  // Every source is checked before anything is linked, because a link to a missing directory can
  // be created without an error and would only show up later as a failed lookup.
  for (const auto& [from, name] : folders) {
    if (!fs::is_directory(real / from)) {
      GTEST_SKIP() << "real Saved Games folders not found under " << real
                   << " (" << from << ")";
    }
  }
  TempSavedGames sg;
  fs::create_directories(sg.Input());
  for (const auto& [from, name] : folders) {
    // The target is stored as written, so STICKWISE_REALDATA has to be an absolute path; a
    // relative one would be resolved from the link's own directory.
    fs::create_directory_symlink(real / from, fs::path(sg.Input()) / name);
  }

  // Module and seat ids as the installation names them.
  struct Case {
    const char* module_id;
    const char* seat_id;
    const char* folder;
  };
  // "Su-25T" and "su-25T" normalise to the same text, so the seat step is skipped and the module
  // id finds the folder.
  const Case cases[] = {
      {"A-10C_2", "A-10C_2", "A-10C II"},
      {"F-16C", "F-16C", "F-16C_50"},
      {"FA-18C", "FA-18C", "FA-18C_hornet"},
      {"F14", "F-14B-Pilot", "F-14"},
      {"AH-64D", "AH-64D_BLK_II_PLT", "AH-64D_BLK_II_PLT"},
      {"AH-64D", "AH-64D_BLK_II_CPG", "AH-64D_BLK_II_CPG"},
      {"Su-25T", "su-25T", "su-25T"},
      {"F-15C", "F-15C", "F-15C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AircraftJoystickFolder(sg.path(), c.module_id, c.seat_id),
              JoinPath(sg.Input() + "/" + c.folder, "joystick"))
        << c.module_id << " / " << c.seat_id;
  }

  // The simulator's file names carry the instance GUID.
  std::string throttle =
      DeviceFileName(sg.path(), "Throttle - HOTAS Warthog", "fallback");
  // With start position 0, rfind can match only at the beginning, so 0 means "starts with" and
  // anything else gives npos. The GUID in between is left unchecked, and the plain "fallback"
  // would fail here.
  EXPECT_EQ(throttle.rfind("Throttle - HOTAS Warthog {", 0), 0u) << throttle;
  EXPECT_TRUE(throttle.ends_with("}.diff.lua")) << throttle;
  EXPECT_EQ(DeviceFileName(sg.path(), "VPC Rotor TCS PLUS", "fallback")
                .rfind("VPC Rotor TCS PLUS {", 0),
            0u);
}
#endif

}  // namespace
}  // namespace stickwise
