/*
 * Checks the catalogue from raw paths up to menu labels and aircraft types. Most tests are tables:
 * path lists become in-memory files, go through the builder, and the catalogue is flattened to one
 * string, so a row shows its input beside its outcome. The names, seats and types are then tested
 * through the same builder or by direct calls. One test writes a small tree in the temporary
 * folder to exercise scanning and on-demand reading. The last one needs a real installation folder
 * and skips itself when that is absent.
 */
#include "data/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/temp_dir.h"

namespace stickwise {
namespace {

// In-memory files whose text is their own path.
std::vector<SourceFile> Files(const std::vector<std::string>& paths) {
  std::vector<SourceFile> files;
  for (const std::string& path : paths) {
    // Using the path as text lets a test read a handle and tell which of several competing files
    // it came from.
    files.push_back(SourceFile::InMemory(path, path));
  }
  return files;
}

// An empty slot becomes "-", so a comparison against an expected path fails with a readable value
// instead of dereferencing an empty optional.
std::string Slot(const std::optional<SourceFile>& file) {
  return file ? file->path() : "-";
}

// One line per module: "ID [cd dev bc] SEAT(d k s2) SEAT(...)" where the
// bracketed flags show the module's files and d/k/sN a seat's default.lua,
// keyboard file and stock profile count.
std::string Describe(const Catalogue& catalogue) {
  std::string out;
  for (const ModuleEntry& module : catalogue.modules) {
    // The line break goes before every module but the first. There is no trailing one, and a
    // catalogue without modules gives "", which the build table uses for "nothing listed".
    if (!out.empty()) out += "\n";
    out += module.id + " [";
    std::string flags;
    if (module.command_defs) flags += " cd";
    if (module.devices) flags += " dev";
    if (module.bind_categories) flags += " bc";
    // Each flag starts with a space and substr(1) drops the first: " cd dev" prints as "cd dev".
    // The empty check must come first, because substr(1) on an empty string throws
    // std::out_of_range.
    out += (flags.empty() ? "" : flags.substr(1)) + "]";
    // The seats sit in a std::map, so they print in code-unit order of their ids, whatever order
    // the files came in.
    for (const auto& [id, seat] : module.seats) {
      out += " " + id + "(";
      std::string s;
      if (seat.default_lua) s += " d";
      if (seat.keyboard_lua) s += " k";
      // A seat without stock profiles prints no "s0"; the count appears only when it is at least
      // 1.
      if (!seat.stock_profiles.empty()) {
        s += " s" + std::to_string(seat.stock_profiles.size());
      }
      out += (s.empty() ? "" : s.substr(1)) + ")";
    }
  }
  return out;
}

TEST(CataloguePathFilter, KeepsOnlyTheFiveKinds) {
  struct Case {
    const char* path;
    bool kept;
  };
  // Near misses stand beside accepted paths, so a rule that grows too wide or too narrow turns a
  // row red. The filter is wider than the builder: joystick/Other.lua passes here, while the build
  // table shows that such a file is not counted as matched.
  const Case cases[] = {
      {"DCS/Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua", true},
      {"DCS/Mods/aircraft/F-16C/Input/joystick/default.lua", true},
      {"F-16C/Input/joystick/default.lua", true},  // module at the root
      {"DCS/Mods/aircraft/F-16C/Input/F-16C/joystick/T.16000M.diff.lua", true},
      {"DCS/Mods/aircraft/F14/Input/F-14B-Pilot/joystick/Other.lua", true},
      {"DCS/Mods/aircraft/F-16C/Input/F-16C/keyboard/default.lua", true},
      {"DCS/Mods/aircraft/F-16C/Input/F-16C/keyboard/Keyboard.diff.lua", false},
      {"DCS/Config/Input/Aircrafts/common_joystick_binding.lua", true},
      {"DCS/Config/Input/Aircrafts/Default/joystick/default.lua", false},
      {"DCS/Mods/aircraft/AV8BNA/Input/bind_categories.lua", true},
      {"DCS/Mods/aircraft/F-16C/Cockpit/Scripts/command_defs.lua", true},
      {"DCS/Mods/aircraft/F14/Cockpit/devices.lua", true},
      {"DCS/Mods/aircraft/F14/Cockpit/Scripts/Other/devices.lua", false},
      {"DCS/Mods/aircraft/F-16C/Cockpit/Scripts/device_init.lua", false},
      // Case-insensitive, as Windows names are.
      {"Vampire/input/JOYSTICK/DEFAULT.LUA", true},
      {"M/COCKPIT/scripts/Command_Defs.lua", true},
      // Only one seat folder between Input and joystick.
      {"DCS/Mods/aircraft/M/Input/A/B/joystick/default.lua", false},
      {"DCS/Mods/aircraft/M/Input/joystick/default.txt", false},
      {"DCS/Mods/aircraft/M/Input/joystick", false},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed path
    // names the row that failed.
    EXPECT_EQ(IsInputPath(c.path), c.kept) << c.path;
  }
}

TEST(CatalogueBuild, ClassifiesByPath) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::string modules;
    // Files classified before pruning, so it can exceed what the listing shows. The row with only
    // cockpit files for A-4E matches 3 files, yet lists one module with one seat.
    int matched;
  };
  // In the first row the second path has no seat folder, so its seat takes the module id F-16C.
  // That is the seat the first path names, hence one seat with "d s1". In the Config/Input row
  // only the shared file counts: matched is 1 although 3 paths were scanned.
  const Case cases[] = {
      {"seat folder present or absent gives the same seat",
       {"DCS/Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua",
        "Mod/F-16C/Input/joystick/Stick.diff.lua"},
       "F-16C [] F-16C(d s1)",
       2},
      {"both cockpit paths attach to the module",
       {"DCS/Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua",
        "DCS/Mods/aircraft/F-16C/Cockpit/Scripts/command_defs.lua",
        "DCS/Mods/aircraft/F-16C/Cockpit/devices.lua",
        "DCS/Mods/aircraft/F-16C/Input/bind_categories.lua"},
       "F-16C [cd dev bc] F-16C(d)",
       4},
      {"a joystick folder of stock profiles only makes no seat",
       {"DCS/Mods/aircraft/F-16C/Input/F-16C/joystick/A.diff.lua",
        "DCS/Mods/aircraft/F-16C/Input/F-16C/joystick/B.diff.lua",
        "DCS/Mods/aircraft/F-16C/Input/F-16C/keyboard/default.lua"},
       "",
       3},
      {"a module with only cockpit files is not listed",
       {"DCS/Mods/aircraft/A-4E/Cockpit/Scripts/command_defs.lua",
        "DCS/Mods/aircraft/A-4E/Cockpit/Scripts/devices.lua",
        "DCS/Mods/aircraft/Su-27/Input/su-27/joystick/default.lua"},
       "Su-27 [] su-27(d)",
       3},
      {"seats without default.lua are pruned, the others stay",
       {"M/F14/Input/F-14B-RIO/keyboard/default.lua",
        "M/F14/Input/F-14B-Pilot/joystick/default.lua",
        "M/F14/Input/F-14B-Pilot/keyboard/default.lua"},
       "F14 [] F-14B-Pilot(d k)",
       3},
      {"other .lua files in joystick are not counted",
       {"M/F14/Input/F-14B-Pilot/joystick/Joystick - HOTAS Warthog.lua",
        "M/F14/Input/F-14B-Pilot/joystick/default.lua"},
       "F14 [] F-14B-Pilot(d)",
       1},
      {"user profiles under Config/Input are ignored, shared files kept",
       {"Saved Games/DCS/Config/Input/F-16C/joystick/Throttle.diff.lua",
        "Saved Games/DCS/Config/Input/F-16C/joystick/default.lua",
        "DCS/Config/Input/Aircrafts/Common_Joystick_Binding.lua"},
       "",
       1},
      {"two seat folders deep matches nothing",
       {"DCS/Mods/aircraft/M/Input/A/B/joystick/default.lua"},
       "",
       0},
      {"module folders differing in case are two modules",
       {"DCS/Mods/aircraft/Uh-1H/Input/UH-1H/joystick/default.lua",
        "Saved/Mods/aircraft/UH-1H/Input/UH-1H/joystick/default.lua"},
       "Uh-1H [] UH-1H(d)\nUH-1H [] UH-1H(d)",
       2},
      {"modules keep the order in which they first appear",
       {"D/Mods/aircraft/Z/Cockpit/devices.lua",
        "D/Mods/aircraft/A/Input/joystick/default.lua",
        "D/Mods/aircraft/Z/Input/joystick/default.lua"},
       "Z [dev] Z(d)\nA [] A(d)",
       3},
  };
  for (const Case& c : cases) {
    Catalogue catalogue = BuildCatalogue(Files(c.paths));
    EXPECT_EQ(Describe(catalogue), c.modules) << c.name;
    EXPECT_EQ(catalogue.matched, c.matched) << c.name;
    // Every path given counts as scanned, including those that match nothing. The cast keeps both
    // sides signed, since size() is unsigned and scanned is int64_t.
    EXPECT_EQ(catalogue.scanned, static_cast<int64_t>(c.paths.size()))
        << c.name;
  }
}

