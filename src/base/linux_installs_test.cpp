/*
 * Runs the Linux discovery against real folders, links and registry files built in a temporary
 * home. FakeHome supplies both the files and the environment lookup, so the tests do not depend on
 * the HOME or prefixes of the machine they run on. Each test lays out the disk first, then calls
 * the discovery functions and compares paths, order and record sources.
 */
#include "base/linux_installs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/posix_files.h"
#include "base/temp_dir.h"

namespace stickwise {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A home folder built in a temporary folder, with the environment a run
// would see.
class FakeHome {
 public:
  // HOME is set only in this object's map; the process environment stays untouched.
  FakeHome() { env_["HOME"] = tmp_.path(); }

  std::string operator/(std::string_view relative) const {
    return tmp_ / relative;
  }
  std::string Put(std::string_view relative, std::string_view text = "") {
    return tmp_.Put(relative, text);
  }
  std::string Folder(std::string_view relative) {
    return tmp_.Folder(relative);
  }
  // The target is stored as given, so a relative one is resolved from the folder holding the link:
  // "../drive_c" inside dosdevices leads to the drive_c beside it.
  void Link(std::string_view target, std::string_view relative) {
    ASSERT_TRUE(MakeSymlink(std::string(target), (tmp_ / relative).c_str()));
  }
  void Set(const char* name, std::string value) { env_[name] = value; }
  // A Wine prefix with C: mapped and the installer's registry entry.
  void Prefix(std::string_view relative, std::string_view system_reg) {
    // This makes drive_c, which marks the folder as a prefix, and a user without Saved Games,
    // which the search has to pass over.
    Folder(std::string(relative) + "/drive_c/users/Public");
    Folder(std::string(relative) + "/dosdevices");
    Link("../drive_c", std::string(relative) + "/dosdevices/c:");
    Put(std::string(relative) + "/system.reg", system_reg);
  }
  // The function holds a copy of the map, so Set must be called before getenv to have an effect.
  // The folders it points to still last only as long as this object.
  Getenv getenv() const {
    return [env = env_](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
  }

 private:
  TempDir tmp_;
  std::map<std::string, std::string> env_;
};

// The path is inserted as it stands, so callers write it with the doubled backslashes of a
// registry file: "C:\\\\DCS World" in the source is C:\\DCS World in the file and C:\DCS World
// once read.
std::string InstallerEntry(std::string_view windows_path) {
  return "WINE REGISTRY Version 2\n\n[Software\\\\Eagle Dynamics\\\\DCS "
         "World] 1700000000\n\"Path\"=\"" +
         std::string(windows_path) + "\"\n";
}

// The same folder is reachable three ways here: through the .steam/steam link, directly, and as
// entry "0" of its own list. It must come out once, under the link's spelling, because that home
// is looked at first.
TEST(SteamLibrariesTest, EveryHomeAndLibraryOnceInOrder) {
  if (kOnWindows) GTEST_SKIP() << "Steam and Wine prefix discovery is Linux's";
  FakeHome home;
  home.Put(".local/share/Steam/steamapps/libraryfolders.vdf",
           R"("libraryfolders" {
  "0" { "path" ")" +
               home / ".local/share/Steam" + R"(" }
  "1" { "path" ")" +
               home / "disk2/SteamLibrary" + R"(" } })");
  home.Folder(".steam");
  home.Link(home / ".local/share/Steam", ".steam/steam");  // the usual link
  home.Put(
      ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
      "libraryfolders.vdf",
      "\"libraryfolders\" { \"0\" { \"pa");  // broken: the home still counts
  EXPECT_THAT(
      SteamLibraries(home / ""),
      ElementsAre(
          home / ".steam/steam", home / "disk2/SteamLibrary",
          home / ".var/app/com.valvesoftware.Steam/.local/share/Steam"));
}

// The Steam home itself holds no DCSWorld, so the only record comes from the library its list
// names. The Proton prefix is not among the Wine prefixes, so it adds no registry record.
TEST(LinuxInstallsTest, SteamLibraryOnASecondDiskWithItsProtonPrefix) {
  if (kOnWindows) GTEST_SKIP() << "Steam and Wine prefix discovery is Linux's";
  FakeHome home;
  std::string library = home / "disk2/SteamLibrary";
  home.Put(".local/share/Steam/steamapps/libraryfolders.vdf",
           "\"libraryfolders\" { \"1\" { \"path\" \"" + library + "\" } }");
  home.Folder("disk2/SteamLibrary/steamapps/common/DCSWorld/Mods");
  std::string saved = home.Folder(
      "disk2/SteamLibrary/steamapps/compatdata/223750/pfx/drive_c/users/"
      "steamuser/Saved Games/DCS");
  home.Folder(
      "disk2/SteamLibrary/steamapps/compatdata/223750/pfx/drive_c/"
      "users/Public");

  std::vector<InstallRecord> records = LinuxInstallCandidates(home.getenv());
  // Stops the test here on a wrong count, before records[0] is read.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].path, library + "/steamapps/common/DCSWorld");
  EXPECT_EQ(records[0].saved_games, saved);
  EXPECT_EQ(records[0].source, "steam " + library);
}

// Covers "~" in a game file, doubled backslashes in the registry and a user name outside ASCII.
// The installation folder has OpenBeta in its name, yet Saved Games/DCS is expected: the registry
// key decides the branch, not the folder's name.
TEST(LinuxInstallsTest, LutrisPrefixWithEscapedPathAndNonAsciiUser) {
  if (kOnWindows) GTEST_SKIP() << "Steam and Wine prefix discovery is Linux's";
  FakeHome home;
  home.Prefix("Games/dcs",
              InstallerEntry("C:\\\\Program Files\\\\Eagle Dynamics\\\\DCS "
                             "World OpenBeta"));
  home.Folder(
      "Games/dcs/drive_c/Program Files/Eagle Dynamics/DCS World "
      "OpenBeta/Mods");
  std::string saved =
      home.Folder("Games/dcs/drive_c/users/J\xC3\xB6rg/Saved Games/DCS");
  home.Put(".config/lutris/games/dcs-world-1700000000.yml",
           "name: DCS World\ngame:\n  exe: x.exe\n  prefix: ~/Games/dcs\n"
           "runner: wine\n");
  // Its prefix stands under "wine:", not "game:", so this file must add nothing.
  home.Put(".config/lutris/games/other.yml",
           "game:\n  exe: y.exe\nwine:\n  prefix: /not/this\n");

  std::vector<InstallRecord> records = LinuxInstallCandidates(home.getenv());
  ASSERT_EQ(records.size(), 1u);
  // The installation is reached through the dosdevices link, while Saved Games below is spelled
  // through drive_c.
  EXPECT_EQ(records[0].path,
            home /
                "Games/dcs/dosdevices/c:/Program Files/Eagle Dynamics/"
                "DCS World OpenBeta");
  EXPECT_EQ(records[0].saved_games,
            home / "Games/dcs/drive_c/users/J\xC3\xB6rg/Saved Games/DCS");
  EXPECT_EQ(records[0].source, "registry " + home / "Games/dcs");
  (void)saved;
}

// NotAPrefix has no drive_c and is missing from the prefix list. The custom prefix is listed,
// first because WINEPREFIX outranks the rest, but its installation has no Mods.
TEST(LinuxInstallsTest, WinePrefixesBottlesAndAPrefixWithoutSavedGames) {
  if (kOnWindows) GTEST_SKIP() << "Steam and Wine prefix discovery is Linux's";
  FakeHome home;
  home.Prefix(".wine", InstallerEntry("C:\\\\DCS World"));
  home.Folder(".wine/drive_c/DCS World/Mods");
  home.Prefix(".local/share/bottles/bottles/Flight",
              InstallerEntry("C:\\\\Games\\\\DCS"));
  home.Folder(".local/share/bottles/bottles/Flight/drive_c/Games/DCS/Mods");
  home.Folder(
      ".local/share/bottles/bottles/Flight/drive_c/users/me/"
      "Saved Games/DCS");
  home.Folder(".local/share/bottles/bottles/NotAPrefix");
  home.Prefix("custom", InstallerEntry("C:\\\\elsewhere"));  // no Mods there
  home.Set("WINEPREFIX", home / "custom");

  EXPECT_THAT(WinePrefixes(home.getenv()),
              ElementsAre(home / "custom", home / ".wine",
                          home / ".local/share/bottles/bottles/Flight"));

  DiscoverySources sources;
  Getenv getenv = home.getenv();
  sources.getenv = getenv;
  sources.more_installs = [getenv] { return LinuxInstallCandidates(getenv); };
  // Goes through DcsInstalls, which applies the Mods check, so three prefixes give two records.
  std::vector<InstallRecord> records = DcsInstalls(sources);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].path, home / ".wine/dosdevices/c:/DCS World");
  // This prefix has only the Public user, so the installation is reported without Saved Games.
  EXPECT_EQ(records[0].saved_games, std::nullopt);
  EXPECT_EQ(records[1].source,
            "registry " + home / ".local/share/bottles/bottles/Flight");
  EXPECT_EQ(records[1].saved_games,
            home /
                ".local/share/bottles/bottles/Flight/drive_c/users/me/"
                "Saved Games/DCS");
}

