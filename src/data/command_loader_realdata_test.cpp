// Loads every seat of the real files kept beside the project: the partial
// copy of an installation and the open mod aircraft trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/command_loader.h"
#include "data/derivation.h"
#include "data/lua_text.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

const fs::path kRealData = STICKWISE_REALDATA;
const fs::path kInstall = kRealData / "Variosss__DCS-Datamine";

constexpr const char* kModTrees[] = {
    "luizrenault__a-29b-community", "Kinkkujuustovoileipa__uh-60l",
    "CorsairCat__DCS-A-6E-Intruder", "gyrovague__F-16A-Demo-CDMW",
    "tnnovak__Vampire-FB5-DCS-Mod"};

class RealSeatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    if (!fs::is_directory(kInstall, ec)) {
      GTEST_SKIP() << "real files not found at " << kInstall
                   << " (they are kept outside the repository)";
    }
  }

  // The catalogue of the installation copy followed by `more` folders, as
  // when folders are added in the window.
  static Catalogue Open(const std::vector<fs::path>& more = {}) {
    std::vector<SourceFile> files;
    std::vector<fs::path> roots = {kInstall};
    roots.insert(roots.end(), more.begin(), more.end());
    for (const fs::path& root : roots) {
      auto scanned = ScanInstallation(root.string(), nullptr);
      EXPECT_TRUE(scanned.ok()) << root;
      if (scanned.ok())
        files.insert(files.end(), scanned->begin(), scanned->end());
    }
    return BuildCatalogue(files);
  }

  // Reads any file of the installation copy and the mod trees, for the
  // includes the catalogue does not keep.
  static FileReader Reader() {
    std::vector<std::string> roots = {kInstall.string()};
    for (const char* tree : kModTrees)
      roots.push_back((kRealData / tree).string());
    return InstallationReader(roots);
  }

  // Loads every seat of `module`, failing the test on any error.
  static std::map<std::string, LoadedSeat> LoadAll(const Catalogue& catalogue,
                                                   const ModuleEntry& module) {
    auto numbers = CollectSharedCommandNumbers(catalogue.modules);
    EXPECT_TRUE(numbers.ok());
    std::map<std::string, LoadedSeat> seats;
    for (const auto& [seat_id, seat] : module.seats) {
      auto loaded =
          LoadSeat(module, seat_id, catalogue.shared,
                   numbers.ok() ? *numbers : SharedCommandNumbers{}, Reader());
      EXPECT_TRUE(loaded.ok()) << module.id << " / " << seat_id << ": "
                               << (loaded.ok() ? "" : loaded.error());
      if (loaded.ok()) seats.emplace(seat_id, std::move(*loaded));
    }
    return seats;
  }

  static const Command* Find(const LoadedSeat& seat, const std::string& name,
                             bool is_axis) {
    for (const Command& c : seat.commands) {
      if (c.name == name && c.is_axis == is_axis) return &c;
    }
    return nullptr;
  }
};

TEST_F(RealSeatsTest, EverySeatOfTheInstallationLoads) {
  Catalogue catalogue = Open();
  ASSERT_GE(catalogue.modules.size(), 10u);
  for (const ModuleEntry& module : catalogue.modules) {
    std::map<std::string, LoadedSeat> seats = LoadAll(catalogue, module);
    EXPECT_EQ(seats.size(), module.seats.size()) << module.id;
  }
}

TEST_F(RealSeatsTest, EverySeatOfTheModAircraftLoads) {
  for (const char* tree : kModTrees) {
    fs::path root = kRealData / tree;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
      ADD_FAILURE() << root << " is missing from the real files";
      continue;
    }
    Catalogue catalogue = Open({root});
    size_t loaded = 0;
    for (const ModuleEntry& module : catalogue.modules) {
      if (module.seats.begin()->second.default_lua->path().rfind(tree, 0) !=
          0) {
        continue;  // a module of the installation copy
      }
      std::map<std::string, LoadedSeat> seats = LoadAll(catalogue, module);
      for (const auto& [id, seat] : seats) {
        EXPECT_FALSE(seat.commands.empty()) << tree << " / " << id;
        ++loaded;
      }
    }
    EXPECT_GE(loaded, 1u) << tree;
  }
}

