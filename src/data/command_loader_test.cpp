/*
 * Checks how a seat's command list is built from Lua text: command lines become commands, stock
 * profiles give them keys by name, and LoadSeat joins both with included files, derived keys and
 * diagnostics. The first tests pass strings straight to the parsing and naming functions. The
 * later ones fill a ModuleEntry with files held in memory, call LoadSeat and inspect the returned
 * seat. Included files come from the module's own seats, from a map of shared files keyed by bare
 * file name, or from a reader lambda that looks paths up in a map. Several tests change the module
 * between calls, so the order of their steps matters.
 */
#include "data/command_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stickwise {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Command lines
// -----------------------------------------------------------

struct LineCase {
  const char* line;
  const char* name;  // nullptr: no command
  // True when the line has action =, even beside down =, and also when it has none of down =,
  // pressed = and up =. A line with up = alone is a key command.
  bool is_axis;
  // A line that gives no category is expected to yield "Uncategorised", so this is left empty only
  // in rows that expect no command, where it is not compared.
  std::vector<std::string> categories;
};

// Each row is parsed by itself, so a name used in two rows could not shadow the other. In the
// escape rows the Lua text \' becomes a plain quote, while \n stays as a backslash and an n. An
// empty category list does not count as a category, so the later category = _('Late') is used.
TEST(ParseCommandLinesTest, ReadsOneCommandPerLine) {
  const LineCase cases[] = {
      {"{down = iCommandPlaneGear, name = _('Landing Gear Up/Down'), "
       "category = _('Systems')},",
       "Landing Gear Up/Down",
       false,
       {"Systems"}},
      {"{action = iCommandPlanePitch, name = _('Pitch')},",
       "Pitch",
       true,
       {"Uncategorised"}},
      {"{pressed = iCommandPlaneTrimUp, up = iCommandPlaneTrimStop, name = "
       "_('Trim')},",
       "Trim",
       false,
       {"Uncategorised"}},
      // A "(Hold)" position sends its command only on release: a key
      // command, though it has neither down = nor pressed =.
      {"{up = iCommandX, value_up = 0, name = _('Release only')},",
       "Release only",
       false,
       {"Uncategorised"}},
      {"{value_up = 0, name = _('No field')},",
       "No field",
       true,
       {"Uncategorised"}},
      {"{down = iCommandX, action = iCommandY, name = _('Both')},",
       "Both",
       true,
       {"Uncategorised"}},
      {"{down = iCommandX, name = _('Two'), category = {_('Stick'), "
       "_('HOTAS')}},",
       "Two",
       false,
       {"Stick", "HOTAS"}},
      {"{down = iCommandX, name = _('Empty list'), category = {}, "
       "category = _('Late')},",
       "Empty list",
       false,
       {"Late"}},
      {"{down = iCommandX, name = _('Pilot\\'s seat')},",
       "Pilot's seat",
       false,
       {"Uncategorised"}},
      {"{down = iCommandX, name = _('Keep \\n escapes')},",
       "Keep \\n escapes",
       false,
       {"Uncategorised"}},
      {"\t  {down = iCommandX,\tname\t=\t_('Tabs')},\r",
       "Tabs",
       false,
       {"Uncategorised"}},
      {"-- {down = iCommandX, name = _('Commented')},", nullptr, false, {}},
      {"{down = iCommandX, name = \"Double quoted\"},", nullptr, false, {}},
      {"{down = iCommandX, name = _('Unclosed},", nullptr, false, {}},
      {"", nullptr, false, {}},
  };
  for (const LineCase& c : cases) {
    std::vector<Command> commands = ParseCommandLines(c.line);
    // This has to come first: the checks below read commands[0], which does not exist for these
    // rows, and would compare a string with a null pointer.
    if (c.name == nullptr) {
      EXPECT_THAT(commands, IsEmpty()) << c.line;
      continue;
    }
    // ASSERT leaves the test at once, so commands[0] is never read from an empty list.
    ASSERT_EQ(commands.size(), 1u) << c.line;
    EXPECT_EQ(commands[0].name, c.name);
    EXPECT_EQ(commands[0].is_axis, c.is_axis) << c.line;
    EXPECT_EQ(commands[0].categories, c.categories) << c.line;
    // Parsing alone assigns no key; stock and derived keys are filled in by later steps.
    EXPECT_EQ(commands[0].key, std::nullopt);
    EXPECT_EQ(commands[0].key_source, KeySource::kNone);
  }
}

// Kind and name together identify a command. Of the four lines the axis "Gear" stays beside the
// key command "Gear", the second key command "Gear" is dropped, and "Other" moves up to index 2.
// The text mixes \n and \r\n line ends.
TEST(ParseCommandLinesTest, FirstCommandOfAKindAndNameWins) {
  std::vector<Command> commands = ParseCommandLines(
      "{down = iCommandA, name = _('Gear'), category = _('First')},\n"
      "{action = iCommandB, name = _('Gear')},\r\n"
      "{down = iCommandC, name = _('Gear'), category = _('Second')},\n"
      "{down = iCommandD, name = _('Other')},");
  ASSERT_EQ(commands.size(), 3u);
  // The dropped line's "Second" is not merged into the command that was kept.
  EXPECT_EQ(commands[0].categories, std::vector<std::string>{"First"});
  EXPECT_FALSE(commands[0].is_axis);
  EXPECT_TRUE(commands[1].is_axis);
  EXPECT_EQ(commands[2].name, "Other");
}

// ---- Key index
// ---------------------------------------------------------------

