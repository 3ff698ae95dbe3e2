/*
 * Checks that profile text, parsed entries and JSON carry the same data in both directions, and
 * that text which stops early is recognised as such. Reading tests run text through ReadProfile
 * and mostly compare a one-line description of each entry; writing tests build entries by hand and
 * compare the exact text WriteProfile returns. Tables of cases pair an input with its expected
 * answer, so a new rule usually needs only a new row. Some tests also use a Lua 5.1 installation
 * or a tree of real profiles, and skip themselves or drop that part when it is absent.
 */
#include "data/profile_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/temp_dir.h"
#include "data/cut_profiles.h"
#include "data/lua_text.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// ---- Helpers that speak the domain -----------------------------------------

std::string ReadFixture(const std::string& name) {
  // Binary mode keeps line breaks as they are on disk, which the byte-for-byte comparisons need. A
  // file that cannot be opened gives empty text here rather than an error, so a wrong fixture name
  // shows up later as a failed expectation.
  std::ifstream file(std::string(STICKWISE_FIXTURES) + "/profiles/" + name,
                     std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// "JOY_BTN1", with modifiers "JOY_BTN1[LAlt+LCtrl]", with a raw filter
// "JOY_Y{raw}", with an edited filter "JOY_Y{filter}".
std::string Describe(const Binding& b) {
  std::string text = b.key;
  if (!b.reformers.empty()) {
    text += "[";
    for (size_t i = 0; i < b.reformers.size(); ++i) {
      text += (i ? "+" : "") + b.reformers[i];
    }
    text += "]";
  }
  // The edited filter is tested first because it takes precedence over the raw text when a binding
  // holds both; such a binding reads "JOY_Y{filter}", never both marks.
  if (b.filter) {
    text += "{filter}";
  } else if (b.filter_raw) {
    text += "{raw}";
  }
  return text;
}

// One line per entry: `a2001cdnil axis "Pitch" +added ~changed -removed`.
std::string Describe(const std::vector<DiffEntry>& entries) {
  std::string text;
  for (const DiffEntry& e : entries) {
    text += e.key + (e.is_axis ? " axis" : " key") + " \"" + e.name + "\"";
    // Appends one list to the entry's line, with a space and the mark before each binding. An
    // empty list adds nothing, and a binding with an empty key leaves the bare mark, which is why
    // one expected text below ends in "-B -".
    auto list = [&](char mark, const std::vector<Binding>& bindings) {
      for (const Binding& b : bindings)
        text += std::string(" ") + mark + Describe(b);
    };
    list('+', e.added);
    list('~', e.changed);
    list('-', e.removed);
    text += "\n";
  }
  return text;
}

// Joins with a line break between lines and none after the last, as WriteProfile ends its text.
// The break depends on whether text has been gathered yet, so an empty string in first place would
// add no line.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    if (!text.empty()) text += "\n";
    text += line;
  }
  return text;
}

// Leaves both filter fields unset; tests that need an axis response set `filter` or `filter_raw`
// on the result.
Binding Bind(std::string key, std::vector<std::string> reformers = {}) {
  Binding b;
  b.key = std::move(key);
  b.reformers = std::move(reformers);
  return b;
}

// The lists are taken in the order added, changed, removed, which is the order they are written
// in, while DiffEntry declares removed before changed. All three have the same type, so a mix-up
// at a call compiles without complaint.
DiffEntry Entry(std::string key, std::string name, bool is_axis,
                std::vector<Binding> added, std::vector<Binding> changed = {},
                std::vector<Binding> removed = {}) {
  DiffEntry e;
  e.key = std::move(key);
  e.name = std::move(name);
  e.is_axis = is_axis;
  e.added = std::move(added);
  e.changed = std::move(changed);
  e.removed = std::move(removed);
  return e;
}

// These serve both as the fixture's file name without ".diff.lua" and as the name handed to
// ReadProfile, which drops the braced part: this one gives the device name "Test Stick".
const char kTestStick[] = "Test Stick {0F1E2D3C-0000-1111-2222-333344445555}";
const char kForceStick[] = "Force Stick {0F1E2D3C-0000-1111-2222-333344445556}";

// ---- Reading ---------------------------------------------------------------

TEST(ProfileFormatTest, ReadsKeyEntriesFirstThenAxisEntries) {
  DeviceDiff diff = ReadProfile(
      ReadFixture(std::string(kTestStick) + ".diff.lua"), kTestStick);
  EXPECT_EQ(diff.device_name, "Test Stick");
  // The fixture holds its axis block first, as the writer lays it out, so this order shows that
  // the reader rearranges the blocks and not that it follows the file. Entry 2, used below for the
  // raw filter, is therefore the first axis entry.
  EXPECT_EQ(Describe(diff.entries),
            "d3001pnilu3002cd17vd1vpnilvu0 key "
            "\"Weapon release \"pickle\" {hold}\" +JOY_BTN1[JOY_BTN3]\n"
            "dnilp214u215cdnilvdnilvpnilvunil key \"Look left\" "
            "-JOY_BTN_POV1_L\n"
            "a2001cdnil axis \"Pitch\" ~JOY_Y{raw} -JOY_RY\n"
            "a2004cdnil axis \"Thrust\" +JOY_Z{raw}\n");
  EXPECT_TRUE(diff.other_blocks.empty());
  // The raw filter is everything between its braces, indentation included.
  EXPECT_EQ(*diff.entries[2].changed[0].filter_raw,
            "\n\t\t\t\t\t\t[\"curvature\"] = {\n\t\t\t\t\t\t\t[1] = 0.15,\n"
            "\t\t\t\t\t\t},\n\t\t\t\t\t\t[\"deadzone\"] = 0.05,\n"
            "\t\t\t\t\t\t[\"hardwareDetent\"] = false,\n"
            "\t\t\t\t\t\t[\"hardwareDetentAB\"] = 0,\n"
            "\t\t\t\t\t\t[\"hardwareDetentMax\"] = 0,\n"
            "\t\t\t\t\t\t[\"invert\"] = true,\n"
            "\t\t\t\t\t\t[\"saturationX\"] = 1,\n"
            "\t\t\t\t\t\t[\"saturationY\"] = 0.8,\n"
            "\t\t\t\t\t\t[\"slider\"] = false,\n\t\t\t\t\t");
}