TEST(CatalogueBuild, SharedFilesByLowerCasedName) {
  Catalogue catalogue = BuildCatalogue(Files({
      "DCS/Config/Input/Aircrafts/common_joystick_binding.lua",
      "DCS/Config/Input/Aircrafts/Base_Keyboard_Binding.lua",
      "Other/Config/Input/Aircrafts/COMMON_JOYSTICK_BINDING.lua",
  }));
  // Three paths leave two keys, because two of the names differ only in case and share the
  // lower-cased key.
  ASSERT_EQ(catalogue.shared.size(), 2u);
  // A later file of the same name replaces the earlier one.
  EXPECT_EQ(catalogue.shared.at("common_joystick_binding.lua").path(),
            "Other/Config/Input/Aircrafts/COMMON_JOYSTICK_BINDING.lua");
  // Only the key is lower-cased; the stored file keeps its path as it was given.
  EXPECT_EQ(catalogue.shared.at("base_keyboard_binding.lua").path(),
            "DCS/Config/Input/Aircrafts/Base_Keyboard_Binding.lua");
  // Shared command files belong to no module, so on their own they list no aircraft.
  EXPECT_TRUE(catalogue.modules.empty());
}

TEST(CatalogueBuild, SlotsTakeTheLaterFileAndStockProfilesKeepOrder) {
  // Both trees hold a module folder M, and the parts before it (A, B) play no role, so all six
  // files meet in one module. The later names are in other case to show that slots are matched
  // without regard to it.
  Catalogue catalogue = BuildCatalogue(Files({
      "A/M/Input/S/joystick/default.lua",
      "A/M/Input/S/joystick/Z.diff.lua",
      "A/M/Cockpit/command_defs.lua",
      "B/M/Input/S/joystick/DEFAULT.LUA",
      "B/M/Input/S/joystick/a.DIFF.LUA",
      "B/M/Cockpit/Scripts/COMMAND_DEFS.lua",
  }));
  // ASSERT stops the test here if the count is wrong; indexing modules[0] of an empty vector would
  // be undefined behaviour.
  ASSERT_EQ(catalogue.modules.size(), 1u);
  const ModuleEntry& m = catalogue.modules[0];
  const SeatEntry& seat = m.seats.at("S");
  EXPECT_EQ(Slot(seat.default_lua), "B/M/Input/S/joystick/DEFAULT.LUA");
  // Cockpit and Cockpit/Scripts feed the same slot, so the later file wins even though it lies in
  // the other folder.
  EXPECT_EQ(Slot(m.command_defs), "B/M/Cockpit/Scripts/COMMAND_DEFS.lua");
  ASSERT_EQ(seat.stock_profiles.size(), 2u);
  // Z stays ahead of a: stock profiles follow the list order and are not sorted by name. Unlike
  // the single slots, they accumulate over both trees.
  EXPECT_EQ(seat.stock_profiles[0].path(), "A/M/Input/S/joystick/Z.diff.lua");
  EXPECT_EQ(seat.stock_profiles[1].path(), "B/M/Input/S/joystick/a.DIFF.LUA");
  // The text stays readable through the catalogue's handle.
  EXPECT_EQ(*seat.default_lua->text(), "B/M/Input/S/joystick/DEFAULT.LUA");
}