// Keys taken from the simulator's own files: stock profiles of the copy and
// profiles the simulator wrote for players.
TEST_F(RealSeatsTest, KeysMatchTheSimulatorsProfiles) {
  Catalogue catalogue = Open();
  const ModuleEntry* f16 = catalogue.Find("F-16C");
  ASSERT_NE(f16, nullptr);
  auto numbers = CollectSharedCommandNumbers(catalogue.modules);
  ASSERT_TRUE(numbers.ok());
  auto seat = LoadSeat(*f16, "F-16C", catalogue.shared, *numbers);
  ASSERT_TRUE(seat.ok()) << seat.error();
  EXPECT_TRUE(seat->derivation.check.safe);

  struct Expected {
    const char* name;
    bool is_axis;
    const char* key;
    KeySource source;
  } expected[] = {
      {"NWS A/R DISC MSL STEP Button", false, "d3001pnilu3001cd16vd1vpnilvu0",
       KeySource::kStock},
      {"Pitch", true, "a2001cdnil", KeySource::kStock},
      {"RDR CURSOR Switch - Up", false, "d3035pnilu3035cd16vd1vpnilvu0",
       KeySource::kDerived},
      {"DOGFIGHT/Missile Override Switch - MISSILE OVERRIDE/CENTER", false,
       "d3044pnilunilcd16vd-1vpnilvunil", KeySource::kDerived},
      {"Autopilot PITCH Switch - ATT HOLD", false,
       "d3031pnilu3031cd2vd-1vpnilvu0", KeySource::kDerived},
      // Two stock profiles were written for an older version of the module:
      // their key for START 1 now belongs to the engine anti-ice switch, and
      // their START 2 key is the newer profiles' and players' START 1.
      {"JFS Switch - START 1 / OFF", false, "d3005pnilu3005cd6vd1vpnilvu0",
       KeySource::kDerived},
      {"JFS Switch - START 2 / OFF", false, "d3006pnilu3006cd6vd-1vpnilvu0",
       KeySource::kStock},
      {"Engine ANTI ICE Switch (special) - ON/AUTO", false,
       "d3004pnilu3004cd6vd1vpnilvu0", KeySource::kDerived},
      // Numbered in a loop of counter() calls.
      {"Left MFD OSB 1", false, "d3001pnilu3001cd24vd1vpnilvu0",
       KeySource::kDerived},
  };
  for (const Expected& e : expected) {
    const Command* command = Find(*seat, e.name, e.is_axis);
    ASSERT_NE(command, nullptr) << e.name;
    EXPECT_EQ(command->key, e.key) << e.name;
    EXPECT_EQ(command->key_source, e.source) << e.name;
  }
  EXPECT_EQ(seat->stock_layouts.size(), 7u);

  // A device given by its number, and one name as both kinds.
  const ModuleEntry* tf51 = catalogue.Find("TF-51D");
  ASSERT_NE(tf51, nullptr);
  auto mustang = LoadSeat(*tf51, "TF-51D", catalogue.shared, *numbers);
  ASSERT_TRUE(mustang.ok()) << mustang.error();
  const Expected more[] = {
      {"Compass course Decrease", false, "dnilp3002unilcd23vdnilvp-1vunil",
       KeySource::kDerived},
      {"Throttle Control Lock", false, "dnilp3013unilcd5vdnilvp1vunil",
       KeySource::kDerived},
      {"Throttle Control Lock", true, "a3016cd5", KeySource::kDerived},
  };
  for (const Expected& e : more) {
    const Command* command = Find(*mustang, e.name, e.is_axis);
    ASSERT_NE(command, nullptr) << e.name;
    EXPECT_EQ(command->key, e.key) << e.name;
    EXPECT_EQ(command->key_source, e.source) << e.name;
  }

  // Global commands that no file of the copy numbers take the simulator's
  // own numbers: the helicopter's flight axes, and the Ka-50's PVI
  // pushbuttons, which the A-10C II's file numbers in another order.
  const struct {
    const char* module;
    const char* seat;
    Expected expected;
  } global[] = {
      {"Uh-1H",
       "UH-1H",
       {"Flight Control Cyclic Pitch", true, "a2001cdnil",
        KeySource::kDerived}},
      {"Uh-1H",
       "UH-1H",
       {"Flight Control Cyclic Roll", true, "a2002cdnil", KeySource::kDerived}},
      {"Uh-1H",
       "UH-1H",
       {"Flight Control Rudder", true, "a2003cdnil", KeySource::kDerived}},
      {"Uh-1H",
       "UH-1H",
       {"Flight Control Collective", true, "a2087cdnil", KeySource::kDerived}},
      {"Ka-50",
       "ka-50",
       {"PVI Pushbutton 1", false, "d460pnilu859cdnilvdnilvpnilvunil",
        KeySource::kDerived}},
  };
  for (const auto& g : global) {
    const ModuleEntry* module = catalogue.Find(g.module);
    ASSERT_NE(module, nullptr) << g.module;
    auto loaded = LoadSeat(*module, g.seat, catalogue.shared, *numbers);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const Command* command = Find(*loaded, g.expected.name, g.expected.is_axis);
    ASSERT_NE(command, nullptr) << g.expected.name;
    EXPECT_EQ(command->key, g.expected.key) << g.expected.name;
    EXPECT_EQ(command->key_source, g.expected.source) << g.expected.name;
  }
}

