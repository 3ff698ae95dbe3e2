/*
 * Runs TransferCli in-process against a small installation and profiles written to a temporary
 * folder, and checks the exit code, the output and the error text. The fixture builds the folder
 * before each test and deletes it afterwards; Run keeps the output of the latest call only. The
 * tests cover the JSON proposals, the applied profile, pairings read from a data folder, rejected
 * input and profiles cut off in the middle.
 */
#include "cli/transfer_cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/platform.h"
#include "base/settings_store.h"
#include "data/profile_format.h"
#include "matching/pairings.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// A one-module installation on disk and a profile of another aircraft.
class TransferCliTest : public ::testing::Test {
 protected:
  // Builds a module with four commands, of which three get a key from the stock profile. "Hook
  // Down" is left out of that profile on purpose: it stays without a key, so the source profile's
  // binding of the same name has nothing to match.
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("stickwise-transfer-cli-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id and test may have left behind.
    fs::remove_all(root_);
    Write("Install/Mods/aircraft/Jet/Input/Jet/joystick/default.lua",
          "{down = iCommandGearUp, name = _('Landing Gear Up'), category = "
          "_('Systems')},\n"
          "{down = iCommandFlaps, name = _('Flaps Switch - DOWN')},\n"
          "{down = iCommandNoKey, name = _('Hook Down')},\n"
          "{action = iCommandPlanePitch, name = _('Pitch')},\n");
    // The stock profile that gives the commands their keys.
    Write("Install/Mods/aircraft/Jet/Input/Jet/joystick/Stock.diff.lua",
          "local diff = {\n[\"axisDiffs\"] = {\n[\"a2001cdnil\"] = {\n"
          "[\"name\"] = \"Pitch\",\n},\n},\n[\"keyDiffs\"] = {\n"
          "[\"d3001pnilu3002cd12vd1vpnilvu0\"] = {\n"
          "[\"name\"] = \"Landing Gear Up\",\n},\n"
          "[\"d3003pnilu3004cd12vd1vpnilvu0\"] = {\n"
          "[\"name\"] = \"Flaps Switch - DOWN\",\n},\n},\n}\nreturn diff");
    // The name differs from the module's "Landing Gear Up", so this entry can only match by
    // concept, not by name. JOY_BTN5 is a reformer, there to show that modifiers survive the
    // transfer.
    DiffEntry gear{"d1",  "Gear Up",
                   false, {Binding{"JOY_BTN1", {"JOY_BTN5"}, {}, {}}},
                   {},    {}};
    DiffEntry hook{"d2", "Hook Down", false, {Binding{"JOY_BTN2", {}, {}, {}}},
                   {},   {}};
    // An axis entry keeps its binding in the last list, `changed`, where the two button entries
    // above use `added`. The filter is given as raw text, so the apply test can see that it is
    // carried over.
    DiffEntry pitch{
        "a1", "Pitch",
        true, {},
        {},   {Binding{"JOY_Y", {}, "\n[\"deadzone\"] = 0.05,\n", {}}}};
    Write("Other Stick.diff.lua", WriteProfile({gear, hook, pitch}));
    // Complete and well formed but without bindings, which is a different failure from a profile
    // that is cut off.
    Write("Empty.diff.lua", "local diff = {\n}\nreturn diff");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Creates the parent folders first, since an ofstream does not. Binary mode writes line feeds
  // unchanged on each platform, and an existing file is replaced, which lets a loop write the same
  // name again.
  void Write(const std::string& relative, const std::string& text) {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Empties both streams first, so that the checks after a call see nothing from an earlier one.
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return TransferCli(args, out_, err_);
  }

  std::string Path(const std::string& relative) const {
    return (root_ / relative).string();
  }

  fs::path root_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(TransferCliTest, PrintsProposalsInSourceOrder) {
  ASSERT_EQ(Run({"--profile", Path("Other Stick.diff.lua"), Path("Install"),
                 "--module", "Jet"}),
            0)
      << err_.str();
  Json json = Json::parse(out_.str());
  // ASSERT rather than EXPECT, because the checks below index into the array and mean nothing if
  // it is shorter.
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json[0]["sourceName"], "Gear Up");
  // Adjacent raw strings are joined before parsing, so this compares with one object of three
  // fields.
  EXPECT_EQ(json[0]["match"]["command"],
            Json::parse(R"({"name":"Landing Gear Up","key":)"
                        R"("d3001pnilu3002cd12vd1vpnilvu0","isAxis":false})"));
  EXPECT_EQ(json[0]["match"]["confidence"], "concept");
  EXPECT_EQ(json[0]["match"]["why"], "Both are \"gear\"");
  EXPECT_EQ(json[0]["slots"][0]["reformers"][0], "JOY_BTN5");
  // The seat's "Hook Down" has no key: no candidate.
  EXPECT_EQ(json[1]["sourceName"], "Hook Down");
  EXPECT_TRUE(json[1]["match"].is_null());
  EXPECT_EQ(json[1]["alternatives"], Json::array());
  EXPECT_EQ(json[2]["sourceName"], "Pitch");
  EXPECT_EQ(json[2]["isAxis"], true);
  EXPECT_EQ(json[2]["match"]["confidence"], "exact");
}

TEST_F(TransferCliTest, ApplyPrintsTheTransferredProfile) {
  // The folder comes first and the profile last here, unlike in the test above: options and
  // folders may be mixed in any order.
  ASSERT_EQ(Run({Path("Install"), "--module", "Jet", "--apply", "--profile",
                 Path("Other Stick.diff.lua")}),
            0)
      << err_.str();
  // Reads the printed text back instead of comparing it byte by byte, so the test depends on the
  // bindings and not on the layout of the file.
  DeviceDiff diff = ReadProfile(out_.str(), "Other Stick");
  // Three source entries give two here: "Hook Down" has no match, so nothing is written for it.
  ASSERT_EQ(diff.entries.size(), 2u);
  EXPECT_EQ(diff.entries[0].name, "Landing Gear Up");
  EXPECT_EQ(diff.entries[0].key, "d3001pnilu3002cd12vd1vpnilvu0");
  EXPECT_EQ(diff.entries[0].added[0].reformers,
            std::vector<std::string>{"JOY_BTN5"});
  EXPECT_EQ(diff.entries[1].key, "a2001cdnil");
  EXPECT_EQ(diff.entries[1].changed[0].key, "JOY_Y");
  // The deadzone text given in SetUp must still be there after the transfer.
  EXPECT_TRUE(diff.entries[1].changed[0].filter_raw);
}

TEST_F(TransferCliTest, TheDataFoldersPairingsLinkCommands) {
  // The same arguments serve both runs, so the stored pairings are the only difference between
  // them.
  const std::vector<std::string> args = {
      "--profile",     Path("Other Stick.diff.lua"),
      Path("Install"), "--module",
      "Jet",           "--data-dir",
      Path("data")};
  // A data folder without settings: no pairings, and nothing created.
  fs::create_directories(Path("data"));
  ASSERT_EQ(Run(args), 0) << err_.str();
  // Reading must not leave a settings file behind in a folder that had none.
  EXPECT_FALSE(fs::exists(SettingsFileIn(Path("data"))));
  Json plain = Json::parse(out_.str());
  EXPECT_TRUE(plain[1]["match"].is_null()) << plain[1].dump();

  {
    // The block destroys `store` before the next run opens the same settings file.
    auto store = SqliteSettingsStore::Open(SettingsFileIn(Path("data")));
    ASSERT_TRUE(store) << store.error();
    CommandMap pairings;
    // Links two commands whose names have nothing in common, so the match below can only come from
    // this pairing. The target is "Flaps Switch - DOWN" because it has a key in the stock profile.
    pairings.groups.push_back(
        {"g1", {{"Other", "Hook Down"}, {"Jet", "Flaps Switch - DOWN"}}});
    ASSERT_TRUE(WritePairings(**store, pairings));
  }
  out_.str("");
  ASSERT_EQ(Run(args), 0) << err_.str();
  Json linked = Json::parse(out_.str());
  EXPECT_EQ(linked[1]["sourceName"], "Hook Down");
  EXPECT_EQ(linked[1]["match"]["command"]["name"], "Flaps Switch - DOWN");
  EXPECT_EQ(linked[1]["match"]["confidence"], "linked");
}

TEST_F(TransferCliTest, BadInputGivesOneLineAndExitCode2) {
  // Leaves the whole test, not just the link case, since the link is made before the loop over the
  // table.
  if (kOnWindows) GTEST_SKIP() << "symbolic links need privileges on Windows";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{Path("Install"), "--module", "Jet"},
       "stickwise transfer: --profile is missing (usage: stickwise transfer "
       "--profile FILE FOLDER... --module ID [--seat ID] [--data-dir DIR] "
       "[--apply])\n"},
      {{"--profile", Path("Other Stick.diff.lua"), Path("Install")},
       "stickwise transfer: --module is missing (usage: stickwise transfer "
       "--profile FILE FOLDER... --module ID [--seat ID] [--data-dir DIR] "
       "[--apply])\n"},
      {{"--profile", Path("Other Stick.diff.lua"), Path("Install"), "--module",
        "Jet", "--fast"},
       "stickwise transfer: unknown option --fast (usage: stickwise transfer "
       "--profile FILE FOLDER... --module ID [--seat ID] [--data-dir DIR] "
       "[--apply])\n"},
      {{"--profile", Path("Other Stick.diff.lua"), Path("Install"), "--module",
        "Prop"},
       "stickwise transfer: no module Prop in the folders given\n"},
      {{"--profile", Path("Empty.diff.lua"), Path("Install"), "--module",
        "Jet"},
       "stickwise transfer: Empty.diff.lua has no bindings in it.\n"},
      {{"--profile", Path("Install"), Path("Install"), "--module", "Jet"},
       "stickwise transfer: cannot read " + Path("Install") +
           ": it is a folder\n"},
      {{"--profile"}, "stickwise transfer: --profile needs a value\n"},
      {{"--profile", Path("Other Stick.diff.lua"), Path("Install"), "--module",
        "Jet", "--data-dir", Path("Empty.diff.lua")},
       "stickwise transfer: --data-dir " + Path("Empty.diff.lua") +
           " is not a folder\n"},
      // These threw from the file system library before.
      {{"--profile", Path("Loop.diff.lua"), Path("Install"), "--module", "Jet"},
       "stickwise transfer: cannot read " + Path("Loop.diff.lua") +
           ": Too many levels of symbolic links\n"},
      {{"--profile", Path(std::string(300, 'x')), Path("Install"), "--module",
        "Jet"},
       "stickwise transfer: cannot read " + Path(std::string(300, 'x')) +
           ": File name too long\n"},
      {{"--profile", Path("Empty.diff.lua/x"), Path("Install"), "--module",
        "Jet"},
       "stickwise transfer: cannot read " + Path("Empty.diff.lua/x") +
           ": Not a directory\n"},
  };
  // The link points to itself, so resolving it can never end and the system reports too many
  // levels.
  fs::create_symlink(Path("Loop.diff.lua"), Path("Loop.diff.lua"));
  for (const Case& c : cases) {
    // The expected message is added to the failure text to tell which row of the table failed.
    EXPECT_EQ(Run(c.args), 2) << c.message;
    EXPECT_EQ(err_.str(), c.message);
    // Rejected input must leave standard output empty, so that a script reading it never takes an
    // error for a result.
    EXPECT_EQ(out_.str(), "");
  }
}