TEST(CatalogueAddFolder, JoinsModsAndKeepsTheListingWhenNothingIsFound) {
  const std::vector<SourceFile> install = Files({
      "DCS/Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua",
      "DCS/Config/Input/Aircrafts/common_joystick_binding.lua",
  });
  // Nothing found and nothing opened before: no catalogue to show.
  EXPECT_FALSE(AddFolder({}, Files({"Empty/readme.lua"})).has_value());
  // A folder without aircraft leaves the listing as it was.
  std::optional<AddedFolder> nothing = AddFolder(
      install, Files({"Saved/Config/Input/F-16C/joystick/x.diff.lua"}));
  // The answer has a value because the F-16C of the earlier files is still in the rebuilt
  // catalogue. Emptiness is judged on the whole result, not on the added files alone.
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(Describe(nothing->catalogue), "F-16C [] F-16C(d)");

  std::optional<AddedFolder> added = AddFolder(
      install,
      Files({
          "Saved/Mods/aircraft/A-4E-C/Input/A-4E-C/joystick/default.lua",
          "Saved/Config/Input/Aircrafts/common_joystick_binding.lua",
      }));
  ASSERT_TRUE(added.has_value());
  // The list is a plain concatenation, 2 earlier plus 2 added. The replaced shared file stays in
  // it; the replacement happens only in the catalogue built from the list.
  EXPECT_EQ(added->files.size(), 4u);
  EXPECT_EQ(Describe(added->catalogue),
            "F-16C [] F-16C(d)\nA-4E-C [] A-4E-C(d)");
  EXPECT_EQ(added->catalogue.shared.at("common_joystick_binding.lua").path(),
            "Saved/Config/Input/Aircrafts/common_joystick_binding.lua");
}