TEST(KeyIndexTest, IndexesKeyAndAxisEntriesFirstWins) {
  // The second text has no axisDiffs or keyDiffs table around its entries, yet they are still
  // sorted into axes and keys, so the form of the key has to tell the kind. The entries keyed
  // "x100" and "d" fit neither form and must not appear in the index.
  KeyIndex index = BuildKeyIndex({R"(local diff = {
	["axisDiffs"] = {
		["a2001cdnil"] = {
			["changed"] = { [1] = { ["key"] = "JOY_Y", }, },
			["name"] = "Pitch",
		},
	},
	["keyDiffs"] = {
		["d3001pnilu3001cd16vd1vpnilvu0"] = {
			["name"] = "NWS \"A/R\" Button",
		},
		["dnilp3002u3003cd16vdnilvp-0.1vunil"] = {
			["name"] = "Trim",
		},
		["x100"] = { ["name"] = "Not a key", },
		["d"] = { ["name"] = "Too short", },
	},
})",
                                  R"(["a2001cdnil"] = { ["name"] = "Pitch" },
["d9pnilunilcdnilvdnilvpnilvunil"]={["name"]="Trim"},
["d10pnilunilcdnilvdnilvpnilvunil"] ={ ["name"] = "Second file" })"});
  EXPECT_EQ(index.axes,
            (std::map<std::string, std::string>{{"Pitch", "a2001cdnil"}}));
  // "Trim" occurs in both texts and keeps the key from the first, not
  // d9pnilunilcdnilvdnilvpnilvunil. The escaped quotes around A/R are expected as plain quotes, so
  // that the name can match a command's name.
  EXPECT_EQ(index.keys,
            (std::map<std::string, std::string>{
                {"NWS \"A/R\" Button", "d3001pnilu3001cd16vd1vpnilvu0"},
                {"Trim", "dnilp3002u3003cd16vdnilvp-0.1vunil"},
                {"Second file", "d10pnilunilcdnilvdnilvpnilvunil"}}));
}

// The search for a name ends at the entry's closing brace, not after a fixed number of characters,
// which is why fillers of 400 and 5000 spaces make no difference.
TEST(KeyIndexTest, TheNameIsFoundAnywhereInsideTheEntrysBraces) {
  // Puts the filler between the entry's opening brace and its name, so a row varies only what the
  // search has to pass over.
  auto entry = [](std::string filler) {
    return "[\"d1pnilunilcdnilvdnilvpnilvunil\"] = {" + filler +
           "[\"name\"] = \"N\"}";
  };
  // A long list of bindings (with braces and quoted braces of its own)
  // written before the name does not hide it.
  std::string bindings = "[\"added\"] = {";
  // Each round adds one balanced pair of braces and one opening brace inside quotes, such as
  // "JOY_BTN{0". Counting the quoted ones as structure would leave the depth 60 too high at the
  // end.
  for (int i = 0; i < 60; ++i) {
    bindings += "[" + std::to_string(i) + "] = { [\"key\"] = \"JOY_BTN{" +
                std::to_string(i) + "\", },";
  }
  bindings += "},";
  // Guards the row's purpose: the 60 bindings come to roughly 2,100 characters, and a shortened
  // loop would no longer put the name far from the opening brace.
  ASSERT_GT(bindings.size(), 1000u);
  const struct {
    std::string text;
    // Number of entries expected, 0 or 1; found[0] is read only when it is 1.
    size_t found;
  } cases[] = {
      {entry(std::string(400, ' ')), 1},
      {entry(std::string(5000, ' ')), 1},
      {entry(bindings), 1},
      // The entry closes before the name: the name is another table's.
      {"[\"d1pnilunilcdnilvdnilvpnilvunil\"] = { }, [\"x\"] = { "
       "[\"name\"] = \"N\" }",
       0},
      // A cut-off file: searched to its end.
      {"[\"d1pnilunilcdnilvdnilvpnilvunil\"] = { [\"added\"] = {} "
       "[\"name\"] = \"N\"",
       1},
  };
  for (const auto& c : cases) {
    std::vector<KeyedName> found = FindKeyedNames(c.text);
    // Only the first 80 characters are printed on failure, since one text is over 5000 long.
    ASSERT_EQ(found.size(), c.found) << c.text.substr(0, 80);
    if (c.found == 1) {
      EXPECT_EQ(found[0].name, "N");
    }
  }
}

// Traced through: d1 opens, the first name after its brace is "Inner", and the scan resumes behind
// that name. The next key met is a1, so d2 gets no result of its own and "Outer" belongs to none.
// Key and axis entries come back in one list, in the order of the text.
TEST(KeyIndexTest, ScanningGoesOnAfterEachNameFound) {
  // The inner entry lies between the outer brace and its name, so it is
  // the one found, and the outer entry's later name is not reached again.
  std::vector<KeyedName> found = FindKeyedNames(
      R"(["d1"] = { ["d2"] = { ["name"] = "Inner" }, ["name"] = "Outer" },)"
      R"( ["a1"] = { ["name"] = "Axis" })");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].key, "d1");
  EXPECT_EQ(found[0].name, "Inner");
  EXPECT_EQ(found[1].key, "a1");
}

// The command's kind picks the map and its name picks the entry within it.
TEST(ApplyStockKeysTest, TakesTheKeyOfTheCommandsKind) {
  KeyIndex index;
  index.keys = {{"Gear", "d68pnilunilcdnilvdnilvpnilvunil"}};
  // "Gear" is in both maps, so a lookup that ignored the kind could give the key command a1cdnil.
  index.axes = {{"Pitch", "a2001cdnil"}, {"Gear", "a1cdnil"}};
  std::vector<Command> commands = ApplyStockKeys(
      ParseCommandLines("{down = iCommandA, name = _('Gear')},\n"
                        "{action = iCommandB, name = _('Pitch')},\n"
                        "{action = iCommandC, name = _('Roll')},"),
      index);
  EXPECT_EQ(commands[0].key, "d68pnilunilcdnilvdnilvpnilvunil");
  EXPECT_EQ(commands[0].key_source, KeySource::kStock);
  EXPECT_EQ(commands[1].key, "a2001cdnil");
  // "Roll" is in neither map: a miss leaves the key empty and the source at kNone, and the command
  // stays in the list.
  EXPECT_EQ(commands[2].key, std::nullopt);
  EXPECT_EQ(commands[2].key_source, KeySource::kNone);
}