// Tries two kinds of nothing: a home folder that exists but is empty, and an environment where no
// variable is set, HOME included.
TEST(LinuxInstallsTest, NoHomeNoSteamNoPrefixesGivesNothing) {
  if (kOnWindows) GTEST_SKIP() << "Steam and Wine prefix discovery is Linux's";
  FakeHome home;
  EXPECT_THAT(LinuxInstallCandidates(home.getenv()), IsEmpty());
  Getenv nothing = [](const char*) { return std::optional<std::string>(); };
  EXPECT_THAT(LinuxInstallCandidates(nothing), IsEmpty());
}

// The .wine prefix is looked at first, but its user.reg has no device keys, so the Lutris prefix
// after it must answer.
TEST(PrefixDeviceRegistryTest, TheFirstPrefixWithDeviceKeysAnswers) {
  if (kOnWindows) GTEST_SKIP() << "Steam and Wine prefix discovery is Linux's";
  FakeHome home;
  home.Prefix(".wine", "");
  home.Put(".wine/user.reg", "WINE REGISTRY Version 2\n");
  home.Prefix("Games/dcs", "");
  home.Put(
      "Games/dcs/user.reg",
      "WINE REGISTRY Version 2\n\n[System\\\\CurrentControlSet\\\\Control"
      "\\\\MediaProperties\\\\PrivateProperties\\\\DirectInput\\\\VID_0738"
      "&PID_2221] 1\n\"OEMName\"=\"Saitek Pro Flight X-56 Rhino Stick\"\n");
  home.Put(".config/lutris/games/dcs.yml",
           "game:\n  prefix: " + home / "Games/dcs" + "\n");
  std::unique_ptr<Registry> registry = MakePrefixDeviceRegistry(home.getenv());
  // The file names only the device's key, one level below this one. Opening the parent works all
  // the same, and the device shows up as its first sub-key.
  auto key = registry->Open(RegistryHive::kCurrentUser,
                            "System\\CurrentControlSet\\Control\\"
                            "MediaProperties\\PrivateProperties\\DirectInput");
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(*(*key)->SubKeyName(0), "VID_0738&PID_2221");
}

}  // namespace
}  // namespace stickwise