// Gives each id a single joystick/default.lua, the least a module needs to survive pruning.
// Without a seat folder, the one seat is named after the module.
Catalogue CatalogueOf(const std::vector<std::string>& module_ids) {
  std::vector<std::string> paths;
  for (const std::string& id : module_ids) {
    paths.push_back("DCS/Mods/aircraft/" + id + "/Input/joystick/default.lua");
  }
  return BuildCatalogue(Files(paths));
}

TEST(CatalogueListing, SortsByDisplayNameWithCollation) {
  // Code-unit order would put "AV8BNA" before "a-4e" and "ÉtendardIV" last.
  Catalogue catalogue = CatalogueOf(
      {"Su-27", "F14", "ÉtendardIV", "AV8BNA", "a-4e", "A-10C_2", "FA-18C"});
  std::vector<std::string> names;
  for (const AircraftSummary& a : ListAircraft(catalogue)) {
    // The display name is what gets sorted and the id tells which module it belongs to, so both go
    // into the compared string.
    names.push_back(a.display_name + " (" + a.id + ")");
  }
  // Order follows the shown name, not the id: F14 is placed as "F-14 Tomcat". Collation puts É
  // with E, hence before the F names, and compares letters without putting upper case first, so
  // "a-4e" precedes "AV8BNA".
  EXPECT_EQ(names, (std::vector<std::string>{
                       "A-10C II Warthog (A-10C_2)",
                       "a-4e (a-4e)",
                       "AV8BNA (AV8BNA)",
                       "ÉtendardIV (ÉtendardIV)",
                       "F-14 Tomcat (F14)",
                       "F/A-18C Hornet (FA-18C)",
                       "Su-27 Flanker (Su-27)",
                   }));
}

TEST(CatalogueListing, DisplayNamesAreExactMatches) {
  EXPECT_EQ(DisplayName("F-16C"), "F-16C Viper");
  EXPECT_EQ(DisplayName("SpitfireLFMkIX"), "Spitfire LF Mk.IX");
  EXPECT_EQ(DisplayName("MiG-29"), "MiG-29 Fulcrum");
  // The lookup does not fold case: "F-16C" has a menu name, while "f-16c" comes back as the id
  // itself.
  EXPECT_EQ(DisplayName("f-16c"), "f-16c");
  EXPECT_EQ(DisplayName("Ka-50"), "Ka-50");
}