// ---- Small helpers
// -----------------------------------------------------------

TEST(CategoryListTest, KnownCategoriesFirstThenLocaleOrder) {
  // The last line repeats "Weapons", which must be listed once. In the third line the escape \x89
  // ends only because l is not a hex digit; a letter from a to f there would be read as part of
  // it.
  std::vector<Command> commands = ParseCommandLines(
      "{down = A, name = _('1'), category = {_('Weapons'), _('zulu')}},\n"
      "{down = A, name = _('2'), category = {_('Alpha'), _('Stick')}},\n"
      "{down = A, name = _('3'), category = {_('Zulu'), _('\xC3\x89lan')}},\n"
      "{down = A, name = _('4'), category = _('Weapons')},");
  // "Stick" comes before "Weapons" although "Weapons" is met first. The other names do not follow
  // byte order: that would put "Zulu" before "zulu", and the accented name, whose first byte is
  // C3, after both.
  EXPECT_THAT(
      CategoryList(commands),
      ElementsAre("Stick", "Weapons", "Alpha", "\xC3\x89lan", "zulu", "Zulu"));
}

// The result is lower-cased, backslashes become slashes, and whatever stands before the quoted
// part, such as folder.., is dropped. The second call holds doubled backslashes in its Lua text,
// and each one becomes a slash, hence "..//keyboard//default.lua". A space before the parenthesis
// is accepted, later arguments are ignored, and a single-quoted path gives no reference.
TEST(ExternalProfileReferencesTest, TakesTheFirstQuotedPathOfEachCall) {
  EXPECT_THAT(ExternalProfileReferences(
                  "local res = external_profile(\"Config/Input/Aircrafts/"
                  "Common_Joystick_Binding.lua\")\n"
                  "local kb = external_profile (folder..\"..\\\\Keyboard\\\\"
                  "default.lua\", \"ignored\")\n"
                  "external_profile(folder..'single quotes')\n"),
              ElementsAre("config/input/aircrafts/common_joystick_binding.lua",
                          "..//keyboard//default.lua"));
}

// Only the last part of the path counts, and the suffix matches in either case. Space has to be
// trimmed after the suffix is removed, because in "Warthog .diff.lua" the blank stands before the
// suffix.
TEST(StockLayoutNameTest, DropsTheSuffixAndSurroundingSpace) {
  EXPECT_EQ(StockLayoutName("M/Input/S/joystick/Throttle - HOTAS Warthog "
                            ".diff.lua"),
            "Throttle - HOTAS Warthog");
  EXPECT_EQ(StockLayoutName("M/joystick/ VKB-Sim Gunfighter .DIFF.LUA"),
            "VKB-Sim Gunfighter");
  // Nothing is left of such a name; LoadSeat is expected to leave a profile like this out of the
  // seat's layouts.
  EXPECT_EQ(StockLayoutName("M/joystick/ .diff.lua"), "");
}

// ---- Loading a seat
// ----------------------------------------------------------

SourceFile Failing(std::string path) {
  // Built before path is moved into the SourceFile, since path must not be relied on after the
  // move.
  std::string message = path + ": Permission denied";
  // The lambda keeps its own copy of the message because it can run long after this function has
  // returned. The error appears when the file is read, not when it is created.
  return SourceFile(std::move(path), [message]() -> Result<std::string> {
    return Error(message);
  });
}

// Holds a module with one complete seat and the shared files it includes. GoogleTest builds a new
// fixture object for each test, so changes made to these members in one test do not reach the
// next.
class LoadSeatTest : public ::testing::Test {
 protected:
  // Leaves command_defs, devices and bind_categories unset; tests that need them add them before
  // calling LoadSeat.
  void SetUp() override {
    module_.id = "Jet";
    SeatEntry seat;
    seat.seat = "Jet-Pilot";
    // Makes three includes: one found in shared_, one leading to the seat's keyboard file, and one
    // that is found nowhere and so ends up in the diagnostics. The push_button call is not a
    // command line in braces; it is one of the sources of generated commands.
    seat.default_lua = SourceFile::InMemory(
        "DCS/Mods/aircraft/Jet/Input/Jet-Pilot/joystick/default.lua",
        "local res = external_profile(\"Config/Input/Aircrafts/"
        "common_joystick_binding.lua\")\n"
        "local kb = external_profile(folder..\"../keyboard/default.lua\")\n"
        "local gone = "
        "external_profile(\"Config/Input/Aircrafts/missing.lua\")\n"
        "{down = iCommandPlaneGear, name = _('Gear'), category = "
        "_('Systems')},\n"
        "{down = device_commands.Arm, cockpit_device_id = devices.SMS, "
        "value_down = 1, name = _('Arm'), category = {_('Weapons'), "
        "_('Stick')}},\n"
        "{action = iCommandPlanePitch, name = _('Pitch'), category = "
        "_('Flight Control')},\n"
        "push_button(_('Jettison'), device_commands.Jett, nil, "
        "cockpit_device_id = devices.SMS)\n");
    seat.keyboard_lua = SourceFile::InMemory(
        "DCS/Mods/aircraft/Jet/Input/Jet-Pilot/keyboard/default.lua",
        "{down = iCommandKeyboardOnly, name = _('Keyboard only')},\n"
        "switch_2(_('Battery'), nil, device_commands.Bat, cockpit_device_id "
        "= devices.ELEC)\n");
    // Positions matter: a later test erases index 1, the profile that gives "Gear" its key. The
    // third profile has a blank name and no entries.
    seat.stock_profiles = {
        SourceFile::InMemory(
            "DCS/Mods/aircraft/Jet/Input/Jet-Pilot/joystick/Zulu Stick "
            ".diff.lua",
            R"(["a2001cdnil"] = { ["name"] = "Pitch" },)"),
        SourceFile::InMemory(
            "DCS/Mods/aircraft/Jet/Input/Jet-Pilot/joystick/alpha "
            "throttle.diff.lua",
            R"(["d1pnilunilcdnilvdnilvpnilvunil"] = { ["name"] = "Gear" },)"),
        SourceFile::InMemory(
            "DCS/Mods/aircraft/Jet/Input/Jet-Pilot/joystick/ .diff.lua", ""),
    };
    module_.seats["Jet-Pilot"] = std::move(seat);
    // The map key is the bare file name, while the include spells out the whole Config path. This
    // file's "Gear" loses to the one in default.lua, so its category "Shadowed" should never show
    // up.
    shared_.emplace(
        "common_joystick_binding.lua",
        SourceFile::InMemory(
            "DCS/Config/Input/Aircrafts/common_joystick_binding.lua",
            "{down = iCommandPlaneGear, name = _('Gear'), category "
            "= _('Shadowed')},\n"
            "{down = iCommandTalk, name = _('Talk'), category = "
            "_('General')},\n"));
  }