// Two rows plant a table opening inside quoted text to get a brace without a match. Counted from
// the brace after d2, the quotes pair up one off: the last quote, after "lost", opens a string
// that runs to the end and swallows the closing braces. Reading stops there, so d3 is lost
// although it is well formed, while d1, closed earlier, is kept. The `[2] = {` row does the same
// inside a list of bindings and loses "C" but not "A".
TEST(ProfileFormatTest, ReadsWhatItRecognisesAndSkipsTheRest) {
  struct Case {
    const char* what;
    const char* text;
    const char* want;
  } cases[] = {
      {"axis block only",
       R"(local diff = { ["axisDiffs"] = { ["a1"] = { ["changed"] = { [1] = { ["key"] = "JOY_X" } } } } })",
       "a1 axis \"\" ~JOY_X\n"},
      {"key forms d<digit>, dnil and a<digit>; others are not entries",
       R"({ ["keyDiffs"] = {
            ["d12x"] = { ["added"] = { [1] = { ["key"] = "A" } } },
            ["dnilp5"] = { ["added"] = { [1] = { ["key"] = "B" } } },
            ["a3"] = { ["added"] = { [1] = { ["key"] = "C" } } },
            ["dx1"] = { ["added"] = { [1] = { ["key"] = "D" } } },
            ["ab"] = { ["added"] = { [1] = { ["key"] = "E" } } },
            ["x1"] = { ["added"] = { [1] = { ["key"] = "F" } } } } })",
       "d12x key \"\" +A\ndnilp5 key \"\" +B\na3 key \"\" +C\n"},
      {"nothing inside an entry is taken for another entry",
       R"({ ["keyDiffs"] = { ["d1"] = { ["name"] = "x", ["d2"] = { } } } })",
       "d1 key \"x\"\n"},
      {"a brace inside a quoted name does not end the entry",
       R"({ ["keyDiffs"] = { ["d1"] = { ["name"] = "Open }", ["added"] = { [1] = { ["key"] = "A" } } } } })",
       "d1 key \"Open }\" +A\n"},
      {"an entry whose brace has no match stops the block",
       R"({ ["keyDiffs"] = { ["d1"] = { ["name"] = "kept" }, "x ["d2"] = {", ["d3"] = { ["name"] = "lost" } } })",
       "d1 key \"kept\"\n"},
      {"an item whose brace has no match ends the list",
       R"({ ["keyDiffs"] = { ["d1"] = { ["added"] = { [1] = { ["key"] = "A" }, "[2] = {", [3] = { ["key"] = "C" } } } } })",
       "d1 key \"\" +A\n"},
      {"a block the text ends inside gives the entries that closed",
       R"({ ["keyDiffs"] = { ["d1"] = { ["name"] = "kept" }, ["d2"] = { )",
       "d1 key \"kept\"\n"},
      {"item numbers are ignored; a binding without key has an empty key",
       R"({ ["keyDiffs"] = { ["d1"] = { ["removed"] = { [7] = { ["key"] = "B" }, [3] = { ["key"] = "" } } } } })",
       "d1 key \"\" -B -\n"},
      {"escaped quotes in names become plain, other escapes stay",
       R"({ ["keyDiffs"] = { ["d1"] = { ["name"] = "A \"B\" C\\D\n" } } })",
       "d1 key \"A \"B\" C\\\\D\\n\"\n"},
      {"a name match needs a closing quote on the same escaped line",
       "{ [\"keyDiffs\"] = { [\"d1\"] = { [\"name\"] = \"a\\\nb\", "
       "[\"name\"] = \"second\" } } }",
       "d1 key \"second\"\n"},
      {"white space around '=' may be any JavaScript white space",
       "{ [\"keyDiffs\"]\xC2\xA0=\xC2\xA0{ [\"d1\"]\t=\n{ [\"name\"] "
       "\xE3\x80\x80= "
       "\"n\" } } }",
       "d1 key \"n\"\n"},
      {"reformers are the quoted strings of their block",
       R"({ ["keyDiffs"] = { ["d1"] = { ["added"] = { [1] = { ["key"] = "A", ["reformers"] = { [1] = "LAlt", [2] = "LCtrl" } } } } } })",
       "d1 key \"\" +A[LAlt+LCtrl]\n"},
      {"no table at all", "return 42", ""},
      {"empty text", "", ""},
  };
  // Only the entries are compared. Several of these texts are not whole Lua files, and whether
  // they count as damaged is left to the damage tests.
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(ReadProfile(c.text, "X").entries), c.want) << c.what;
  }
}

// The simulator writes a force-feedback block between the axis block and
// the key block; it must survive a read and a write.
TEST(ProfileFormatTest, KeepsUnmodelledTopLevelBlocksVerbatim) {
  std::string text = ReadFixture(std::string(kForceStick) + ".diff.lua");
  DeviceDiff diff = ReadProfile(text, kForceStick);
  ASSERT_EQ(diff.other_blocks.size(), 1u);
  EXPECT_EQ(diff.other_blocks[0].name, "ffDiffs");
  EXPECT_EQ(diff.other_blocks[0].body,
            "\n\t\t[\"shake\"] = 0.68,\n\t\t[\"swapAxes\"] = true,\n\t");
  EXPECT_EQ(Describe(diff.entries),
            "d3001pnilu3002cd17vd1vpnilvu0 key \"Weapon release\" +JOY_BTN1\n"
            "a2001cdnil axis \"Pitch\" ~JOY_Y\n");
  // The force-feedback body goes back exactly as it was cut out, tabs and final line break
  // included, so the whole file can be compared and not just the block.
  EXPECT_EQ(WriteProfile(diff.entries, diff.other_blocks), text);

  // Written in name order among the two blocks, also when only one exists.
  std::vector<ProfileBlock> blocks = {
      {"zzz", " 1 "}, {"ffDiffs", " 2 "}, {"aaa", " 3 "}};
  // The blocks are given in reverse name order to show that the writer sorts them. Entry 0 is a
  // key entry, so no axis block is written; the key block takes its place by name, giving aaa,
  // ffDiffs, keyDiffs, zzz.
  EXPECT_EQ(
      WriteProfile({diff.entries[0]}, blocks),
      Lines({"local diff = {", "\t[\"aaa\"] = { 3 },",
             "\t[\"ffDiffs\"] = { 2 },", "\t[\"keyDiffs\"] = {",
             "\t\t[\"d3001pnilu3002cd17vd1vpnilvu0\"] = {",
             "\t\t\t[\"added\"] = {", "\t\t\t\t[1] = {",
             "\t\t\t\t\t[\"key\"] = \"JOY_BTN1\",", "\t\t\t\t},", "\t\t\t},",
             "\t\t\t[\"name\"] = \"Weapon release\",", "\t\t},", "\t},",
             "\t[\"zzz\"] = { 1 },", "}", "return diff"}));
  // A profile with no bindings keeps its block too.
  EXPECT_EQ(WriteProfile({}, {{"ffDiffs", "\n\t\t[\"shake\"] = 0.5,\n\t"}}),
            "local diff = {\n\t[\"ffDiffs\"] = {\n\t\t[\"shake\"] = 0.5,\n\t},"
            "\n}\nreturn diff");
}

