/*
 * Builds a made-up installation on disk for each test and runs CommandsCli on it with string
 * streams. SetUp writes a module Jet with two seats, a file that one seat includes and a reference
 * to a file that is not there. Run clears both streams first, so each call is judged on its own
 * output. The tests cover the printed fields, the counts, the choice of seat and the one-line
 * messages.
 */
#include "cli/commands_cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "data/catalogue.h"
#include "data/command_loader.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A small installation on disk.
class CommandsCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs going on side by side in separate folders,
    // since each test removes its folder at start and end.
    root_ = fs::temp_directory_path() /
            ("stickwise-commands-cli-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    Write(
        "Mods/aircraft/Jet/Input/Jet-Pilot/joystick/default.lua",
        "local res = external_profile(\"Config/Input/Aircrafts/"
        "common_joystick_binding.lua\")\n"
        "{down = iCommandPlaneGear, name = _('Gear'), category = "
        "_('Systems')},\n"
        "{action = iCommandPlanePitch, name = _('Pitch')},\n"
        "{down = iCommandX, name = _('Say \"hi\" \\\\ now\ttab')},\n"
        "local gone = external_profile(\"Config/Input/Aircrafts/gone.lua\")\n");
    // Names Pitch under the key a2001cdnil, which gives the one stock entry in the counts.
    Write("Mods/aircraft/Jet/Input/Jet-Pilot/joystick/Stick.diff.lua",
          "local diff = {\n[\"axisDiffs\"] = {\n[\"a2001cdnil\"] = {\n"
          "[\"name\"] = \"Pitch\",\n},\n},\n}\nreturn diff");
    Write("Mods/aircraft/Jet/Input/Jet-WSO/joystick/default.lua",
          "{down = iCommandRadar, name = _('Radar')},\n");
    Write("Config/Input/Aircrafts/common_joystick_binding.lua",
          "{down = iCommandChat, name = _('Chat'), category = "
          "_('General')},\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& relative, const std::string& text) {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return CommandsCli(args, out_, err_);
  }

  fs::path root_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CommandsCliTest, PrintsTheDefaultSeatWithCounts) {
  ASSERT_EQ(Run({root_.string(), "--module", "Jet"}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  std::string text = out_.str();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);  // one line
  Json json = Json::parse(text);
  std::vector<std::string> fields;
  for (const auto& [name, value] : json.items()) fields.push_back(name);
  EXPECT_THAT(fields, ElementsAre("aircraft", "seat", "commands", "categories",
                                  "derivation", "stockLayouts", "diagnostics",
                                  "counts"));
  EXPECT_EQ(json["seat"], "Jet-Pilot");
  EXPECT_EQ(json["commands"].size(), 4u);
  // The file holds quotes, two backslashes and a raw tab in this name; they must survive the
  // escaping and come back unchanged, both backslashes included.
  EXPECT_EQ(json["commands"][2]["name"], "Say \"hi\" \\\\ now\ttab");
  // A missing include is reported in the output while the exit code stays 0.
  EXPECT_EQ(json["diagnostics"],
            Json::array({"Config/Input/Aircrafts/gone.lua is included but is "
                         "not in this installation."}));
  // Gear and Chat send global commands the simulator numbers.
  EXPECT_EQ(json["counts"].dump(),
            R"({"total":4,"keyed":3,"bySource":{"stock":1,"derived":2,)"
            R"("user":0}})");

  // The same as the seat's own JSON.
  auto files = ScanInstallation(root_.string(), nullptr);
  ASSERT_TRUE(files.ok());
  Catalogue catalogue = BuildCatalogue(*files);
  // Called without the numbers and the reader that the command passes, yet expected to give the
  // same seat for this installation.
  auto seat = LoadSeat(*catalogue.Find("Jet"), "Jet-Pilot", catalogue.shared);
  ASSERT_TRUE(seat.ok());
  // ToJson has no counts, so they are taken out before the comparison.
  json.erase("counts");
  EXPECT_EQ(json, seat->ToJson());
}

TEST_F(CommandsCliTest, LoadsTheSeatAsked) {
  // --seat stands before the folder and --module after it, which also checks that their order is
  // free.
  ASSERT_EQ(Run({"--seat", "Jet-WSO", root_.string(), "--module", "Jet"}), 0)
      << err_.str();
  Json json = Json::parse(out_.str());
  EXPECT_EQ(json["seat"], "Jet-WSO");
  EXPECT_EQ(json["commands"][0]["name"], "Radar");
}

TEST_F(CommandsCliTest, BadInputExitsTwoWithOneMessage) {
  // The first four cases end while the words are read or checked, before a folder is scanned; the
  // last two need the catalogue.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{},
       "stickwise commands: usage: stickwise commands FOLDER... --module ID "
       "[--seat ID]\n"},
      {{root_.string()},
       "stickwise commands: --module is missing (usage: stickwise commands "
       "FOLDER... --module ID [--seat ID])\n"},
      {{root_.string(), "--module"},
       "stickwise commands: --module needs a value\n"},
      {{root_.string(), "--module", "Jet", "--verbose"},
       "stickwise commands: unknown option --verbose (usage: stickwise "
       "commands FOLDER... --module ID [--seat ID])\n"},
      {{root_.string(), "--module", "Prop"},
       "stickwise commands: no module Prop in the folders given\n"},
      {{root_.string(), "--module", "Jet", "--seat", "Jet-RIO"},
       "stickwise commands: No default.lua for Jet / Jet-RIO\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), c.message);
  }
  // The scan's message is not compared whole: only the folder's name and the single line feed are
  // checked.
  EXPECT_EQ(Run({(root_ / "nowhere").string(), "--module", "Jet"}), 2);
  std::string message = err_.str();
  EXPECT_THAT(message, HasSubstr("nowhere"));
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
}

}  // namespace
}  // namespace stickwise