  // Supplies the numbers from which keys are derived, and has to run before the LoadSeat call that
  // should use them. Arm becomes 3000 + 1 = 3001, Jett 3002 and Bat 3003, while PlaneGear = 68 is
  // the number for iCommandPlaneGear.
  void AddSymbols() {
    module_.command_defs = SourceFile::InMemory(
        "DCS/Mods/aircraft/Jet/Cockpit/Scripts/command_defs.lua",
        "Keys = {\n PlaneGear = 68,\n PlaneChat = 9,\n}\n"
        "start_command = 3000\n"
        "device_commands = {\n Arm = start_command + 1;\n Jett = "
        "start_command + 2;\n Bat = start_command + 3;\n}\n");
    module_.devices = SourceFile::InMemory(
        "DCS/Mods/aircraft/Jet/Cockpit/Scripts/devices.lua",
        "devices[\"SMS\"] = 22\ndevices[\"ELEC\"] = 3\n");
  }

  std::vector<std::string> Names(const LoadedSeat& seat) {
    std::vector<std::string> names;
    for (const Command& c : seat.commands) names.push_back(c.name);
    return names;
  }

  ModuleEntry module_;
  // Passed to LoadSeat as its third argument; a test can leave it out to see the seat without
  // shared files.
  std::map<std::string, SourceFile> shared_;
};

TEST_F(LoadSeatTest, CombinesTheSeatsFilesInOrder) {
  // Holds no templates, yet with this file set the list below includes "Jettison" and the
  // "Battery" commands. IncludesMissingFromTheSharedFilesAreSkipped leaves it unset and sees
  // neither.
  module_.bind_categories = SourceFile::InMemory(
      "DCS/Mods/aircraft/Jet/Input/bind_categories.lua", "-- no templates\n");
  auto loaded = LoadSeat(module_, "Jet-Pilot", shared_);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->seat, "Jet-Pilot");
  EXPECT_EQ(loaded->aircraft.id, "Jet");
  // default.lua, then common_joystick_binding.lua, then the keyboard file,
  // then the generated lines; the first "Gear" wins.
  EXPECT_THAT(
      Names(*loaded),
      ElementsAre("Gear", "Arm", "Pitch", "Talk", "Keyboard only", "Jettison",
                  "Battery - Off", "Battery - On", "Battery - Off/On (2-way)",
                  "Battery - On/Off (2-way)"));
  EXPECT_EQ(loaded->commands[0].categories,
            std::vector<std::string>{"Systems"});
  // Index 5 is "Jettison", whose push_button call names no category.
  EXPECT_EQ(loaded->commands[5].categories,
            std::vector<std::string>{"Uncategorised"});
  // "Stick" comes only from the second category of "Arm". The list does not follow the files,
  // where "Systems" is met first.
  EXPECT_THAT(loaded->categories,
              ElementsAre("Stick", "Flight Control", "Weapons", "Systems",
                          "General", "Uncategorised"));
}