// One block out of five candidates is kept. "inner" lies inside a modelled block, "str" is only
// text within a string, "count" is a number and not a table, and "later" belongs to a second table
// after the first has closed. The "}" inside ffDiffs is quoted, so it must not end the block
// early, which the body check below confirms.
TEST(ProfileFormatTest, TopLevelScanSkipsNestedTablesAndStrings) {
  DeviceDiff diff = ReadProfile(
      R"(local diff = { ["axisDiffs"] = { ["inner"] = { } }, "[\"str\"] = {}",
          ["ffDiffs"] = { ["x"] = "}" }, ["count"] = 3, ["keyDiffs"] = { } }
         local other = { ["later"] = { } })",
      "X");
  ASSERT_EQ(diff.other_blocks.size(), 1u);
  EXPECT_EQ(diff.other_blocks[0].name, "ffDiffs");
  EXPECT_EQ(diff.other_blocks[0].body, R"( ["x"] = "}" )");
}

// ---- Axis filters ----------------------------------------------------------

TEST(ProfileFormatTest, ReadAxisFilter) {
  AxisFilter defaults;
  EXPECT_EQ(ReadAxisFilter(std::nullopt), defaults);
  // Empty text is a filter with nothing in it, whereas nullopt means the binding has no filter;
  // both lead to the defaults.
  EXPECT_EQ(ReadAxisFilter(""), defaults);

  // Each value here differs from its default, so a field the reader failed to pick up would show
  // as a mismatch. Comparing doubles for equality works because the text and the literals below
  // name the same decimal numbers.
  AxisFilter full = ReadAxisFilter(R"(
      ["curvature"] = { [1] = -0.2, },
      ["deadzone"] = 0.03,
      ["hardwareDetent"] = true,
      ["hardwareDetentAB"] = 0.7,
      ["hardwareDetentMax"] = 0.9,
      ["invert"] = true,
      ["saturationX"] = 0.95,
      ["saturationY"] = 0.8,
      ["slider"] = true,)");
  EXPECT_EQ(full.curvature, std::vector<double>{-0.2});
  EXPECT_EQ(full.deadzone, 0.03);
  EXPECT_TRUE(full.hardware_detent);
  EXPECT_EQ(full.hardware_detent_ab, 0.7);
  EXPECT_EQ(full.hardware_detent_max, 0.9);
  EXPECT_TRUE(full.invert);
  EXPECT_EQ(full.saturation_x, 0.95);
  EXPECT_EQ(full.saturation_y, 0.8);
  EXPECT_TRUE(full.slider);

  // Each expected filter starts from the defaults and changes only what the text should set. A
  // number counts only as a whole: "1.2.3" is not read as 1.2 but leaves saturationX at 1. A field
  // whose value has the wrong form does not match at all, so the search goes on, and a nil
  // saturationY followed by 0.5 gives 0.5.
  struct Case {
    const char* what;
    const char* raw;
    AxisFilter want;
  } cases[] = {
      {"missing fields take defaults", R"(["deadzone"] = 0.1)",
       [] {
         AxisFilter f;
         f.deadzone = 0.1;
         return f;
       }()},
      {"a user curve", R"(["curvature"] = { [1] = 0, [2] = 0.25, [3] = 1, })",
       [] {
         AxisFilter f;
         f.curvature = {0, 0.25, 1};
         return f;
       }()},
      {"the curvature ends at its first closing brace",
       R"(["curvature"] = { [1] = 0.5 }, [2] = 0.7 })",
       [] {
         AxisFilter f;
         f.curvature = {0.5};
         return f;
       }()},
      {"a curvature without numbers is 0", R"(["curvature"] = { })",
       AxisFilter{}},
      {"an exponent is part of the number",
       R"(["deadzone"] = 1e-05, ["curvature"] = { [1] = 2.5E-1 })",
       [] {
         AxisFilter f;
         f.deadzone = 1e-05;
         f.curvature = {0.25};
         return f;
       }()},
      {"text that is no number takes the default",
       R"(["saturationX"] = 1.2.3, ["deadzone"] = .)", AxisFilter{}},
      {"the first match of the whole pattern counts",
       R"(["saturationY"] = nil, ["saturationY"] = 0.5)",
       [] {
         AxisFilter f;
         f.saturation_y = 0.5;
         return f;
       }()},
      {"hardwareDetent is not hardwareDetentAB",
       R"(["hardwareDetentAB"] = 3, ["hardwareDetent"] = true)",
       [] {
         AxisFilter f;
         f.hardware_detent = true;
         f.hardware_detent_ab = 3;
         return f;
       }()},
      {"booleans need true or false", R"(["invert"] = 1, ["slider"] = false)",
       AxisFilter{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAxisFilter(c.raw), c.want) << c.what;
  }
}

// ---- Writing ---------------------------------------------------------------

TEST(ProfileFormatTest, WritesTheEmptyProfile) {
  // An entry without bindings says nothing about a difference, so it is left out, and a block with
  // no entries left is not opened either. Two such entries therefore give the same text as an
  // empty list.
  const std::string empty = "local diff = {\n}\nreturn diff";
  EXPECT_EQ(WriteProfile({}), empty);
  EXPECT_EQ(WriteProfile({Entry("d1", "No bindings", false, {}),
                          Entry("a1", "No bindings", true, {})}),
            empty);
}

// The entries are handed over out of order: axis entries come out first, a1 before a2, then d1
// before d2, and d10 vanishes because it has no bindings. Within each table the fields stand in
// name order, so "name" falls between "changed" and "removed", and "key" between "filter" and
// "reformers". Items are numbered from 1, as Lua arrays are.
TEST(ProfileFormatTest, WritesTheSimulatorsLayout) {
  AxisFilter tuned;
  // The middle point has more digits than the writer keeps: it comes out as 0.333333, so a value
  // edited to finer precision changes slightly when saved.
  tuned.curvature = {0, 0.333333333, 1};
  tuned.deadzone = 0.05;
  tuned.saturation_y = 0.8;
  tuned.invert = true;
  Binding throttle = Bind("JOY_Z");
  throttle.filter = tuned;
  Binding pitch = Bind("JOY_Y");
  // Raw text carries its own line breaks and tabs, since the writer adds only the braces around
  // it. The five tabs at the end are what indents the closing brace of the filter.
  pitch.filter_raw = "\n\t\t\t\t\t\t[\"deadzone\"] = 0.1,\n\t\t\t\t\t";
  std::vector<DiffEntry> entries = {
      Entry("d2", "Say \"hi\"", false, {Bind("JOY_BTN2", {"LAlt", "LCtrl"})}),
      Entry("d10", "Ignored", false, {}),
      Entry("d1", "Fire", false, {Bind("JOY_BTN1")}, {}, {Bind("JOY_BTN9")}),
      Entry("a2", "Thrust", true, {}, {throttle}),
      Entry("a1", "Pitch", true, {pitch}),
  };
  EXPECT_EQ(WriteProfile(entries),
            Lines({
                "local diff = {",
                "\t[\"axisDiffs\"] = {",
                "\t\t[\"a1\"] = {",
                "\t\t\t[\"added\"] = {",
                "\t\t\t\t[1] = {",
                "\t\t\t\t\t[\"filter\"] = {",
                "\t\t\t\t\t\t[\"deadzone\"] = 0.1,",
                "\t\t\t\t\t},",
                "\t\t\t\t\t[\"key\"] = \"JOY_Y\",",
                "\t\t\t\t},",
                "\t\t\t},",
                "\t\t\t[\"name\"] = \"Pitch\",",
                "\t\t},",
                "\t\t[\"a2\"] = {",
                "\t\t\t[\"changed\"] = {",
                "\t\t\t\t[1] = {",
                "\t\t\t\t\t[\"filter\"] = {",
                "\t\t\t\t\t\t[\"curvature\"] = {",
                "\t\t\t\t\t\t\t[1] = 0,",
                "\t\t\t\t\t\t\t[2] = 0.333333,",
                "\t\t\t\t\t\t\t[3] = 1,",
                "\t\t\t\t\t\t},",
                "\t\t\t\t\t\t[\"deadzone\"] = 0.05,",
                "\t\t\t\t\t\t[\"hardwareDetent\"] = false,",
                "\t\t\t\t\t\t[\"hardwareDetentAB\"] = 0,",
                "\t\t\t\t\t\t[\"hardwareDetentMax\"] = 0,",
                "\t\t\t\t\t\t[\"invert\"] = true,",
                "\t\t\t\t\t\t[\"saturationX\"] = 1,",
                "\t\t\t\t\t\t[\"saturationY\"] = 0.8,",
                "\t\t\t\t\t\t[\"slider\"] = false,",
                "\t\t\t\t\t},",
                "\t\t\t\t\t[\"key\"] = \"JOY_Z\",",
                "\t\t\t\t},",
                "\t\t\t},",
                "\t\t\t[\"name\"] = \"Thrust\",",
                "\t\t},",
                "\t},",
                "\t[\"keyDiffs\"] = {",
                "\t\t[\"d1\"] = {",
                "\t\t\t[\"added\"] = {",
                "\t\t\t\t[1] = {",
                "\t\t\t\t\t[\"key\"] = \"JOY_BTN1\",",
                "\t\t\t\t},",
                "\t\t\t},",
                "\t\t\t[\"name\"] = \"Fire\",",
                "\t\t\t[\"removed\"] = {",
                "\t\t\t\t[1] = {",
                "\t\t\t\t\t[\"key\"] = \"JOY_BTN9\",",
                "\t\t\t\t},",
                "\t\t\t},",
                "\t\t},",
                "\t\t[\"d2\"] = {",
                "\t\t\t[\"added\"] = {",
                "\t\t\t\t[1] = {",
                "\t\t\t\t\t[\"key\"] = \"JOY_BTN2\",",
                "\t\t\t\t\t[\"reformers\"] = {",
                "\t\t\t\t\t\t[1] = \"LAlt\",",
                "\t\t\t\t\t\t[2] = \"LCtrl\",",
                "\t\t\t\t\t},",
                "\t\t\t\t},",
                "\t\t\t},",
                "\t\t\t[\"name\"] = \"Say \\\"hi\\\"\",",
                "\t\t},",
                "\t},",
                "}",
                "return diff",
            }));
}

// Keys compare as text and not as numbers: '1' < '3' < '9' < 'n' at the second character puts d10
// before d3001pnil, d9 and dnil1. The two d9 entries must keep their given order, so the sort has
// to be stable, and neither writing nor reading may merge them.
TEST(ProfileFormatTest, SortsByCharacterCodesAndKeepsTiesInOrder) {
  std::vector<DiffEntry> entries = {
      Entry("d3001pnil", "d3001pnil", false, {Bind("B")}),
      Entry("d9", "d9", false, {Bind("B")}),
      Entry("dnil1", "dnil1", false, {Bind("B")}),
      Entry("d9", "d9 again", false, {Bind("B")}),
      Entry("d10", "d10", false, {Bind("B")}),
  };
  EXPECT_EQ(Describe(ReadProfile(WriteProfile(entries), "X").entries),
            "d10 key \"d10\" +B\n"
            "d3001pnil key \"d3001pnil\" +B\n"
            "d9 key \"d9\" +B\n"
            "d9 key \"d9 again\" +B\n"
            "dnil1 key \"dnil1\" +B\n");
}

// The names are chosen to strain the string handling: one holds quotes and braces, which must
// neither end the string nor count as tables, and the other is made of multi-byte UTF-8
// characters.
TEST(ProfileFormatTest, WriteThenReadGivesTheEntriesBack) {
  AxisFilter tuned;
  tuned.curvature = NewUserCurve();
  tuned.deadzone = 0.03;
  tuned.hardware_detent = true;
  tuned.hardware_detent_ab = 0.75;
  tuned.hardware_detent_max = 0.95;
  tuned.saturation_x = 0.9;
  tuned.slider = true;
  Binding axis = Bind("JOY_RZ", {"JOY_BTN4"});
  axis.filter = tuned;
  std::vector<DiffEntry> entries = {
      Entry("a3003cd30", "HMCS \"SYMBOLOGY\" INT {Knob}", true, {}, {axis},
            {Bind("JOY_SLIDER1")}),
      Entry("d3001pnilu3002cd17vd1vpnilvu0", "\xD0\x92\xD0\xB7\xD0\xB3\xD0\xBB",
            false, {Bind("JOY_BTN1"), Bind("JOY_BTN2", {"LShift"})}, {},
            {Bind("JOY_BTN3")}),
  };
  DeviceDiff back = ReadProfile(WriteProfile(entries), "X");
  ASSERT_EQ(back.entries.size(), 2u);
  // The indices are crossed because the reader lists key entries first, while the axis entry was
  // given first.
  EXPECT_EQ(back.entries[0], entries[1]);
  const Binding& read_axis = back.entries[1].changed.at(0);
  ASSERT_TRUE(read_axis.filter_raw.has_value());
  EXPECT_EQ(ReadAxisFilter(*read_axis.filter_raw), tuned);
  // An edited filter returns as raw text, so the entries cannot be equal as they stand. Turning
  // the raw text back into values and clearing it undoes that one difference, after which the
  // whole entry must match, modifiers and lists included.
  DiffEntry axis_entry = back.entries[1];
  axis_entry.changed[0].filter = ReadAxisFilter(*read_axis.filter_raw);
  axis_entry.changed[0].filter_raw.reset();
  EXPECT_EQ(axis_entry, entries[0]);
}

// Runs a command through the shell; answers its exit status and output.
struct ShellRun {
  // Stays -1 when the shell could not be started, so a check against 0 fails in that case too.
  int status = -1;
  std::string output;
};
ShellRun RunShell(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t got;
  // Reads until the command closes its output, and does so before pclose: a command with more
  // output than the pipe holds would otherwise wait for a reader while pclose waits for the
  // command.
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    run.output.append(buffer, got);
  }
  // This is the wait status from pclose and not the plain exit code; on Linux an exit code of 1
  // appears as 256. Zero still means success, and the callers compare with nothing else.
  run.status = pclose(pipe);
  return run;
}