TEST(CatalogueListing, SummaryListsSeatsInCodeUnitOrderWithLabels) {
  Catalogue catalogue = BuildCatalogue(Files({
      "D/Mods/aircraft/F14/Input/F-14B-RIO/joystick/default.lua",
      "D/Mods/aircraft/F14/Input/F-14B-Pilot/joystick/default.lua",
      "D/Mods/aircraft/F14/Input/f-14a-pilot/joystick/default.lua",
  }));
  // at(0) throws when no module was built, which fails the test with a message instead of reading
  // past the end.
  AircraftSummary summary = SummariseModule(catalogue.modules.at(0));
  // Comparing the whole dump fixes the key names and their order as well as the values. RIO is
  // listed first in the input but Pilot comes first here, and "f-14a-pilot" is last because
  // lower-case letters follow upper-case ones in code-unit order.
  EXPECT_EQ(JsonOf(summary).dump(),
            R"({"id":"F14","displayName":"F-14 Tomcat","seats":[)"
            R"({"id":"F-14B-Pilot","label":"F-14B Pilot"},)"
            R"({"id":"F-14B-RIO","label":"F-14B RIO"},)"
            R"({"id":"f-14a-pilot","label":"f-14a Pilot"}]})");
}

TEST(CatalogueSeatLabel, RoleSuffixes) {
  struct Case {
    const char* seat;
    const char* module;
    const char* label;
  };
  // For "F-14B-Pilot" of F14 the suffix is cut off, leaving "F-14B"; that does not repeat the
  // module id, so it stays in front: "F-14B Pilot". For "UH-1H_GUNNER" of Uh-1H the rest "UH-1H"
  // does repeat the id, so only "Gunner" remains.
  const Case cases[] = {
      {"F-4E-Pilot", "F-4E", "Pilot"},
      {"F-4E-WSO", "F-4E", "WSO"},
      {"F-14B-Pilot", "F14", "F-14B Pilot"},
      {"F-14B-RIO", "F14", "F-14B RIO"},
      {"AH-64D_BLK_II_PLT", "AH-64D", "AH-64D_BLK_II Pilot"},
      {"AH-64D_BLK_II_CPG", "AH-64D", "AH-64D_BLK_II CPG"},
      {"UH-1H_GUNNER", "Uh-1H", "Gunner"},           // same id once normalised
      {"Mi-8MTV2 _COPILOT", "Mi-8MTV2", "Copilot"},  // trailing run removed
      {"f-4e-pilot", "F-4E", "Pilot"},               // suffixes in any case
      {"_PLT", "X", "Pilot"},                        // empty stem
      {"Hind_CORE", "Mi-24P", "Hind Core"},
      {"B_WSO", "F-15E", "B WSO"},
      {"Mi-24P_operator", "Mi-24P", "Mi-24P_operator"},  // no known suffix
      {"F-16C", "F-16C", "F-16C"},
      {"PilotSeat", "X", "PilotSeat"},  // suffixes only at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SeatLabel(c.seat, c.module), c.label) << c.seat;
  }
}

