// Loads every seat of the real files kept beside the project: the partial
// copy of an installation and the open mod aircraft trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/command_loader.h"
#include "data/derivation.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

const fs::path kRealData = STICKWISE_REALDATA;
const fs::path kInstall = kRealData / "Variosss__DCS-Datamine";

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

  // Loads every seat of `module`, failing the test on any error.
  static std::map<std::string, LoadedSeat> LoadAll(const Catalogue& catalogue,
                                                   const ModuleEntry& module) {
    auto numbers = CollectSharedCommandNumbers(catalogue.modules);
    EXPECT_TRUE(numbers.ok());
    std::map<std::string, LoadedSeat> seats;
    for (const auto& [seat_id, seat] : module.seats) {
      auto loaded = LoadSeat(module, seat_id, catalogue.shared,
                             numbers.ok() ? *numbers : SharedCommandNumbers{});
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
  for (const char* tree :
       {"luizrenault__a-29b-community", "Kinkkujuustovoileipa__uh-60l",
        "CorsairCat__DCS-A-6E-Intruder", "gyrovague__F-16A-Demo-CDMW",
        "tnnovak__Vampire-FB5-DCS-Mod"}) {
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
  };
  for (const Expected& e : expected) {
    const Command* command = Find(*seat, e.name, e.is_axis);
    ASSERT_NE(command, nullptr) << e.name;
    EXPECT_EQ(command->key, e.key) << e.name;
    EXPECT_EQ(command->key_source, e.source) << e.name;
  }
  EXPECT_EQ(seat->stock_layouts.size(), 7u);
}

// Every derived key that a profile written by the simulator for a player
// also holds must be the simulator's key.
TEST_F(RealSeatsTest, DerivedKeysAgreeWithPlayersProfiles) {
  Catalogue catalogue = Open();
  auto numbers = CollectSharedCommandNumbers(catalogue.modules);
  ASSERT_TRUE(numbers.ok());
  const std::map<std::string, std::string> folders = {
      {"F-16C", "F-16C_50"},
      {"FA-18C", "FA-18C_hornet"},
      {"A-10C_2", "A-10C II"},
      {"TF-51D", "TF-51D"},
      {"Su-25T", "su-25T"}};
  int compared = 0;
  for (const auto& [module_id, folder] : folders) {
    const ModuleEntry* module = catalogue.Find(module_id);
    ASSERT_NE(module, nullptr) << module_id;
    std::vector<std::string> texts;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(kRealData, ec);
         it != fs::recursive_directory_iterator(); ++it) {
      const fs::path& p = it->path();
      if (p.parent_path().filename() != "joystick" ||
          p.parent_path().parent_path().filename() != folder) {
        continue;
      }
      std::ifstream file(p, std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      texts.push_back(text.str());
    }
    for (const auto& [seat_id, seat] : module->seats) {
      auto loaded = LoadSeat(*module, seat_id, catalogue.shared, *numbers);
      ASSERT_TRUE(loaded.ok());
      for (const std::string& text : texts) {
        for (const KeyedName& entry : FindKeyedNames(text)) {
          const Command* command =
              Find(*loaded, entry.name, entry.key[0] == 'a');
          if (command == nullptr ||
              command->key_source != KeySource::kDerived) {
            continue;
          }
          ++compared;
          EXPECT_EQ(*command->key, entry.key)
              << module_id << ": " << entry.name;
        }
      }
    }
  }
  EXPECT_GE(compared, 50);
}

}  // namespace
}  // namespace stickwise