// Two lower-case digits per byte, high half first, to match the "%02x" of the Lua script: "A\n"
// gives "410a". The loop variable is unsigned because a byte above 0x7F held in a signed char
// would give a negative index into the digits.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Prints "KEY HEX" for each key entry of the profile named by arg[1], where
// HEX is the name's bytes as Lua holds them.
constexpr char kPrintNames[] = R"(local diff = dofile(arg[1])
local keys = {}
for key in pairs(diff.keyDiffs) do keys[#keys + 1] = key end
table.sort(keys)
for _, key in ipairs(keys) do
  local name = diff.keyDiffs[key].name
  io.write(key, " ", (name:gsub(".", function(c)
    return string.format("%02x", c:byte())
  end)), "\n")
end
)";

// Names are kept with their escapes (as a file holds them); whatever else a
// name holds, the file written must load in Lua and give the name its
// meaning.
TEST(ProfileFormatTest, WrittenNamesLoadInLuaWithTheirMeaning) {
  if (RunShell("command -v luac5.1 && command -v lua5.1").status != 0) {
    GTEST_SKIP() << "luac5.1 and lua5.1 are not installed (Debian package "
                    "lua5.1)";
  }
  // Names are std::string because one of them contains a zero byte. Its literal is five bytes
  // long: an octal escape takes at most three digits, so \000 is followed by the character 7. That
  // 7 matters: Lua reads up to three decimal digits after a backslash, so a zero byte written as a
  // short \0 would join with it and become byte 7.
  struct Case {
    std::string name;
    std::string in_lua;
  } cases[] = {
      {"Pitch", "Pitch"},
      {"two\nlines", "two\nlines"},
      {R"(two\nlines)", "two\nlines"},  // the same, as a file holds it
      {"cr\r lf\n tab\t", "cr\r lf\n tab\t"},
      {std::string("nul\0007", 5), std::string("nul\0007", 5)},
      {"\x01\x1B[0m\x7F", "\x01\x1B[0m\x7F"},
      {R"(\065\066)", "AB"},
      {R"(\255)", "\xFF"},
      {R"(\999)", R"(\999)"},  // past a byte: the backslash stands for itself
      {"sep\\\xE2\x80\xA8", "sep\\\xE2\x80\xA8"},
      {R"(A/A "Ready" call)", R"(A/A "Ready" call)"},
      {R"(back\\slash)", R"(back\slash)"},
      {"odd\\", "odd\\"},
      {"odd\\\n", "odd\\\n"},
      {"\xD0\x92\xD0\xB7", "\xD0\x92\xD0\xB7"},
  };
  std::vector<DiffEntry> entries;
  std::string want;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The keys all have four digits, so the script's text sort returns them in the order of the
    // cases and the output can be matched line by line.
    std::string key = "d" + std::to_string(3100 + i);
    entries.push_back(Entry(key, cases[i].name, false, {Bind("JOY_BTN1")}));
    want += key + " " + Hex(cases[i].in_lua) + "\n";
  }
  std::string text = WriteProfile(entries);

  TempDir dir;
  std::string profile = dir.Put("names.diff.lua", text);
  std::string script = dir.Put("names.lua", kPrintNames);
  // With -p, luac only parses, so a name that breaks out of its string is reported as a syntax
  // error before the script tries to run the profile.
  ShellRun parsed = RunShell("luac5.1 -p '" + profile + "'");
  ASSERT_EQ(parsed.status, 0) << parsed.output;
  ShellRun names = RunShell("lua5.1 '" + script + "' '" + profile + "'");
  ASSERT_EQ(names.status, 0) << names.output;
  // Hex keeps each name on a single line even when it contains line breaks, so reading both texts
  // in step pairs each case with its own result.
  std::istringstream got_lines(names.output), want_lines(want);
  for (const Case& c : cases) {
    std::string got_line, want_line;
    std::getline(got_lines, got_line);
    std::getline(want_lines, want_line);
    EXPECT_EQ(got_line, want_line) << "name " << Hex(c.name);
  }

  // Read back, the names keep the escapes written, and write the same text.
  DeviceDiff back = ReadProfile(text, "X");
  // Names that needed repair have settled after one writing. If reading or writing changed them
  // again, a profile would drift each time it was saved.
  EXPECT_EQ(WriteProfile(back.entries), text);
}