TEST(CatalogueDefaultSeat, PrefersTheModulesOwnSeatThenPilotsThenPlainSeats) {
  struct Case {
    std::vector<std::string> seats;
    const char* module;
    std::optional<std::string> chosen;
  };
  // Rows are grouped by the rule that decides them. "CoPilotSeat" beats "Alpha" by merely
  // containing "pilot". Among "__", " - ", "ai-menu" and "zed" only the last is neither blank nor
  // an AI menu. When both seats are AI menus, the final rule applies: "AI_MENU" sorts before
  // "b_ai-menu" because 'A' is 65 and 'b' is 98.
  const Case cases[] = {
      // The seat named as the module, in any case, before any other rule.
      {{"j-11a", "su-27"}, "Su-27", "su-27"},
      {{"Mi-8MTV2_COPILOT", "Mi-8MTV2", "Mi-8MTV2_GUNNER"},
       "Mi-8MTV2",
       "Mi-8MTV2"},
      {{"F-4E-WSO", "F-4E-Pilot"}, "F-4E", "F-4E-Pilot"},
      {{"AH-64D_BLK_II_CPG", "AH-64D_BLK_II_PLT"},
       "AH-64D_BLK_II",
       "AH-64D_BLK_II_PLT"},
      // A pilot suffix beats "pilot" inside an id that sorts first.
      {{"A_PilotSeat", "B_pilot"}, "M", "B_pilot"},
      {{"Alpha", "CoPilotSeat"}, "M", "CoPilotSeat"},
      {{"MosquitoFBMkVI_AI_MENU", "MosquitoFBMkVI"}, "M", "MosquitoFBMkVI"},
      {{"__", " - ", "ai-menu", "zed"}, "M", "zed"},
      {{"b_ai-menu", "AI_MENU"}, "M", "AI_MENU"},
      {{"b", "B", "a"}, "M", "B"},  // code-unit order: uppercase first
      {{}, "M", std::nullopt},
  };
  for (const Case& c : cases) {
    // The optionals are compared as a whole, so nullopt equals only nullopt and the empty list
    // needs no special case. PrintToString is used because a vector has no stream operator.
    EXPECT_EQ(DefaultSeat(c.seats, c.module), c.chosen)
        << ::testing::PrintToString(c.seats);
  }
}

TEST(CatalogueAircraftType, OfOneText) {
  struct Case {
    const char* text;
    AircraftType type;
  };
  // "collective and mixture" carries words of both groups and must be a helicopter, which fixes
  // the order of the checks. "Collectives" fails because a letter follows the word directly.
  // "Propeller" alone is not enough either, while "Propeller RPM increase" is.
  const Case cases[] = {
      {"name = _('Collective Up')", AircraftType::kHelicopter},
      {"Cyclic trim", AircraftType::kHelicopter},
      {"ROTOR BRAKE on", AircraftType::kHelicopter},
      {"Autorotation practice", AircraftType::kHelicopter},
      {"tail rotor pedal", AircraftType::kHelicopter},
      {"Mixture lever", AircraftType::kProp},
      {"Magnetos both", AircraftType::kProp},
      {"Propeller RPM increase", AircraftType::kProp},
      {"Supercharger mode", AircraftType::kProp},
      {"Engine primer", AircraftType::kProp},
      {"Carburetor heat", AircraftType::kProp},
      {"Boost cutout", AircraftType::kProp},
      {"collective and mixture", AircraftType::kHelicopter},
      // Word boundaries: these are not the controls.
      {"Collectives", AircraftType::kJet},
      {"fuel-mixtures", AircraftType::kJet},
      {"Priming pump", AircraftType::kJet},
      {"Propeller", AircraftType::kJet},
      {"", AircraftType::kJet},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AircraftTypeOfText(c.text), c.type) << c.text;
  }
}

TEST(CatalogueAircraftType, HelicopterBeatsPropAndFailedReadsAreEmpty) {
  // Each module has two seats, and in Heli and Prop the deciding text is in the second: an answer
  // taken from seat A alone would call Heli a prop and Prop a jet. The last file's reader always
  // fails, and Jet must still get a type.
  std::vector<SourceFile> files = {
      SourceFile::InMemory("D/Heli/Input/A/joystick/default.lua",
                           "name = _('Mixture Lever')"),
      SourceFile::InMemory("D/Heli/Input/B/joystick/default.lua",
                           "name = _('Collective Up')"),
      SourceFile::InMemory("D/Prop/Input/A/joystick/default.lua",
                           "name = _('Gear')"),
      SourceFile::InMemory("D/Prop/Input/B/joystick/default.lua",
                           "name = _('Magneto Left')"),
      SourceFile::InMemory("D/Jet/Input/A/joystick/default.lua",
                           "name = _('Gear')"),
      SourceFile("D/Jet/Input/B/joystick/default.lua",
                 [] { return Result<std::string>(Error("unreadable")); }),
  };
  // The temporary catalogue lives until this statement ends, which covers the call; the returned
  // map holds its own copies of the ids.
  std::map<std::string, AircraftType> types =
      ClassifyAircraftTypes(BuildCatalogue(files).modules);
  EXPECT_EQ(types, (std::map<std::string, AircraftType>{
                       {"Heli", AircraftType::kHelicopter},
                       {"Prop", AircraftType::kProp},
                       {"Jet", AircraftType::kJet},
                   }));
  EXPECT_EQ(AircraftTypeName(AircraftType::kHelicopter), "helicopter");
  EXPECT_EQ(AircraftTypeLabel(AircraftType::kProp), "Propeller");
}