// A source profile that stops early is said so in one line, and the answer
// is 2; the proposals of the bindings read before the damage still print.
TEST_F(TransferCliTest, ADamagedProfileSaysWhereItEnds) {
  DiffEntry gear{"d1", "Gear Up", false, {Binding{"JOY_BTN1", {}, {}, {}}},
                 {},   {}};
  DiffEntry hook{"d2", "Hook Down", false, {Binding{"JOY_BTN2", {}, {}, {}}},
                 {},   {}};
  const std::string whole = WriteProfile({gear, hook});
  // Returns the start of the profile up to and including the first occurrence of `text`, which
  // must occur in it. Cutting after `"Hook Do` leaves a name without its closing quote.
  auto cut_after = [&](std::string_view text) {
    return whole.substr(0, whole.find(text) + text.size());
  };
  // The first row cuts in the second entry, so "Gear Up" is complete and gives one proposal. The
  // second cuts in the first entry, so no binding survives and the line about missing bindings
  // follows the one about damage.
  struct Case {
    const char* what;
    std::string text;
    int line;
    size_t proposals;
    std::string more;  // what follows the line on standard error
  } cases[] = {
      {"inside the second entry's name", cut_after("\"Hook Do"), 17, 1, ""},
      {"inside the first entry's name", cut_after("\"Gear"), 9, 0,
       "stickwise transfer: Cut.diff.lua has no bindings in it.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("Cut.diff.lua", c.text);
    EXPECT_EQ(Run({"--profile", Path("Cut.diff.lua"), Path("Install"),
                   "--module", "Jet"}),
              2);
    EXPECT_EQ(err_.str(), "stickwise transfer: " + Path("Cut.diff.lua") +
                              ": ends early at line " + std::to_string(c.line) +
                              " \u2014 the file may be damaged\n" + c.more);
    // Without proposals the run ends before printing, so there is not even an empty array to
    // parse.
    if (c.proposals == 0) {
      EXPECT_EQ(out_.str(), "");
    } else {
      Json json = Json::parse(out_.str());
      ASSERT_EQ(json.size(), c.proposals);
      EXPECT_EQ(json[0]["sourceName"], "Gear Up");
    }
  }
}

}  // namespace
}  // namespace stickwise