// ---- Profiles that stop early ----------------------------------------------

// A copy cut anywhere says on which line it ends, and keeps the entries
// whose tables closed before the cut. Where Lua is installed, it confirms
// that each cut is a file the simulator cannot take (no table comes back).
TEST(ProfileDamageTest, ACopyCutShortEndsEarlyAndKeepsWhatClosedBeforeTheCut) {
  const std::string whole_text = WholeStickText();
  const DeviceDiff whole = ReadProfile(whole_text, "Stick");
  // The kept entries expected for each cut are taken from this list, so its size is pinned before
  // anything is compared with it.
  ASSERT_EQ(whole.entries.size(), 12u);
  EXPECT_EQ(whole.damage, std::nullopt);

  TempDir dir;
  const bool lua = RunShell("command -v lua5.1").status == 0;
  // The command fails both when Lua rejects the text and when the file runs but returns no table,
  // as one cut before its `return diff` would. Either way the simulator would get no profile from
  // it.
  auto lua_takes = [&](const std::string& text) {
    std::string file = dir.Put("cut.lua", text);
    return RunShell("lua5.1 -e \"assert(type(dofile('" + file +
                    "')) == 'table')\"")
               .status == 0;
  };
  // Shows first that the command can succeed. Without this, a mistake in its quoting would make
  // the rejections below pass for the wrong reason.
  if (lua) {
    EXPECT_TRUE(lua_takes(whole_text));
  }

  for (const ProfileCut& cut : ProfileCuts()) {
    SCOPED_TRACE(cut.what);
    const std::string text = CutText(whole_text, cut);
    // Empty text is not judged as a profile and so is never damaged; a cut must leave something
    // for the checks below to mean anything.
    ASSERT_FALSE(text.empty());
    const DeviceDiff diff = ReadProfile(text, "Stick");
    ASSERT_TRUE(diff.damage.has_value());
    EXPECT_EQ(diff.damage->line, cut.line);
    const std::vector<DiffEntry> kept = EntriesBefore(whole.entries, cut);
    // Compared with == inside EXPECT_TRUE so that a failure prints the two readable descriptions
    // instead of the raw contents of the structures.
    EXPECT_TRUE(diff.entries == kept)
        << Describe(diff.entries) << "instead of\n"
        << Describe(kept);
    // What was read is written as a whole profile.
    EXPECT_EQ(ReadProfile(WriteProfile(diff.entries), "Stick").damage,
              std::nullopt);
    if (lua) {
      EXPECT_FALSE(lua_takes(text));
    }
  }
}