// Three stages change module_ in turn: no symbols, then symbols that a stock profile contradicts,
// then the same symbols without that profile. Each stage builds on the one before, so they cannot
// be reordered.
TEST_F(LoadSeatTest, StockKeysComeFirstThenSafeDerivedKeys) {
  auto stock_only = LoadSeat(module_, "Jet-Pilot", shared_);
  ASSERT_TRUE(stock_only.ok());
  EXPECT_EQ(stock_only->commands[0].key, "d1pnilunilcdnilvdnilvpnilvunil");
  EXPECT_EQ(stock_only->commands[0].key_source, KeySource::kStock);
  EXPECT_EQ(stock_only->commands[2].key, "a2001cdnil");
  // "Arm" is in no stock profile, and without symbols there is nothing to derive a key from.
  EXPECT_EQ(stock_only->commands[1].key, std::nullopt);

  AddSymbols();
  auto derived = LoadSeat(module_, "Jet-Pilot", shared_);
  ASSERT_TRUE(derived.ok()) << derived.error();
  EXPECT_EQ(derived->derivation.state, DerivationReport::State::kChecked);
  // Every number is written in the files, but the stock profile disagrees
  // about Gear, so the derived keys are not used.
  EXPECT_EQ(derived->derivation.check.verdict, Verdict::kRejected);
  // One disagreement discards the whole set: the conflict is d68 against the stock d1 for "Gear",
  // yet "Arm" goes without a key as well.
  EXPECT_EQ(derived->commands[1].key, std::nullopt);

  // Erases the "alpha throttle" profile, the only one that names "Gear".
  module_.seats["Jet-Pilot"].stock_profiles.erase(
      module_.seats["Jet-Pilot"].stock_profiles.begin() + 1);
  auto proven = LoadSeat(module_, "Jet-Pilot", shared_);
  ASSERT_TRUE(proven.ok());
  EXPECT_EQ(proven->derivation.check.verdict, Verdict::kProven);
  EXPECT_EQ(proven->commands[0].key, "d68pnilunilcdnilvdnilvpnilvunil");
  EXPECT_EQ(proven->commands[0].key_source, KeySource::kDerived);
  // Start at 3000 + 1 = 3001, add device SMS = 22 and value_down = 1, and the key reads d3001,
  // cd22, vd1. The parts the command line leaves out are written as nil.
  EXPECT_EQ(proven->commands[1].key, "d3001pnilunilcd22vd1vpnilvunil");
  // A proven derivation does not replace a stock key: "Pitch" is still listed in the remaining
  // profile and keeps it.
  EXPECT_EQ(proven->commands[2].key_source, KeySource::kStock);
  // "Talk" uses iCommandTalk, which neither the module nor the simulator's
  // table numbers.
  EXPECT_EQ(proven->commands[3].key, std::nullopt);
  // The fourth argument supplies numbers for global commands that the module does not state
  // itself; 9 for iCommandTalk turns into the leading d9.
  auto with_shared =
      LoadSeat(module_, "Jet-Pilot", shared_, {{"iCommandTalk", 9}});
  ASSERT_TRUE(with_shared.ok());
  EXPECT_EQ(with_shared->commands[3].key, "d9pnilunilcdnilvdnilvpnilvunil");
}

TEST_F(LoadSeatTest, StockLayoutsAreNamedAndSorted) {
  auto loaded = LoadSeat(module_, "Jet-Pilot", shared_);
  ASSERT_TRUE(loaded.ok());
  // Three profiles went in; the one whose name is blank is left out.
  ASSERT_EQ(loaded->stock_layouts.size(), 2u);
  // Sorting ignores case. By bytes, Z would come before a and the two would be swapped.
  EXPECT_EQ(loaded->stock_layouts[0].name, "alpha throttle");
  EXPECT_EQ(loaded->stock_layouts[1].name, "Zulu Stick");
  // The path keeps the blank before the suffix although the displayed name is trimmed, so it still
  // names the real file.
  EXPECT_EQ(loaded->stock_layouts[1].file.path(),
            "DCS/Mods/aircraft/Jet/Input/Jet-Pilot/joystick/Zulu Stick "
            ".diff.lua");
}

// A file that exists but cannot be read fails the whole load with that file's own message, unlike
// an include that is merely absent, which is skipped and reported.
TEST_F(LoadSeatTest, MissingSeatsAndFailedReadsFailTheLoad) {
  auto missing = LoadSeat(module_, "Jet-WSO", shared_);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No default.lua for Jet / Jet-WSO");

  // Indexing the map creates the seat, but its default_lua stays unset. The message is the same as
  // for a seat that is not in the map at all.
  module_.seats["Jet-WSO"].seat = "Jet-WSO";
  EXPECT_EQ(LoadSeat(module_, "Jet-WSO").error(),
            "No default.lua for Jet / Jet-WSO");

  struct Breakage {
    const char* what;
    // Receives the row's own copies of the module and the shared files. A plain function pointer
    // would not do, because the last row's lambda captures this.
    std::function<void(ModuleEntry&, std::map<std::string, SourceFile>&)> apply;
    const char* message;
  } breakages[] = {
      {"default.lua",
       [](ModuleEntry& m, auto&) {
         m.seats["Jet-Pilot"].default_lua = Failing("d.lua");
       },
       "d.lua: Permission denied"},
      {"an included file",
       [](ModuleEntry&, auto& shared) {
         // insert_or_assign is needed here: emplace would leave the readable file from SetUp in
         // place.
         shared.insert_or_assign("common_joystick_binding.lua",
                                 Failing("c.lua"));
       },
       "c.lua: Permission denied"},
      {"the keyboard file",
       [](ModuleEntry& m, auto&) {
         // Uses the real path, which is also the one that the folder include in default.lua leads
         // to.
         m.seats["Jet-Pilot"].keyboard_lua = Failing(
             "DCS/Mods/aircraft/Jet/Input/Jet-Pilot/keyboard/default.lua");
       },
       "DCS/Mods/aircraft/Jet/Input/Jet-Pilot/keyboard/default.lua: "
       "Permission denied"},
      {"bind_categories.lua",
       [](ModuleEntry& m, auto&) { m.bind_categories = Failing("b.lua"); },
       "b.lua: Permission denied"},
      {"a stock profile",
       [](ModuleEntry& m, auto&) {
         // The readable profiles come first in the list; one failure after them is still enough to
         // fail the load.
         m.seats["Jet-Pilot"].stock_profiles.push_back(Failing("p.diff.lua"));
       },
       "p.diff.lua: Permission denied"},
      {"devices.lua",
       [this](ModuleEntry& m, auto&) {
         // AddSymbols changes module_, not m, so m is then copied from it, and devices is replaced
         // last or the copy would undo the change. The symbols stay in module_ afterwards, so a
         // row added below this one would start with them.
         AddSymbols();
         m = module_;
         m.devices = Failing("v.lua");
       },
       "v.lua: Permission denied"},
  };
  for (const Breakage& b : breakages) {
    // Fresh copies for each row keep one breakage from reaching the next. The seat added above,
    // which has no default.lua, is taken out of the copy.
    ModuleEntry module = module_;
    module.seats.erase("Jet-WSO");
    std::map<std::string, SourceFile> shared = shared_;
    b.apply(module, shared);
    auto loaded = LoadSeat(module, "Jet-Pilot", shared);
    ASSERT_FALSE(loaded.ok()) << b.what;
    EXPECT_EQ(loaded.error(), b.message) << b.what;
  }
}