// The F-14's selector positions send fractions (value_down = 1.0/11.0):
// every key holds the number the simulator computes, never the text up to
// the slash.
TEST_F(RealSeatsTest, FractionValuesAreComputed) {
  Catalogue catalogue = Open();
  const ModuleEntry* f14 = catalogue.Find("F14");
  ASSERT_NE(f14, nullptr);
  std::map<std::string, LoadedSeat> seats = LoadAll(catalogue, *f14);
  const LoadedSeat& seat = seats.at("F-14B-Pilot");
  const Command* lts = Find(seat, "Master Test Selector: LTS", false);
  ASSERT_NE(lts, nullptr);
  EXPECT_EQ(lts->key, "d3076pnilunilcd11vd0.090909090909091vpnilvunil");

  auto text = f14->seats.at("F-14B-Pilot").keyboard_lua->text();
  ASSERT_TRUE(text.ok());
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t name_at = line.find("name = _('");
    size_t value_at = line.find("value_down = ");
    if (name_at == std::string::npos || value_at == std::string::npos ||
        line.find('/', value_at) > line.find(',', value_at)) {
      continue;
    }
    size_t start = name_at + 10;
    std::string name = line.substr(start, line.find("')", start) - start);
    double a = std::stod(line.substr(value_at + 13));
    double b = std::stod(line.substr(line.find('/', value_at) + 1));
    const Command* command = Find(seat, name, false);
    ASSERT_NE(command, nullptr) << name;
    ASSERT_TRUE(command->key.has_value()) << name;
    EXPECT_NE(command->key->find("vd" + LuaToString(a / b) + "vp"),
              std::string::npos)
        << name << ": " << *command->key;
  }
}

// A seat that loads nothing says why.
TEST_F(RealSeatsTest, AnEmptySeatSaysWhy) {
  Catalogue catalogue = Open();
  const ModuleEntry* mirage = catalogue.Find("Mirage-F1");
  ASSERT_NE(mirage, nullptr);
  std::map<std::string, LoadedSeat> seats = LoadAll(catalogue, *mirage);
  const LoadedSeat& seat = seats.at("Mirage-F1CE");
  EXPECT_TRUE(seat.commands.empty());
  EXPECT_EQ(seat.diagnostics,
            std::vector<std::string>{"Input/default_CE_BE.lua is included but "
                                     "is not in this installation."});
}