TEST(ProfileDamageTest, OnlyAProfileThatStopsEarlyIsDamaged) {
  // The fixture with a carriage return put before each line feed, so the same profile is judged in
  // both line-break styles.
  const std::string crlf = [] {
    std::string text;
    for (char c : ReadFixture(std::string(kTestStick) + ".diff.lua")) {
      if (c == '\n') text += '\r';
      text += c;
    }
    return text;
  }();
  struct Case {
    const char* what;
    std::string text;
    std::optional<int> line;  // nullopt: not damaged
  } cases[] = {
      // Whole files, some of them odd.
      {"as the simulator writes it",
       ReadFixture(std::string(kTestStick) + ".diff.lua"), std::nullopt},
      {"with CR LF line breaks", crlf, std::nullopt},
      {"with a byte order mark and a final line break",
       "\xEF\xBB\xBFlocal diff = {\n}\nreturn diff\n", std::nullopt},
      {"with a comment between entries",
       "local diff = {\n\t[\"keyDiffs\"] = {\n\t\t--REMOVE\t\t\n"
       "\t\t[\"d1\"] = {\n\t\t},\n\t},\n}\nreturn diff",
       std::nullopt},
      {"with comments holding braces and quotes",
       "-- by hand {\nlocal diff = { --[[ } \" ]] [\"keyDiffs\"] = { } }\n"
       "return diff -- done {",
       std::nullopt},
      {"with strings holding braces, quotes and dashes",
       R"(local diff = { ["d1"] = { ["name"] = "a } \" -- [[ 'b", ['x'] = 'c { "' } }
return diff)",
       std::nullopt},
      {"with a long string",
       "local diff = { [\"x\"] = [==[ } ]] ]==] }\nreturn diff", std::nullopt},
      {"returning the table itself", "return {\n\t[\"keyDiffs\"] = {},\n}",
       std::nullopt},
      {"with a semicolon after the return", "local diff = {}\nreturn diff;",
       std::nullopt},
      {"returning a name it made without local",
       "local folder = 'x'\nres = {\n}\nreturn res", std::nullopt},
      // Not profiles at all: nothing to judge.
      {"empty", "", std::nullopt},
      {"another Lua file", "print('not a profile')\n", std::nullopt},
      {"JSON, cut short", "{\"entries\": [", std::nullopt},
      {"binary",
       "\x7F"
       "ELF {{{ \"",
       std::nullopt},
      // Damaged.
      {"without the return", "local diff = {\n}", 2},
      {"a return without a value", "local diff = {\n}\nreturn", 3},
      {"a return of a name it never made", "local diff = {\n}\nreturn dif", 3},
      {"a long comment that never closes",
       "local diff = {\n}\n--[[ note\nreturn diff", 4},
      {"a long string that never closes",
       "local diff = { [\"x\"] = [[ a }\n}\nreturn diff", 3},
      {"a single-quoted string that never closes",
       "local diff = { ['x'] = 'a }\nreturn diff", 2},
      {"a comment before it, cut", "-- profile\nlocal diff = {", 2},
      {"CR LF counted as one line break",
       "local diff = {\r\n\t[\"keyDiffs\"] = {\r\n", 3},
      {"LF CR counted as one, two CRs as two", "local diff = {\n\r\r\r", 4},
  };
  for (const Case& c : cases) {
    std::optional<ProfileDamage> damage = ReadProfile(c.text, "X").damage;
    if (c.line) {
      // Must stop the test when there is no damage, since the next line reads through the
      // optional.
      ASSERT_TRUE(damage.has_value()) << c.what;
      EXPECT_EQ(damage->line, *c.line) << c.what;
    } else {
      EXPECT_EQ(damage, std::nullopt) << c.what;
    }
  }
}