// With neither shared files nor a reader, "Talk" is gone but the load succeeds. The keyboard file
// is still included because the seat itself carries it.
TEST_F(LoadSeatTest, IncludesMissingFromTheSharedFilesAreSkipped) {
  auto loaded = LoadSeat(module_, "Jet-Pilot");
  ASSERT_TRUE(loaded.ok());
  EXPECT_THAT(Names(*loaded),
              ElementsAre("Gear", "Arm", "Pitch", "Keyboard only"));
}

// Includes built from `folder` (the seat's joystick folder in every file
// read for the seat), through locals, and nested in included files.
TEST(LoadSeatIncludesTest, FollowsFolderPathsInsideTheModule) {
  const std::string module_folder = "DCS/Mods/aircraft/Jet";
  // Stands in for the disk: the reader finds a file only under its exact, fully resolved path, so
  // a wrongly resolved include shows up as a missing file.
  std::map<std::string, std::string> tree = {
      {module_folder + "/Input/default.lua",
       "{down = iCommandOwn, name = _('Own'), category = _('Shadowed')},\n"
       "{down = iCommandParent, name = _('From parent')},\n"
       "local here = folder..\"../../\"\n"
       "local res = external_profile(here..\"common.lua\")\n"},
      {module_folder + "/Input/common.lua",
       "{down = iCommandNested, name = _('Nested')},\n"
       "external_profile(folder..\"../../default.lua\")\n"  // a cycle
       "external_profile(\"Config/Input/Aircrafts/"
       "common_joystick_binding.lua\")\n"},
      {"DCS/Mods/aircraft/Other/secret.lua",
       "{down = iCommandSecret, name = _('Secret')},\n"},
  };
  // Records each path the reader is asked for, found or not, which shows both the order of reading
  // and what was never requested.
  std::vector<std::string> asked;
  FileReader reader = [&](const std::string& path) -> Result<std::string> {
    asked.push_back(path);
    auto it = tree.find(path);
    if (it == tree.end()) return Error(path + " is not there");
    return it->second;
  };
  ModuleEntry module;
  module.id = "Jet";
  SeatEntry seat;
  seat.seat = "Jet-Pilot";
  // From Input/Jet-Pilot/joystick/, "../../" leads to Input/, so parent is Input/default.lua. Four
  // steps up lead to DCS/Mods/aircraft/, which makes the Other/secret.lua reference leave the
  // module's folder.
  seat.default_lua = SourceFile::InMemory(
      module_folder + "/Input/Jet-Pilot/joystick/default.lua",
      "local input = folder..\"../../\"\n"
      "local parent = input..\"default.lua\" -- a comment\n"
      "{down = iCommandOwn, name = _('Own'), category = _('Systems')},\n"
      "local a = external_profile(parent)\n"
      "local b = external_profile(folder..\"../../../../Other/secret.lua\")\n"
      "local c = external_profile(input..\"missing.lua\")\n");
  module.seats["Jet-Pilot"] = seat;
  std::map<std::string, SourceFile> shared = {
      {"common_joystick_binding.lua",
       SourceFile::InMemory(
           "DCS/Config/Input/Aircrafts/common_joystick_binding.lua",
           "{down = iCommandShared, name = _('Shared')},\n")}};

  auto loaded = LoadSeat(module, "Jet-Pilot", shared, {}, reader);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  std::vector<std::string> names;
  for (const Command& c : loaded->commands) names.push_back(c.name);
  // The parent's "Own" is shadowed by the seat's. common.lua refers back to "../../default.lua",
  // which is Input/default.lua only because folder remains the seat's joystick folder; that second
  // visit adds nothing and does not loop.
  EXPECT_THAT(names, ElementsAre("Own", "From parent", "Nested", "Shared"));
  EXPECT_EQ(loaded->commands[0].categories,
            std::vector<std::string>{"Systems"});
  // Depth first: the parent's own include before the next reference; the
  // file outside the module is never asked for.
  EXPECT_THAT(asked, ElementsAre(module_folder + "/Input/default.lua",
                                 module_folder + "/Input/common.lua",
                                 module_folder + "/Input/missing.lua"));

  // Without a reader only the catalogue's own files are followed.
  auto plain = LoadSeat(module, "Jet-Pilot", shared);
  ASSERT_TRUE(plain.ok());
  // Only "Own" is left. The shared file is passed in but is named only by common.lua, which cannot
  // be reached without the reader.
  ASSERT_EQ(plain->commands.size(), 1u);
}

// The j-11a file has no commands of its own. Its include resolves to
// Input/su-27/joystick/default.lua, the path of the other seat's file, and is served from the
// module without a reader.
TEST(LoadSeatIncludesTest, ANestedIncludeReachesAnotherSeatsDefaultLua) {
  ModuleEntry module;
  module.id = "Su-27";
  for (const char* id : {"j-11a", "su-27"}) {
    SeatEntry seat;
    seat.seat = id;
    module.seats[id] = seat;
  }
  module.seats["j-11a"].default_lua = SourceFile::InMemory(
      "DCS/Mods/aircraft/Su-27/Input/j-11a/joystick/default.lua",
      "local  input_root = folder..\"../../\"\n"
      "local res = external_profile(input_root..\"su-27/joystick/"
      "default.lua\")\n");
  module.seats["su-27"].default_lua = SourceFile::InMemory(
      "DCS/Mods/aircraft/Su-27/Input/su-27/joystick/default.lua",
      "{down = iCommandPlaneGear, name = _('Gear')},\n");
  auto loaded = LoadSeat(module, "j-11a");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_EQ(loaded->commands.size(), 1u);
  EXPECT_EQ(loaded->commands[0].name, "Gear");
}

