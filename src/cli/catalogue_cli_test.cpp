/*
 * Runs CatalogueCli in-process on string streams and compares its exit code, output and messages.
 * Modules flattens the parsed JSON to one line per aircraft, so that a listing can be compared as
 * a list of strings. The demo fixture supplies eight aircraft, and a second folder made in the
 * temp directory shows how later folders add to them. The failure cases check that nothing is
 * printed to the output.
 */
#include "cli/catalogue_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/platform.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

std::string DemoInstall() { return std::string(STICKWISE_FIXTURES) + "/demo"; }

struct CliRun {
  int code;
  std::string out;
  std::string err;
};

CliRun RunCli(const std::vector<std::string>& folders) {
  std::ostringstream out, err;
  int code = CatalogueCli(folders, out, err);
  return {code, out.str(), err.str()};
}

// "id type [seat=label ...] default" per module, in listing order.
std::vector<std::string> Modules(const Json& result) {
  // at() and get<std::string>() throw on a missing or null field, so an aircraft without a default
  // seat fails the test here.
  std::vector<std::string> lines;
  for (const Json& m : result.at("modules")) {
    std::string line = m.at("id").get<std::string>() + " (" +
                       m.at("displayName").get<std::string>() + ") " +
                       m.at("type").get<std::string>() + " [";
    for (const Json& s : m.at("seats")) {
      line += " " + s.at("id").get<std::string>() + "=" +
              s.at("label").get<std::string>();
    }
    line += " ] " + m.at("defaultSeat").get<std::string>();
    lines.push_back(line);
  }
  return lines;
}

TEST(CatalogueCli, ListsTheDemoInstallation) {
  CliRun run = RunCli({DemoInstall()});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  Json result = Json::parse(run.out);
  EXPECT_EQ(Modules(result),
            (std::vector<std::string>{
                "A-10C_2 (A-10C II Warthog) jet [ A-10C_2=A-10C_2 ] A-10C_2",
                "AH-64D (AH-64D Apache) helicopter [ "
                "AH-64D_BLK_II_CPG=AH-64D_BLK_II CPG "
                "AH-64D_BLK_II_PLT=AH-64D_BLK_II Pilot ] AH-64D_BLK_II_PLT",
                "F14 (F-14 Tomcat) jet [ F-14B-Pilot=F-14B Pilot "
                "F-14B-RIO=F-14B RIO ] F-14B-Pilot",
                "F-16C (F-16C Viper) jet [ F-16C=F-16C ] F-16C",
                "F-4E (F-4E Phantom II) jet [ F-4E-Pilot=Pilot F-4E-WSO=WSO ] "
                "F-4E-Pilot",
                "FA-18C (F/A-18C Hornet) jet [ FA-18C=FA-18C ] FA-18C",
                "TF-51D (TF-51D Mustang) prop [ TF-51D=TF-51D ] TF-51D",
                "Uh-1H (Uh-1H) helicopter [ UH-1H=UH-1H ] UH-1H",
            }));
  // Every kept file is classified except F14's stray joystick/*.lua and
  // Config/Input/UiLayer/joystick/default.lua, which is no aircraft's.
  EXPECT_EQ(result.at("matched").get<int>() + 2,
            result.at("scanned").get<int>());
  // The sum above would also hold for a tiny scan, such as 8 matched of 10, so this sets a floor.
  EXPECT_GT(result.at("scanned").get<int>(), 40);
  // Only the field's presence is checked, since its value may be a number or null.
  EXPECT_TRUE(result.contains("sharedCommandNumbers"));
  // Field order is part of the output's shape.
  std::vector<std::string> keys;
  for (const auto& [key, value] : result.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"modules", "scanned", "matched",
                                            "sharedCommandNumbers"}));
}

TEST(CatalogueCli, LaterFoldersJoinTheCatalogue) {
  // The folder scanned is Saved, one level below cli-mods. Removing the parent clears both, here
  // in case an earlier run stopped midway.
  const fs::path mods = fs::path(testing::TempDir()) / "cli-mods" / "Saved";
  fs::remove_all(mods.parent_path());
  fs::create_directories(mods / "Mods/aircraft/UH-60L/Input/joystick");
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // scan.
  std::ofstream(mods / "Mods/aircraft/UH-60L/Input/joystick/default.lua")
      << "{action = iCommandPlaneCollective, name = _('Collective')},\n";
  // An aircraft's folder name outside Mods/aircraft. The count of nine below, eight demo aircraft
  // and one new, shows that it adds no entry of its own.
  fs::create_directories(mods / "Liveries/UH-60L/Input/joystick");
  std::ofstream(mods / "Liveries/UH-60L/Input/joystick/default.lua") << "";

  CliRun run = RunCli({DemoInstall(), mods.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<std::string> modules = Modules(Json::parse(run.out));
  ASSERT_EQ(modules.size(), 9u);
  // UH-60L is listed after the demo's Uh-1H, although a byte comparison would put the capital H
  // first.
  EXPECT_EQ(modules.back(),
            "UH-60L (UH-60L) helicopter [ UH-60L=UH-60L ] UH-60L");
  fs::remove_all(mods.parent_path());
}

TEST(CatalogueCli, BadInputExitsWithOneMessage) {
  struct Case {
    std::vector<std::string> folders;
    std::string err;
  };
  // A file that exists, which gives a different message from a missing path.
  const std::string file = std::string(STICKWISE_FIXTURES) +
                           "/profiles/Force Stick "
                           "{0F1E2D3C-0000-1111-2222-333344445556}.diff.lua";
  // In the third case the first folder scans well and the second is missing; the output must still
  // be empty.
  std::vector<Case> cases = {
      {{}, "stickwise: catalogue needs at least one installation folder\n"},
      {{"/no/such/install"}, "stickwise: /no/such/install is not there\n"},
      {{DemoInstall(), "/no/such/mods"},
       "stickwise: /no/such/mods is not there\n"},
      {{file}, "stickwise: " + file + " is not a folder\n"},
  };
  if (!kOnWindows) {
    // A device file exists but is neither a folder nor a regular file.
    cases.push_back({{"/dev/zero"}, "stickwise: /dev/zero is not a folder\n"});
  }
  for (const Case& c : cases) {
    CliRun run = RunCli(c.folders);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace stickwise