// Every key the loader gives (stock, derived) that a profile written by the
// simulator for a player also holds must be the simulator's key. The Saved
// Games folders are named differently from the installation's modules.
TEST_F(RealSeatsTest, EveryKeyAgreesWithPlayersProfiles) {
  Catalogue catalogue = Open();
  auto numbers = CollectSharedCommandNumbers(catalogue.modules);
  ASSERT_TRUE(numbers.ok());
  struct Target {
    const char* module;
    const char* seat;  // nullptr: every seat of the module
  };
  const std::map<std::string, Target> folders = {
      {"F-16C_50", {"F-16C", nullptr}},
      {"FA-18C_hornet", {"FA-18C", nullptr}},
      {"A-10C II", {"A-10C_2", nullptr}},
      {"F-14B", {"F14", "F-14B-Pilot"}},
      {"F-14", {"F14", "F-14B-Pilot"}},
      {"TF-51D", {"TF-51D", nullptr}},
      {"UH-1H", {"Uh-1H", nullptr}},
      {"Ka-50", {"Ka-50", nullptr}},
      {"su-25T", {"Su-25T", nullptr}},
      {"su-27", {"Su-27", "su-27"}},
      {"su-33", {"Su-33", nullptr}}};
  // Player profile texts by Saved Games folder (joystick profiles only).
  std::map<std::string, std::vector<std::string>> profiles;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(kRealData, ec);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    if (p.string().rfind(kInstall.string(), 0) == 0) continue;  // stock
    if (p.parent_path().filename() != "joystick") continue;
    std::string folder = p.parent_path().parent_path().filename().string();
    if (!folders.count(folder)) continue;
    std::ifstream file(p, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    profiles[folder].push_back(text.str());
  }
  int agreed_total = 0;
  for (const auto& [folder, texts] : profiles) {
    const Target& target = folders.at(folder);
    const ModuleEntry* module = catalogue.Find(target.module);
    ASSERT_NE(module, nullptr) << target.module;
    std::map<std::string, int> agreed;  // by key source
    int disagreed = 0;
    for (const auto& [seat_id, seat] : module->seats) {
      if (target.seat != nullptr && seat_id != target.seat) continue;
      auto loaded =
          LoadSeat(*module, seat_id, catalogue.shared, *numbers, Reader());
      ASSERT_TRUE(loaded.ok()) << loaded.error();
      for (const std::string& text : texts) {
        for (const KeyedName& entry : FindKeyedNames(text)) {
          const Command* command =
              Find(*loaded, entry.name, entry.key[0] == 'a');
          if (command == nullptr || !command->key) continue;
          if (*command->key == entry.key) {
            ++agreed[std::string(KeySourceName(command->key_source))];
            ++agreed_total;
          } else {
            ++disagreed;
            ADD_FAILURE() << folder << " / " << seat_id << ": " << entry.name
                          << " is " << *command->key << " ("
                          << KeySourceName(command->key_source)
                          << "), the simulator wrote " << entry.key;
          }
        }
      }
    }
    std::cout << "[ agreement ] " << folder << " -> " << target.module
              << ": stock " << agreed["stock"] << ", derived "
              << agreed["derived"] << ", disagreed " << disagreed << "\n";
  }
  EXPECT_GE(agreed_total, 680);
}

// How many commands of each seat of the installation copy are bindable:
// floors measured when the loader learned each of the shapes above, so a
// change that loses keys shows here.
TEST_F(RealSeatsTest, BindableCommandsPerSeat) {
  Catalogue catalogue = Open();
  const struct {
    const char* module;
    const char* seat;
    size_t keyed;
  } floors[] = {
      {"F-16C", "F-16C", 1051},    {"FA-18C", "FA-18C", 1002},
      {"F14", "F-14B-Pilot", 683}, {"A-10C_2", "A-10C_2", 893},
      {"TF-51D", "TF-51D", 367},   {"Uh-1H", "UH-1H", 498},
      {"Su-25T", "su-25T", 288},   {"Su-27", "su-27", 306},
      {"Su-27", "j-11a", 307},     {"Su-33", "Su-33", 316},
      {"Ka-50", "ka-50", 512},
  };
  for (const auto& f : floors) {
    const ModuleEntry* module = catalogue.Find(f.module);
    ASSERT_NE(module, nullptr) << f.module;
    std::map<std::string, LoadedSeat> seats = LoadAll(catalogue, *module);
    ASSERT_TRUE(seats.count(f.seat)) << f.seat;
    size_t keyed = 0;
    for (const Command& c : seats.at(f.seat).commands) keyed += c.key ? 1 : 0;
    EXPECT_GE(keyed, f.keyed) << f.module << " / " << f.seat;
  }
}

}  // namespace
}  // namespace stickwise
