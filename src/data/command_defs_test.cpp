#include "data/command_defs.h"

#include <gtest/gtest.h>

#include <string>

namespace stickwise {
namespace {

constexpr Provenance kStated = Provenance::kStated;
constexpr Provenance kCounted = Provenance::kCounted;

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
  EXPECT_EQ(symbols.globals, (SymbolMap<double>{{"iCommandPlaneGear", 68},
                                                {"iCommandPlaneFonar", 71}}));
  EXPECT_EQ(symbols.commands,
            (SymbolMap<double>{{"device_commands.Button_1", 3001},
                               {"device_commands.Button_2", 3002},
                               {"device_commands.Fixed", 3042},
                               {"ufc_commands.Key1", 3001}}));
  EXPECT_EQ(symbols.provenance,
            (SymbolMap<Provenance>{{"iCommandPlaneGear", kStated},
                                   {"iCommandPlaneFonar", kStated},
                                   {"device_commands.Button_1", kCounted},
                                   {"device_commands.Button_2", kCounted},
                                   {"device_commands.Fixed", kStated},
                                   {"ufc_commands.Key1", kCounted}}));
}

TEST(CommandDefsTest, TableFormStartNumberAndLaterAssignments) {
  CommandSymbols symbols = ParseCommandDefs(
      "local start_command = 10100\n"
      "local count = start_command\n"
      "t = {\n"
      " A = counter();\n"
      " A = start_command + 5;\n"
      " B = 12,\n"  // a plain number inside a table is a global
      "}\n"
      "counter_outside = counter()\n");
  EXPECT_EQ(symbols.commands,
            (SymbolMap<double>{{"t.A", 10105}, {"t.counter_outside", 10102}}));
  EXPECT_EQ(symbols.provenance.at("t.A"), kStated);
  EXPECT_EQ(symbols.globals, (SymbolMap<double>{{"iCommandB", 12}}));
}

TEST(CommandDefsTest, TableFormIgnoresLinesOfOtherShapes) {
  // Without a table, entries are not read; numbers without a separator and
  // loops are not either.
  CommandSymbols symbols = ParseCommandDefs(
      "X = counter()\n"
      "Y = start_command + 1\n"
      "count = 10000\n"
      "Z = 5\n"
      "for i = 1,70 do device_commands[\"B\"..i] = counter() end\n");
  EXPECT_TRUE(symbols.commands.empty());
  EXPECT_TRUE(symbols.globals.empty());
}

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
  EXPECT_EQ(symbols.provenance.at("device_commands.C"), kStated);
  EXPECT_EQ(symbols.provenance.at("device_commands.D"), kCounted);
  EXPECT_TRUE(symbols.globals.empty());
  EXPECT_TRUE(ParseCommandGlobals("device_subcommands = {}\nreset_counter()\n"
                                  "X = 5,\n")
                  .empty());
}

TEST(CommandDefsTest, GlobalsAloneMatchTheFullParse) {
  std::string text =
      "Keys = {\n PlaneGear = 68,\n}\nstart_command = 3000\n"
      "t = {\n A = counter();\n}\nPlaneFire = 84;\n";
  EXPECT_EQ(ParseCommandGlobals(text), ParseCommandDefs(text).globals);
}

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
  EXPECT_EQ(
      devices,
      (DeviceNumbers{
          {"FM_PROXY", 1}, {"UFC", 2}, {"KNEEBOARD", 100}, {"LATE", 41}}));
}

}  // namespace
}  // namespace stickwise