TEST(ProfileFormatTest, FixtureReadsAndWritesBackByteForByte) {
  std::string text = ReadFixture(std::string(kTestStick) + ".diff.lua");
  // An unreadable fixture arrives as empty text; this reports it as such instead of as a long
  // difference between two profiles.
  ASSERT_FALSE(text.empty());
  DeviceDiff diff = ReadProfile(text, kTestStick);
  EXPECT_EQ(WriteProfile(diff.entries, diff.other_blocks), text);
}

// ---- JSON ------------------------------------------------------------------

TEST(ProfileFormatTest, JsonShape) {
  // Dumped text is compared, so the order of the fields is checked as well as their values.
  // `filterRaw` is always present and null when unset, while `filter`, `otherBlocks` and
  // `endsEarlyAtLine` appear only when they have something to say; the steps below add them one at
  // a time.
  Binding b = Bind("JOY_Y", {"LAlt"});
  EXPECT_EQ(ToJson(b).dump(),
            R"({"key":"JOY_Y","reformers":["LAlt"],"filterRaw":null})");
  b.filter_raw = " x ";
  b.filter = AxisFilter{};
  EXPECT_EQ(ToJson(b).dump(),
            R"({"key":"JOY_Y","reformers":["LAlt"],"filterRaw":" x ",)"
            R"("filter":{"curvature":[0.0],"deadzone":0.0,)"
            R"("hardwareDetent":false,"hardwareDetentAB":0.0,)"
            R"("hardwareDetentMax":0.0,"invert":false,"saturationX":1.0,)"
            R"("saturationY":1.0,"slider":false}})");
  EXPECT_EQ(ToJson(Entry("d1", "Fire", false, {})).dump(),
            R"({"key":"d1","name":"Fire","isAxis":false,"added":[],)"
            R"("removed":[],"changed":[]})");
  DeviceDiff diff;
  diff.device_name = "Stick";
  EXPECT_EQ(ToJson(diff).dump(), R"({"deviceName":"Stick","entries":[]})");
  diff.other_blocks = {{"ffDiffs", "\n"}};
  EXPECT_EQ(ToJson(diff).dump(),
            R"({"deviceName":"Stick","entries":[],)"
            R"("otherBlocks":[{"name":"ffDiffs","body":"\n"}]})");
  diff.other_blocks.clear();
  diff.damage = ProfileDamage{12};
  EXPECT_EQ(ToJson(diff).dump(),
            R"({"deviceName":"Stick","entries":[],"endsEarlyAtLine":12})");
}

// Starts from the fixture that has a kept block and then fills in the other optional parts by
// hand: an edited filter, a modifier and a damage line. Equality of the whole value then covers
// the members written only when set. The fixture's JOY_Y has no raw filter, so a null `filterRaw`
// beside a set `filter` is covered too.
TEST(ProfileFormatTest, JsonRoundTrip) {
  DeviceDiff diff = ReadProfile(
      ReadFixture(std::string(kForceStick) + ".diff.lua"), kForceStick);
  AxisFilter tuned;
  tuned.curvature = {0.1, 0.5};
  tuned.invert = true;
  diff.entries[1].changed[0].filter = tuned;
  diff.entries[0].added[0].reformers = {"LCtrl"};
  diff.damage = ProfileDamage{7};
  Result<DeviceDiff> back = FromJson<DeviceDiff>(ToJson(diff));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, diff);

  Result<std::vector<DiffEntry>> entries =
      FromJson<std::vector<DiffEntry>>(ToJson(diff.entries));
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_EQ(*entries, diff.entries);

  // Fields the writer always writes may be absent.
  Result<DiffEntry> bare = FromJson<DiffEntry>(Json::parse(R"({"key":"d1"})"));
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_EQ(*bare, Entry("d1", "", false, {}));
  Result<AxisFilter> filter = FromJson<AxisFilter>(Json::parse("{}"));
  ASSERT_TRUE(filter.ok());
  EXPECT_TRUE(IsDefaultFilter(*filter));
}

// Messages give the path to the field with indices from 0, so a wrong key in the first added
// binding of the second entry is "entries[1].added[0].key". Raw texts must balance because they
// are written unchanged between braces: "} x {" has as many closing as opening braces, yet its
// first one would end the filter table early. A block named keyDiffs is refused because the
// entries own that name.
TEST(ProfileFormatTest, JsonErrorsNameTheField) {
  struct Case {
    const char* json;
    const char* want;
  } cases[] = {
      {"[]", "profile must be an object, not an array"},
      {R"({"deviceName": 3})", "deviceName must be a string, not a number"},
      {R"({"entries": {}})", "entries must be an array, not an object"},
      {R"({"entries": [7]})", "entries[0] must be an object, not a number"},
      {R"({"entries": [{"name": "x"}]})", "entries[0].key is missing"},
      {R"({"entries": [{"key": "d1", "isAxis": "yes"}]})",
       "entries[0].isAxis must be true or false, not a string"},
      {R"({"entries": [{"key": "d1"}, {"key": "d2", "added": [{"key": 5}]}]})",
       "entries[1].added[0].key must be a string, not a number"},
      {R"({"entries": [{"key": "d1", "removed": [{"key": "B", "reformers": [null]}]}]})",
       "entries[0].removed[0].reformers[0] must be a string, not null"},
      {R"({"entries": [{"key": "a1", "changed": [{"key": "X", "filter": {"curvature": []}}]}]})",
       "entries[0].changed[0].filter.curvature must hold at least one number"},
      {R"({"entries": [{"key": "a1", "changed": [{"key": "X", "filter": {"deadzone": "0.1"}}]}]})",
       "entries[0].changed[0].filter.deadzone must be a number, not a string"},
      {R"({"entries": [{"key": "a1", "changed": [{"key": "X", "filterRaw": "} x {"}]}]})",
       "entries[0].changed[0].filterRaw must close every brace and string it "
       "opens"},
      {R"({"otherBlocks": [{"name": "keyDiffs", "body": ""}]})",
       "otherBlocks[0].name cannot be keyDiffs, which holds the profile's "
       "entries"},
      {R"({"otherBlocks": [{"name": "ffDiffs", "body": "\"x"}]})",
       "otherBlocks[0].body must close every brace and string it opens"},
      {R"({"otherBlocks": [{"body": ""}]})", "otherBlocks[0].name is missing"},
      {R"({"endsEarlyAtLine": "3"})",
       "endsEarlyAtLine must be a number, not a string"},
      {R"({"endsEarlyAtLine": 0})",
       "endsEarlyAtLine must be a line number from 1, not 0"},
      {R"({"endsEarlyAtLine": 2.5})",
       "endsEarlyAtLine must be a line number from 1, not 2.5"},
  };
  for (const Case& c : cases) {
    Result<DeviceDiff> result = FromJson<DeviceDiff>(Json::parse(c.json));
    ASSERT_FALSE(result.ok()) << c.json;
    EXPECT_EQ(result.error(), c.want) << c.json;
  }
  // The top of the path depends on the type asked for: a list on its own is called "entries", a
  // whole profile "profile", and a binding's fields stand without a prefix.
  EXPECT_EQ(FromJson<std::vector<DiffEntry>>(Json::object()).error(),
            "entries must be an array, not an object");
  EXPECT_EQ(
      FromJson<Binding>(Json::parse(R"({"key": "A", "filter": 1})")).error(),
      "filter must be an object, not a number");
}