// What a seat's files lack is said in sentences, file by file in include
// order. Files are read as the simulator reads them: `folder` is the seat's
// joystick folder in every file, and paths climb with "..".
TEST(LoadSeatDiagnosticsTest, SaysWhatTheFilesLack) {
  // Diagnostics name a module's files relative to this folder, as in "Input/default_CE.lua"; a
  // Config path is given in full.
  const std::string m = "DCS/Mods/aircraft/Jet";
  const std::string joystick = m + "/Input/Jet/joystick/default.lua";
  struct Case {
    const char* what;
    // An include whose path is not a key here counts as absent from the installation.
    std::map<std::string, std::string> tree;  // the seat's default.lua first
    std::vector<std::string> commands;
    // Compared as a whole list, so an empty one demands silence. A missing file named by two
    // includes, such as Input/Gone/joystick/default.lua, is reported once. Files that only include
    // others are not reported for having no command lines.
    std::vector<std::string> diagnostics;
  } cases[] = {
      {"a chain that ends at a file the installation lacks",
       {{joystick, "return external_profile(folder..\"../default.lua\")\n"},
        {m + "/Input/Jet/default.lua",
         "local res = external_profile(folder..\"../../default_CE.lua\")\n"
         "return res\n"}},
       {},
       {"Input/default_CE.lua is included but is not in this installation."}},
      {"includes through locals built from locals, nested",
       {{joystick,
         "local input = folder..\"../../\"\n"
         "local other = input..\"Other/\"\n"
         "local a = external_profile(other..\"joystick/default.lua\")\n"
         "local b = external_profile(input..\"Gone/joystick/default.lua\")\n"
         "local c = external_profile(\"Config/Input/Aircrafts/gone.lua\")\n"},
        {m + "/Input/Other/joystick/default.lua",
         "{down = iCommandA, name = _('From other')},\n"
         "local d = external_profile(folder..\"../../Gone/joystick/"
         "default.lua\")\n"
         "local e = external_profile(folder..\"../../Extra.lua\")\n"},
        {m + "/Input/Extra.lua", "{down = iCommandB, name = _('Extra')},\n"}},
       {"From other", "Extra"},
       {"Config/Input/Aircrafts/gone.lua is included but is not in this "
        "installation.",
        "Input/Gone/joystick/default.lua is included but is not in this "
        "installation."}},
      {"a command file without command lines",
       {{joystick, "local res = {}\nreturn res\n"}},
       {},
       {"No command lines could be read from Input/Jet/joystick/default.lua."}},
      {"names the reader does not take",
       {{joystick,
         "{down = iCommandA, name = _('Read')},\n"
         "{down = iCommandB, name = \"Double\"},\n"
         "{action = iCommandC, name = ('Bare')},\n"
         "-- {down = iCommandD, name = \"Commented\"},\n"
         "{name = \"Not a command\"},\n"}},
       {"Read"},
       {"2 command lines could not be read in "
        "Input/Jet/joystick/default.lua."}},
      {"one such line, in an included file",
       {{joystick, "external_profile(folder..\"../../Extra.lua\")\n"},
        {m + "/Input/Extra.lua", "{up = iCommandE, name = \"Hold\"},\n"}},
       {},
       {"1 command line could not be read in Input/Extra.lua."}},
      {"all well",
       {{joystick, "{down = iCommandA, name = _('A')},\n"}},
       {"A"},
       {}},
  };
  for (const Case& c : cases) {
    FileReader reader = [&](const std::string& path) -> Result<std::string> {
      auto it = c.tree.find(path);
      if (it == c.tree.end()) return Error(path + " is not there");
      return it->second;
    };
    ModuleEntry module;
    module.id = "Jet";
    SeatEntry seat;
    seat.seat = "Jet";
    // at() throws when the path is absent, so each row's tree has to contain the joystick file.
    seat.default_lua = SourceFile::InMemory(joystick, c.tree.at(joystick));
    module.seats["Jet"] = std::move(seat);
    auto loaded = LoadSeat(module, "Jet", {}, {}, reader);
    ASSERT_TRUE(loaded.ok()) << c.what << ": " << loaded.error();
    std::vector<std::string> names;
    for (const Command& command : loaded->commands) {
      names.push_back(command.name);
    }
    EXPECT_EQ(names, c.commands) << c.what;
    // In the row with two unreadable lines, the double-quoted name and the one without an
    // underscore are counted. The commented line and the one with only a name are not, as neither
    // is a live command line.
    EXPECT_EQ(loaded->diagnostics, c.diagnostics) << c.what;
  }
}

