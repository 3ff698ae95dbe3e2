/*
 * Feeds small Lua texts to the readers of command and device numbers and compares the resulting
 * maps with numbers worked out by hand. Where whole maps are compared, an extra symbol fails the
 * test just as a missing or wrong one does; the table of cases looks up chosen symbols instead.
 * The globals-only reader is held against the full parse, first on written texts and then on the
 * real files under STICKWISE_REALDATA, a string literal set by the build. The tests share no state
 * and can run in any order.
 */
#include "data/command_defs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace stickwise {
namespace {

// Short names keep the expected maps readable. No expectation here uses kTable, so it has none.
constexpr Provenance kStated = Provenance::kStated;
constexpr Provenance kCounted = Provenance::kCounted;

// The Lua counter adds one before it returns, so the first call after `count = start_command`
// gives 3001, not 3000. Setting count again before ufc_commands starts the numbers over: Key1 is
// 3001 like Button_1, and the table name in the symbol keeps the two apart.
TEST(CommandDefsTest, TableFormCountsFromTheStartAndStatesOffsets) {
  CommandSymbols symbols = ParseCommandDefs(
      "-- Commands\n"
      "Keys =\n"
      "{\n"
      "\tPlaneGear = 68,\n"
      "\tPlaneFonar\t= 71;\n"
      "}\n"
      "start_command   = 3000\n"
      "local count = 0\n"
      "local function counter()\n"
      "\tcount = count + 1\n"
      "\treturn count\n"
      "end\n"
      "count = start_command\n"
      "device_commands =\n"
      "{\n"
      "\tButton_1 = counter();\n"
      "\tButton_2 = counter();\n"
      "\tFixed = start_command + 42;\n"
      "}\n"
      "count = start_command\n"
      "ufc_commands = {\n"
      "\tKey1 = counter(),\n"
      "}\n");
  // A bare number inside a table lands in both maps: `PlaneGear = 68,` gives iCommandPlaneGear
  // here and Keys.PlaneGear below. Either separator, comma or semicolon, will do.
  EXPECT_EQ(symbols.globals, (SymbolMap<double>{{"iCommandPlaneGear", 68},
                                                {"iCommandPlaneFonar", 71}}));
  EXPECT_EQ(symbols.commands,
            (SymbolMap<double>{{"Keys.PlaneGear", 68},
                               {"Keys.PlaneFonar", 71},
                               {"device_commands.Button_1", 3001},
                               {"device_commands.Button_2", 3002},
                               {"device_commands.Fixed", 3042},
                               {"ufc_commands.Key1", 3001}}));
  // One provenance map covers the symbols of both number maps, so two globals and six entries make
  // eight. Fixed is stated although it is a sum, 3000 + 42, because no counter call takes part in
  // it.
  EXPECT_EQ(symbols.provenance,
            (SymbolMap<Provenance>{{"iCommandPlaneGear", kStated},
                                   {"iCommandPlaneFonar", kStated},
                                   {"Keys.PlaneGear", kStated},
                                   {"Keys.PlaneFonar", kStated},
                                   {"device_commands.Button_1", kCounted},
                                   {"device_commands.Button_2", kCounted},
                                   {"device_commands.Fixed", kStated},
                                   {"ufc_commands.Key1", kCounted}}));
}

// A is first counted as 10101 and then replaced by 10100 + 5. The replaced call has still used up
// its number, so the next counter() gives 10102.
TEST(CommandDefsTest, TableFormStartNumberAndLaterAssignments) {
  CommandSymbols symbols = ParseCommandDefs(
      "local start_command = 10100\n"
      "local count = start_command\n"
      "t = {\n"
      " A = counter();\n"
      " A = start_command + 5;\n"
      " B = 12,\n"  // a number inside a table: the entry and a global
      "}\n"
      "counter_outside = counter()\n");
  // A closing brace does not end the table for the reader: the assignment after it is still
  // recorded under t.
  EXPECT_EQ(symbols.commands,
            (SymbolMap<double>{
                {"t.A", 10105}, {"t.B", 12}, {"t.counter_outside", 10102}}));
  // Provenance follows the assignment that won, so the earlier counted value of A leaves no trace.
  EXPECT_EQ(symbols.provenance.at("t.A"), kStated);
  EXPECT_EQ(symbols.globals, (SymbolMap<double>{{"iCommandB", 12}}));
}

TEST(CommandDefsTest, TableFormIgnoresLinesOfOtherShapes) {
  // Without a table, entries are not read; numbers without a separator are
  // helpers, not globals; a loop written on one line is not read.
  CommandSymbols symbols = ParseCommandDefs(
      "X = counter()\n"
      "Y = start_command + 1\n"
      "count = 10000\n"
      "Z = 5\n"
      "for i = 1,70 do device_commands[\"B\"..i] = counter() end\n");
  EXPECT_TRUE(symbols.commands.empty());
  EXPECT_TRUE(symbols.globals.empty());
}

// The shapes real modules write, beyond one entry per line.
TEST(CommandDefsTest, TableFormEvaluatesTheSmallNumericPatternsOfRealFiles) {
  // Leaves count at 0, so each case built on this text sets count itself before its first
  // counter() call. The cases wrap it in std::string because two character arrays cannot be joined
  // with +.
  constexpr char kCounter[] =
      "start_command = 3000\n"
      "local count = 0\n"
      "local function counter()\n"
      "\tcount = count + 1\n"
      "\treturn count\n"
      "end\n";
  // One text with the symbols to look up in its parse. Symbols that are not listed go unchecked,
  // so one that must not appear has to be named in absent.
  struct Case {
    const char* what;
    std::string text;
    // Symbol to its number and provenance. In the helper case Button_21 is 3000 + 21 = 3021, so
    // cb_end_cmd is 3021 + 63 = 3084 and cb.Last takes that number, still stated because nothing
    // was counted.
    std::map<std::string, std::pair<double, Provenance>> expected;
    // Symbols that must be in neither map. A loop over pairs(x) runs an unknown number of times,
    // so u.Lost must be left out rather than given a wrong number; setting count again makes
    // v.Found 3001.
    std::vector<std::string> absent;
  } cases[] = {
      {"names already prefixed in a Keys table are not prefixed again",
       "Keys = {\n\tiCommandPlaneWheelBrakeOn\t= 74,\n\tPlaneGear = 68,\n}\n",
       {{"iCommandPlaneWheelBrakeOn", {74, kStated}},
        {"iCommandPlaneGear", {68, kStated}},
        {"Keys.iCommandPlaneWheelBrakeOn", {74, kStated}}},
       {"iCommandiCommandPlaneWheelBrakeOn"}},
      {"a loop of counter() calls, and the counter goes on after it",
       std::string(kCounter) +
           "count = start_command\ndevice_commands = {}\n"
           "for cmd_num = 1,3 do\n"
           "\tdevice_commands[\"Button_\"..cmd_num] = counter()\nend\n"
           "mfd_commands[\"GAIN_UP\"] \t= counter();\n"
           "t = {\n\tAfter = counter();\n}\n",
       {{"device_commands.Button_1", {3001, kCounted}},
        {"device_commands.Button_3", {3003, kCounted}},
        {"mfd_commands.GAIN_UP", {3004, kCounted}},
        {"t.After", {3005, kCounted}}},
       {"device_commands.Button_4"}},
      {"a loop of stated numbers and a helper built on its entries",
       "start_command   = 3000\ndevice_commands = {}\n"
       "for cmd_num = 1,70 do\n"
       "\tdevice_commands[\"Button_\"..cmd_num] = start_command + cmd_num\n"
       "end\n"
       "cb_start_cmd = device_commands.Button_21\n"
       "cb_end_cmd = cb_start_cmd + 63\n"
       "cb = {\n\tFirst = cb_start_cmd + 1,\n\tLast = cb_end_cmd,\n}\n",
       {{"device_commands.Button_70", {3070, kStated}},
        {"cb.First", {3022, kStated}},
        {"cb.Last", {3084, kStated}}},
       {}},
      {"a local of the loop shared by two tables",
       std::string(kCounter) +
           "count = start_command\nMDI_commands = {}\nAMPCD_commands = {}\n"
           "for PB_num = 1, 2 do\n\tlocal PB_command = counter()\n"
           "\tMDI_commands[\"MDI_PB_\"..PB_num] = PB_command\n"
           "\tAMPCD_commands[\"AMPCD_PB_\" .. PB_num] = PB_command\nend\n",
       {{"MDI_commands.MDI_PB_1", {3001, kCounted}},
        {"AMPCD_commands.AMPCD_PB_2", {3002, kCounted}}},
       {}},
      {"the counter set to a stated number or an offset",
       std::string(kCounter) + "count = start_command + 10 -- ten reserved\n"
                               "a = {\n\tX = counter(),\n}\n"
                               "count = 10000\nb = {\n\tY = counter(),\n}\n",
       {{"a.X", {3011, kCounted}}, {"b.Y", {10001, kCounted}}},
       {}},
      {"a helper counter whose first value is its start",
       "start_custom_command   = 6000\n"
       "local __count_custom = start_custom_command-1\n"
       "local function __custom_counter()\n"
       "\t__count_custom = __count_custom + 1\n"
       "\treturn __count_custom\nend\n"
       "Keys =\n{\n\tPickle = 350,\n\tFirst = __custom_counter(),\n"
       "\tSecond = __custom_counter(), -- comment\n}\n",
       {{"Keys.Pickle", {350, kStated}},
        {"Keys.First", {6000, kCounted}},
        {"Keys.Second", {6001, kCounted}}},
       {}},
      {"block comments are skipped",
       std::string(kCounter) +
           "count = start_command\nt = {\n\tA = counter();\n"
           "\t--[[ B = counter();\n\tC = counter(); ]]--\n"
           "\tD = counter();\n}\n",
       {{"t.A", {3001, kCounted}}, {"t.D", {3002, kCounted}}},
       {"t.B", "t.C"}},
      {"a loop of another shape leaves the counter unknown until reset",
       std::string(kCounter) +
           "count = start_command\nt = {}\nfor k, v in pairs(x) do\n"
           "\tt[k] = counter()\nend\n"
           "u = {\n\tLost = counter();\n}\n"
           "count = start_command\nv = {\n\tFound = counter();\n}\n",
       {{"v.Found", {3001, kCounted}}},
       {"u.Lost"}},
  };
  for (const Case& c : cases) {
    CommandSymbols symbols = ParseCommandDefs(c.text);
    for (const auto& [symbol, value] : c.expected) {
      // The dot tells the maps apart: table entries are written "table.entry", while globals have
      // no dot.
      const auto& map = symbol.find('.') == std::string::npos
                            ? symbols.globals
                            : symbols.commands;
      auto it = map.find(symbol);
      // An assertion, because the next line dereferences the iterator. A failure here ends the
      // test, and the cases after it do not run.
      ASSERT_NE(it, map.end()) << c.what << ": " << symbol;
      EXPECT_EQ(it->second, value.first) << c.what << ": " << symbol;
      EXPECT_EQ(symbols.provenance.at(symbol), value.second)
          << c.what << ": " << symbol;
    }
    for (const std::string& symbol : c.absent) {
      EXPECT_EQ(symbols.commands.count(symbol) + symbols.globals.count(symbol),
                0u)
          << c.what << ": " << symbol;
    }
  }
}

// In this layout the first assignment wins, but a losing one still counts: the second `A =
// counter()` uses up 4002, so A stays 3001 and F gets 4003. A reset with a number returns that
// number itself (C is 4000), while a reset without one gives 3001.
TEST(CommandDefsTest, CounterResetFormRecordsDeviceCommandsFirstWins) {
  CommandSymbols symbols = ParseCommandDefs(
      "device_subcommands = {}\n"
      "  -- comment = 5,\n"
      "A = reset_counter()\n"
      "B = counter()\n"
      "C = reset_counter( 4000 )\n"
      "D = counter(),\n"
      "A = counter()\n"
      "E = 77,\n"
      "\tF = counter()\n");
  EXPECT_EQ(symbols.commands, (SymbolMap<double>{{"device_commands.A", 3001},
                                                 {"device_commands.B", 3002},
                                                 {"device_commands.C", 4000},
                                                 {"device_commands.D", 4001},
                                                 {"device_commands.E", 77},
                                                 {"device_commands.F", 4003}}));
  // The 4000 is written in the call, so C is stated; D, the call after it, is counted from there.
  EXPECT_EQ(symbols.provenance.at("device_commands.C"), kStated);
  EXPECT_EQ(symbols.provenance.at("device_commands.D"), kCounted);
  // In the table form `E = 77,` would also be recorded as iCommandE; here it is a device command
  // alone.
  EXPECT_TRUE(symbols.globals.empty());
  // The globals-only reader has to recognise this layout as well, or `X = 5,` would come back as
  // iCommandX.
  EXPECT_TRUE(ParseCommandGlobals("device_subcommands = {}\nreset_counter()\n"
                                  "X = 5,\n")
                  .empty());
}

TEST(CommandDefsTest, GlobalsAloneMatchTheFullParse) {
  // Lines that look like globals but are taken by another rule first, and
  // globals written inside tables, loops and around helpers.
  const char* const kTexts[] = {
      "Keys = {\n PlaneGear = 68,\n}\nstart_command = 3000\n"
      "t = {\n A = counter();\n}\nPlaneFire = 84;\n",
      "start_command = 3000,\ncount = 12,\nlocal function next_cmd()\n"
      "  n = n + 1\n  return n\nend\nn = 40,\nX = 7,\n",
      "device_commands = {}\ndevice_commands[\"A\"] = 5,\n"
      "for i = 1, 3 do\n  device_commands[\"B\"..i] = 3000 + i\nend\n"
      "C = 9;\nlocal D = 10,\n--[[\nE = 11,\n]]\nF = 12 -- note\n",
      "for k, v in pairs(t) do\n  Inside = 1,\nend\nt = {\n"
      "  iCommandPlaneUp = 77,\n  G = start_command + 2,\n}\n"
      "H = G + 1,\nI=13;J = 14,\n",
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    // The full parse serves as the reference, so this shows that the two readers agree, not that
    // the numbers are right.
    EXPECT_EQ(ParseCommandGlobals(text), ParseCommandDefs(text).globals);
  }
}

TEST(CommandDefsRealDataTest, GlobalsAloneMatchTheFullParse) {
  namespace fs = std::filesystem;
  // A machine without the simulator's files skips the test instead of failing it.
  if (!fs::is_directory(STICKWISE_REALDATA)) {
    GTEST_SKIP() << "real simulator files not found at " STICKWISE_REALDATA;
  }
  int checked = 0;
  for (const auto& item :
       fs::recursive_directory_iterator(STICKWISE_REALDATA)) {
    if (!item.is_regular_file() ||
        item.path().filename() != "command_defs.lua") {
      continue;
    }
    SCOPED_TRACE(item.path().string());
    // Binary mode keeps the line endings as stored, so the parsers see the file's own bytes on
    // Windows too.
    std::ifstream file(item.path(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    SymbolMap<double> globals = ParseCommandGlobals(text.str());
    EXPECT_EQ(globals, ParseCommandDefs(text.str()).globals);
    ++checked;
  }
  // Guards against an empty pass: a folder that exists but holds no command_defs.lua fails here.
  EXPECT_GT(checked, 0);
}

// The counter starts at 0 and adds one before returning, so the first device is 1, and after
// `local count = 40` the next is 41. The `--1` behind a call is a Lua comment and does not change
// the number.
TEST(DevicesTest, CountsAndStatesDeviceNumbers) {
  DeviceNumbers devices = ParseDevices(
      "local count = 0\n"
      "local function counter() count = count + 1 return count end\n"
      "devices = {}\n"
      "devices[\"FM_PROXY\"]\t\t= counter()--1\n"
      "devices[\"UFC\"] = counter()\n"
      "devices[\"KNEEBOARD\"] = 100\n"
      "local count = 40\n"
      "  devices[\"LATE\"] = counter()\n"
      "devices[\"\"] = 7\n"
      "devices.OTHER = 3\n");
  // Comparing the whole map also shows that the empty name and the dotted form `devices.OTHER` are
  // left out.
  EXPECT_EQ(
      devices,
      (DeviceNumbers{
          {"FM_PROXY", 1}, {"UFC", 2}, {"KNEEBOARD", 100}, {"LATE", 41}}));
}

}  // namespace
}  // namespace stickwise