// ---- Real profiles ---------------------------------------------------------

std::string RelativeName(const fs::path& path, const fs::path& root) {
  // The generic form uses forward slashes on every platform, which the names in
  // kHandEditedProfiles rely on.
  return fs::relative(path, root).generic_string();
}

bool IsProfileFile(const fs::path& path) {
  std::string name = path.filename().string();
  // DeviceFileNameOf takes off ".diff.lua"; a name that comes back at its full length did not have
  // that ending.
  return DeviceFileNameOf(name).size() != name.size();
}

// Stock profiles that were edited by hand after the simulator wrote them, so
// that writing them again cannot give the same bytes.
const std::set<std::string> kHandEditedProfiles = {
    // Holds a Lua comment ("--REMOVE") between two entries.
    "Variosss__DCS-Datamine/Config/Input/UiLayer/joystick/Oculus "
    "Touch.diff.lua",
    // Its key entries are not in key order.
    "Variosss__DCS-Datamine/Mods/aircraft/F-16C/Input/F-16C/joystick/"
    "Throttle - HOTAS Warthog.diff.lua",
};

// Directory iteration has no fixed order, so the paths are sorted to make failures appear in the
// same order on each run. The iterator throws when the directory does not exist, which is why the
// tests check for it before calling this.
std::vector<fs::path> RealProfiles() {
  std::vector<fs::path> files;
  for (const auto& item :
       fs::recursive_directory_iterator(STICKWISE_REALDATA)) {
    if (item.is_regular_file() && IsProfileFile(item.path())) {
      files.push_back(item.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadWhole(const fs::path& path) {
  // Opened in binary for the same reason as the fixtures: the text is compared with the writer's
  // output byte by byte.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ProfileRealDataTest, SimulatorWrittenProfilesWriteBackByteForByte) {
  if (!fs::is_directory(STICKWISE_REALDATA)) {
    GTEST_SKIP() << "real simulator files not found at " STICKWISE_REALDATA;
  }
  std::vector<fs::path> files = RealProfiles();
  ASSERT_FALSE(files.empty());
  size_t checked = 0;
  for (const fs::path& path : files) {
    std::string name = RelativeName(path, STICKWISE_REALDATA);
    if (kHandEditedProfiles.count(name)) continue;
    std::string text = ReadWhole(path);
    DeviceDiff diff =
        ReadProfile(text, DeviceFileNameOf(path.filename().string()));
    EXPECT_FALSE(diff.entries.empty()) << name;
    EXPECT_EQ(WriteProfile(diff.entries, diff.other_blocks), text) << name;
    ++checked;
  }
  // Guards the list of exceptions. Were one of its names no longer in the tree, the sum would
  // exceed the number of files: with 10 files and 2 names of which 1 is found, 9 are checked and 9
  // + 2 is 11.
  EXPECT_EQ(checked + kHandEditedProfiles.size(), files.size());
}

// No profile a player or the simulator's maker has, hand-edited ones
// included, is taken for a damaged one.
TEST(ProfileRealDataTest, EveryRealProfileIsWhole) {
  if (!fs::is_directory(STICKWISE_REALDATA)) {
    GTEST_SKIP() << "real simulator files not found at " STICKWISE_REALDATA;
  }
  std::vector<fs::path> files = RealProfiles();
  ASSERT_FALSE(files.empty());
  for (const fs::path& path : files) {
    // The device name plays no part in judging damage, so a placeholder is enough here.
    EXPECT_EQ(ReadProfile(ReadWhole(path), "X").damage, std::nullopt)
        << RelativeName(path, STICKWISE_REALDATA);
  }
}

// Filters written from an AxisFilter must look exactly like the simulator's,
// numbers included. Older files lack the hardwareDetent fields, which the
// writer always adds, so only filters with all nine fields compare.
TEST(ProfileRealDataTest, FiltersWrittenFromTheirValuesMatchTheSimulators) {
  if (!fs::is_directory(STICKWISE_REALDATA)) {
    GTEST_SKIP() << "real simulator files not found at " STICKWISE_REALDATA;
  }
  size_t compared = 0;
  for (const fs::path& path : RealProfiles()) {
    DeviceDiff diff = ReadProfile(ReadWhole(path), "X");
    for (const DiffEntry& entry : diff.entries) {
      for (const auto* list : {&entry.added, &entry.changed, &entry.removed}) {
        for (const Binding& binding : *list) {
          // The presence of hardwareDetentMax stands for a filter with the full set of fields;
          // bindings without a filter are passed over too.
          if (!binding.filter_raw ||
              binding.filter_raw->find("hardwareDetentMax") ==
                  std::string::npos) {
            continue;
          }
          // The copy still holds its raw text, but the filter set on the next line takes
          // precedence when it is written, so this one goes out from its values and the original
          // goes out verbatim.
          Binding rewritten = binding;
          rewritten.filter = ReadAxisFilter(*binding.filter_raw);
          // Both entries share the key, name and modifiers and hold a single binding in the same
          // list, so a difference between the two texts can come only from the filter.
          DiffEntry raw_entry = Entry(entry.key, entry.name, true, {binding});
          DiffEntry value_entry =
              Entry(entry.key, entry.name, true, {rewritten});
          EXPECT_EQ(WriteProfile({value_entry}), WriteProfile({raw_entry}))
              << RelativeName(path, STICKWISE_REALDATA) << " " << entry.key;
          ++compared;
        }
      }
    }
  }
  // Keeps the test from passing when nothing was compared, for example because no file in the tree
  // had a complete filter.
  EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace stickwise