TEST(CatalogueScan, KeepsInputFilesAndReadsThemOnDemand) {
  namespace fs = std::filesystem;
  // The last folder is named DCS because the root's own name becomes the first part of every
  // scanned path.
  const fs::path root = fs::path(testing::TempDir()) / "catalogue-scan" / "DCS";
  // Clears what an interrupted earlier run may have left; a stray file would change the counts
  // below. A missing folder is no error for remove_all.
  fs::remove_all(root.parent_path());
  // An ofstream creates no folders, so they are made first. The stream is a temporary and closes
  // at the end of its statement, so the text is on disk before anything reads it.
  auto write = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  write("Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua", "joystick");
  write("Mods/aircraft/F-16C/Entry/entry.lua", "not an input file");
  // The end of this path looks like a seat's joystick file, so only skipping the Liveries folder
  // keeps it out of the result.
  write("Mods/aircraft/F-16C/Liveries/Input/S/joystick/default.lua", "skip");

  // All reports are collected, not just the last, so that a second progress call would be noticed.
  std::vector<WalkProgress> reports;
  Result<std::vector<SourceFile>> scanned = ScanInstallation(
      root.string(), [&](const WalkProgress& p) { reports.push_back(p); });
  ASSERT_TRUE(scanned.ok()) << scanned.error();
  ASSERT_EQ(scanned->size(), 1u);
  EXPECT_EQ((*scanned)[0].path(),
            "DCS/Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua");
  ASSERT_EQ(reports.size(), 1u);
  // Two entries are listed, default.lua and entry.lua; the file under Liveries is not even
  // counted. One of the two passes the filter.
  EXPECT_EQ(reports[0].scanned, 2);
  EXPECT_EQ(reports[0].kept, 1);
  EXPECT_EQ(reports[0].where, root.string());

  // The empty braces make an empty std::function: progress is optional and the walk must work
  // without it.
  Result<WalkedFolder> walked = WalkInputFolder(root.string(), {});
  ASSERT_TRUE(walked.ok()) << walked.error();
  EXPECT_EQ(walked->name, "DCS");
  ASSERT_EQ(walked->files.size(), 1u);
  // Scanning and walking must give the same path for the same file, since the catalogue classifies
  // by path alone.
  EXPECT_EQ(walked->files[0].path(), (*scanned)[0].path());

  // Texts are read when asked for, every time: an edit shows, a deletion
  // fails with the reader's message.
  const SourceFile& file = (*scanned)[0];
  EXPECT_EQ(*file.text(), "joystick");
  // Opening the stream again truncates the file, so the same handle must now return the new text
  // and not a remembered one.
  write("Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua", "edited");
  EXPECT_EQ(*file.text(), "edited");
  fs::remove(root / "Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua");
  Result<std::string> gone = file.text();
  ASSERT_FALSE(gone.ok());
  // rfind with position 0 can match only at the very start, so a result of 0 means the message
  // begins with the native path and ": ". The wording after that is left open.
  EXPECT_EQ(gone.error().rfind(
                NativePath((root / "Mods/aircraft/F-16C/Input/F-16C/joystick/"
                                   "default.lua")
                               .string()) +
                    ": ",
                0),
            0u)
      << gone.error();

  // Here the message carries the root exactly as it was passed in, without NativePath, unlike the
  // read error above.
  EXPECT_EQ(ScanInstallation((root / "missing").string(), {}).error(),
            (root / "missing").string() + " is not there");
  // A failed ASSERT returns before this line, in which case the removal at the start of the next
  // run does the cleaning.
  fs::remove_all(root.parent_path());
}