// Which number a global command symbol takes: the seat's own module's
// statement, then the simulator's own numbering (over another module's
// conflicting statement), then, for symbols that numbering lacks, the number
// the other modules agree on, else none. The A-10C II's file numbers the PVI
// pushbuttons PB1 = 459 ... PB0 = 468; the simulator numbers PB0 = 459,
// PB1 = 460; the Ka-50, which uses them, states none.
TEST(LoadSeatGlobalNumbersTest, OwnStatementThenTheSimulatorsThenAgreement) {
  // Builds a module with one seat of the same id. Without defs both command_defs and devices stay
  // unset, which is the case of a module that states no numbers; with defs, devices is set too but
  // left empty.
  auto module = [](std::string id, std::optional<std::string> defs,
                   std::string lines) {
    ModuleEntry m;
    m.id = id;
    if (defs) {
      m.command_defs = SourceFile::InMemory(
          "DCS/Mods/aircraft/" + id + "/Cockpit/Scripts/command_defs.lua",
          *defs);
      m.devices = SourceFile::InMemory(
          "DCS/Mods/aircraft/" + id + "/Cockpit/Scripts/devices.lua", "");
    }
    SeatEntry seat;
    seat.seat = id;
    seat.default_lua = SourceFile::InMemory(
        "DCS/Mods/aircraft/" + id + "/Input/" + id + "/joystick/default.lua",
        std::move(lines));
    m.seats[id] = std::move(seat);
    return m;
  };
  // Shared by two modules; the expected keys below follow the order of these four lines.
  const std::string lines =
      "{down = iCommandPlaneNav_PB1, up = iCommandPlaneNav_PB1_off, "
      "name = _('PVI Pushbutton 1')},\n"
      "{down = iCommandOnlyWarthog, name = _('Agreed')},\n"
      "{down = iCommandDisputed, name = _('Disputed')},\n"
      "{down = iCommandNowhere, name = _('Nowhere')},\n";
  // A-10C_2 and F-16C disagree on Disputed, 5 against 6, so no number is agreed for it.
  // OnlyWarthog is stated once, which is enough for agreement.
  std::vector<ModuleEntry> modules = {
      module("A-10C_2",
             "Keys = {\n PlaneNav_PB1 = 459,\n PlaneNav_PB0 = 468,\n"
             " OnlyWarthog = 7,\n Disputed = 5,\n}\n",
             lines),
      module("F-16C", "Keys = {\n Disputed = 6,\n}\n", "-- none\n"),
      module("Ka-50", std::nullopt, lines)};
  // Collected once over all modules and then handed to each load, so a seat can use numbers stated
  // by others.
  auto numbers = CollectSharedCommandNumbers(modules);
  ASSERT_TRUE(numbers.ok());

  struct Expected {
    const char* module;
    std::vector<std::optional<std::string>> keys;  // in line order
    // Holds only the commands that got a derived key. For A-10C_2 the number 459 is the module's
    // own, but 859 comes from the simulator's table, and that one part makes the whole key kTable.
    std::map<std::string, Provenance> provenance;
  } cases[] = {
      {"Ka-50",
       {"d460pnilu859cdnilvdnilvpnilvunil", "d7pnilunilcdnilvdnilvpnilvunil",
        std::nullopt, std::nullopt},
       {{"PVI Pushbutton 1", Provenance::kTable},
        {"Agreed", Provenance::kStated}}},
      // The module's own statements come first, the simulator's number for
      // PB1_off after them.
      {"A-10C_2",
       {"d459pnilu859cdnilvdnilvpnilvunil", "d7pnilunilcdnilvdnilvpnilvunil",
        "d5pnilunilcdnilvdnilvpnilvunil", std::nullopt},
       {{"PVI Pushbutton 1", Provenance::kTable},
        {"Agreed", Provenance::kStated},
        {"Disputed", Provenance::kStated}}},
  };
  for (const Expected& e : cases) {
    // The result is dereferenced directly, so each row has to name a module from the list above.
    const ModuleEntry& m =
        *std::find_if(modules.begin(), modules.end(),
                      [&](const ModuleEntry& x) { return x.id == e.module; });
    auto loaded = LoadSeat(m, m.id, {}, *numbers);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    std::vector<std::optional<std::string>> keys;
    for (const Command& c : loaded->commands) keys.push_back(c.key);
    EXPECT_EQ(keys, e.keys) << e.module;
    EXPECT_EQ(loaded->derivation.derived.provenance, e.provenance) << e.module;
    // These seats have no stock profiles, so nothing contradicts the derived keys.
    EXPECT_EQ(loaded->derivation.check.verdict, Verdict::kProven) << e.module;
  }

  // A module without cockpit files whose lines send no global command has
  // nothing to derive.
  auto plain = LoadSeat(
      module("Jet", std::nullopt,
             "{down = device_commands.B, cockpit_device_id = devices.D, "
             "name = _('Device')},\n"),
      "Jet", {}, *numbers);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->derivation.state, DerivationReport::State::kNoSymbols);
}

TEST_F(LoadSeatTest, JsonHasTheSeatsFieldsInOrder) {
  auto loaded = LoadSeat(module_, "Jet-Pilot", shared_);
  ASSERT_TRUE(loaded.ok());
  Json json = loaded->ToJson();
  std::vector<std::string> fields;
  // Collects the names in iteration order; the expected order is not alphabetical, since "seat"
  // comes before "commands".
  for (const auto& [name, value] : json.items()) fields.push_back(name);
  EXPECT_THAT(fields, ElementsAre("aircraft", "seat", "commands", "categories",
                                  "derivation", "stockLayouts", "diagnostics"));
  // Compares the exact text, so the order of the fields inside a command is checked as well.
  EXPECT_EQ(json["commands"][0].dump(),
            R"({"name":"Gear","categories":["Systems"],)"
            R"("key":"d1pnilunilcdnilvdnilvpnilvunil","keySource":"stock",)"
            R"("isAxis":false})");
  // "Arm" has no key here, which reads as null together with the source "none".
  EXPECT_EQ(json["commands"][1]["key"], nullptr);
  EXPECT_EQ(json["commands"][1]["keySource"], "none");
  EXPECT_EQ(json["stockLayouts"][0].dump(),
            R"({"name":"alpha throttle","file":"DCS/Mods/aircraft/Jet/Input/)"
            R"(Jet-Pilot/joystick/alpha throttle.diff.lua"})");
  EXPECT_EQ(json["aircraft"]["id"], "Jet");
  // Of the three includes in default.lua only this one is absent; the shared and keyboard files
  // are found and leave no message.
  EXPECT_EQ(json["diagnostics"],
            Json::array({"Config/Input/Aircrafts/missing.lua is included but "
                         "is not in this installation."}));
}

}  // namespace
}  // namespace stickwise