// ---- Real files -------------------------------------------------------------

std::string RealInstall() {
  // The macro has to be supplied by the build. Wrapping it in std::string makes the + join strings
  // rather than act on two character arrays.
  return std::string(STICKWISE_REALDATA) + "/Variosss__DCS-Datamine";
}

TEST(CatalogueRealData, PartialInstallationListsItsAircraft) {
  // A machine without the data reports the test as skipped, not failed; GTEST_SKIP returns from
  // the test at once.
  if (!std::filesystem::is_directory(RealInstall())) {
    GTEST_SKIP() << "real installation files not found at " << RealInstall();
  }
  // Each report overwrites the one before, so the final totals remain. The optional shows whether
  // progress was called at all.
  std::optional<WalkProgress> last;
  Result<std::vector<SourceFile>> files =
      ScanInstallation(RealInstall(), [&](const WalkProgress& p) { last = p; });
  ASSERT_TRUE(files.ok()) << files.error();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->kept, static_cast<int64_t>(files->size()));
  EXPECT_GT(last->scanned, last->kept);  // name.lua, UiLayer and the like

  Catalogue catalogue = BuildCatalogue(*files);
  std::vector<std::string> listing;
  for (const AircraftSummary& a : ListAircraft(catalogue)) {
    std::string seats;
    // Every seat is appended with a leading space as id=label, which gives lines such as "F14:
    // F-14B-Pilot=F-14B Pilot".
    for (const SeatOption& s : a.seats) seats += " " + s.id + "=" + s.label;
    listing.push_back(a.id + ":" + seats);
  }
  EXPECT_EQ(listing, (std::vector<std::string>{
                         "A-10C_2: A-10C_2=A-10C_2",
                         "F14: F-14B-Pilot=F-14B Pilot",
                         "F-16C: F-16C=F-16C",
                         "FA-18C: FA-18C=FA-18C",
                         "Ka-50: ka-50=ka-50",
                         "Mirage-F1: Mirage-F1CE=Mirage-F1CE",
                         "Su-25T: su-25T=su-25T",
                         "Su-27: j-11a=j-11a su-27=su-27",
                         "Su-33: Su-33=Su-33",
                         "TF-51D: TF-51D=TF-51D",
                         "Uh-1H: UH-1H=UH-1H",
                     }))
      << ::testing::PrintToString(listing);
  // This and the other exact counts are tied to the contents of the data folder and have to be
  // updated together with it. Files of pruned seats and modules are included in the 54.
  EXPECT_EQ(catalogue.matched, 54);
  EXPECT_EQ(catalogue.shared.size(), 5u);  // Default/, Common/ not included
  EXPECT_TRUE(catalogue.shared.contains("common_joystick_binding.lua"));

  const ModuleEntry* viper = catalogue.Find("F-16C");
  // Find answers nullptr for an unknown id, so the pointer is checked before use. It points into
  // catalogue.modules and is valid only while that vector is alive and unchanged.
  ASSERT_NE(viper, nullptr);
  EXPECT_TRUE(viper->command_defs && viper->devices);
  const SeatEntry& seat = viper->seats.at("F-16C");
  EXPECT_EQ(seat.stock_profiles.size(), 7u);
  // The slot is dereferenced without a check because pruning drops seats that have no default.lua.
  // The text is read from disk at this call.
  Result<std::string> text = seat.default_lua->text();
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_NE(text->find("external_profile("), std::string::npos);

  std::map<std::string, AircraftType> types =
      ClassifyAircraftTypes(catalogue.modules);
  // at() throws for an id missing from the map, so a module lost on the way fails the test;
  // operator[] would quietly insert a first enumerator, kJet, and pass.
  EXPECT_EQ(types.at("F-16C"), AircraftType::kJet);
  EXPECT_EQ(types.at("F14"), AircraftType::kJet);
  EXPECT_EQ(types.at("TF-51D"), AircraftType::kProp);
  EXPECT_EQ(types.at("Uh-1H"), AircraftType::kHelicopter);
  EXPECT_EQ(types.at("Ka-50"), AircraftType::kHelicopter);
}

}  // namespace
}  // namespace stickwise
