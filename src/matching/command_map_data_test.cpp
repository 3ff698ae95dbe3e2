#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/catalogue.h"
#include "data/command_loader.h"
#include "data/profile_format.h"
#include "matching/command_map.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// "id: module = name; module = name" of a group, for failure messages.
std::string Describe(const CommandGroup& group) {
  std::string text = group.id + ":";
  for (const GroupMember& member : group.members) {
    text += " " + member.module + " = \"" + member.name + "\";";
  }
  return text;
}

// The id of the group holding `name`, or "" when no group holds it.
std::string GroupOf(const CommandMap& map, const std::string& name) {
  for (const CommandGroup& group : map.groups) {
    for (const GroupMember& member : group.members) {
      if (member.name == name) return group.id;
    }
  }
  return "";
}

TEST(ShippedCommandMapTest, GroupsHoldTwoToFiveMembersOfDistinctModules) {
  const CommandMap& map = ShippedCommandMap();
  ASSERT_FALSE(map.groups.empty());
  EXPECT_TRUE(map.detached.empty());
  for (const CommandGroup& group : map.groups) {
    EXPECT_GE(group.members.size(), 2u) << Describe(group);
    EXPECT_LE(group.members.size(), 5u) << Describe(group);
    std::set<std::string> modules;
    for (const GroupMember& member : group.members) {
      EXPECT_FALSE(member.module.empty()) << Describe(group);
      EXPECT_FALSE(member.name.empty()) << Describe(group);
      EXPECT_TRUE(modules.insert(member.module).second)
          << member.module << " twice in " << Describe(group);
    }
  }
}

// Links join names whatever their module, so a name in two groups would
// silently join both.
TEST(ShippedCommandMapTest, NoNameIsInTwoGroups) {
  std::map<std::string, std::string> group_of_name;
  for (const CommandGroup& group : ShippedCommandMap().groups) {
    for (const GroupMember& member : group.members) {
      auto [it, added] = group_of_name.emplace(member.name, group.id);
      EXPECT_TRUE(added || it->second == group.id)
          << "\"" << member.name << "\" is in " << it->second << " and "
          << group.id;
    }
  }
}

TEST(ShippedCommandMapTest, IdsComeFromTheFirstMemberAndAreSorted) {
  const std::vector<CommandGroup>& groups = ShippedCommandMap().groups;
  for (size_t i = 0; i < groups.size(); ++i) {
    ASSERT_FALSE(groups[i].members.empty()) << groups[i].id;
    EXPECT_EQ(groups[i].id, GroupIdFromName(groups[i].members[0].name))
        << Describe(groups[i]);
    // Strictly increasing in code-unit order: sorted and unique.
    if (i > 0) {
      EXPECT_LT(groups[i - 1].id, groups[i].id);
    }
  }
}

// Pairs whose wording shares no direction or concept that the matcher could
// use, so only the table joins them; and mirror commands that it must keep
// apart.
TEST(ShippedCommandMapTest, JoinsEquivalentsAndKeepsMirrorsApart) {
  const CommandMap& map = ShippedCommandMap();
  struct Pair {
    const char* a;
    const char* b;
    bool joined;
  } pairs[] = {
      {"Trimmer Switch - PULL(CLIMB)", "TRIM Button - NOSE UP", true},
      {"Speed Brake Switch - EXTEND", "SPD BRK Switch - Aft/EXTEND (Momentary)",
       true},
      {"Airbrake On", "CB SPD BRK - ON", true},
      {"Trimmer Switch - PUSH(DESCEND)", "TRIM Button - NOSE DOWN", true},
      {"Flight Control Rudder", "Rudder", true},
      {"Trimmer Switch - PULL(CLIMB)", "Trimmer Switch - PUSH(DESCEND)", false},
      {"Speed Brake Switch - EXTEND", "Speed Brake Switch - RETRACT", false},
      {"Master arm on", "Master arm off", false},
  };
  for (const Pair& pair : pairs) {
    std::string a = GroupOf(map, pair.a);
    std::string b = GroupOf(map, pair.b);
    ASSERT_FALSE(a.empty()) << pair.a;
    ASSERT_FALSE(b.empty()) << pair.b;
    EXPECT_EQ(a == b, pair.joined) << pair.a << " / " << pair.b;
  }
}

// ---- Against the simulator's own files --------------------------------------

// Saved Games input folders whose names differ from the module's id.
const std::map<std::string, std::string>& ModuleOfSavedGamesFolder() {
  static const auto* const kFolders =
      new std::map<std::string, std::string>{{"A-10C II", "A-10C_2"},
                                             {"AH-64D_BLK_II_CPG", "AH-64D"},
                                             {"AH-64D_BLK_II_PLT", "AH-64D"},
                                             {"F-14", "F14"},
                                             {"F-16C_50", "F-16C"},
                                             {"F-4E-45MC", "F-4E"},
                                             {"FA-18C_hornet", "FA-18C"},
                                             {"a-10a", "A-10A"},
                                             {"mig-29", "MiG-29"},
                                             {"su-25T", "Su-25T"},
                                             {"su-27", "Su-27"}};
  return *kFolders;
}

// Members known to be the simulator's names that none of the files kept here
// shows: the Spitfire's mixture lever is bound in none of its profiles.
bool VouchedWithoutFile(const GroupMember& member) {
  return member.module == "SpitfireLFMkIX" &&
         member.name == "Input.SpitfireLFMkIX.mix";
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ShippedCommandMapRealDataTest : public ::testing::Test {
 protected:
  // (module, name) to the kinds seen: false for key commands, true for axes.
  using Kinds = std::map<std::pair<std::string, std::string>, std::set<bool>>;

  void SetUp() override {
    std::error_code ec;
    if (!fs::is_directory(kInstall, ec)) {
      GTEST_SKIP() << "real simulator files not found at " << kRealData
                   << " (they are kept outside the repository)";
    }
  }

  // Every command of every seat of the installation copy, under the
  // catalogue's module id.
  static void AddInstallation(Kinds& kinds) {
    auto scanned = ScanInstallation(kInstall.string(), nullptr);
    ASSERT_TRUE(scanned.ok()) << scanned.error();
    Catalogue catalogue = BuildCatalogue(*scanned);
    auto numbers = CollectSharedCommandNumbers(catalogue.modules);
    ASSERT_TRUE(numbers.ok()) << numbers.error();
    for (const ModuleEntry& module : catalogue.modules) {
      for (const auto& [seat_id, seat] : module.seats) {
        auto loaded = LoadSeat(module, seat_id, catalogue.shared, *numbers);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        for (const Command& command : loaded->commands) {
          kinds[{module.id, command.name}].insert(command.is_axis);
        }
      }
    }
  }

  // Every command named in the profiles the simulator wrote into players'
  // Saved Games folders (Config/Input/{folder}/{device kind}/*.diff.lua).
  static void AddPlayersProfiles(Kinds& kinds) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(kRealData, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const fs::path& path = it->path();
      std::string file_name = path.filename().string();
      if (path.string().find("Variosss__DCS-Datamine") != std::string::npos ||
          DeviceFileNameOf(file_name) == file_name) {
        continue;
      }
      std::string folder = path.parent_path().parent_path().filename().string();
      auto renamed = ModuleOfSavedGamesFolder().find(folder);
      std::string module = renamed == ModuleOfSavedGamesFolder().end()
                               ? folder
                               : renamed->second;
      DeviceDiff diff =
          ReadProfile(ReadWhole(path), DeviceFileNameOf(file_name));
      for (const DiffEntry& entry : diff.entries) {
        kinds[{module, entry.name}].insert(entry.is_axis);
      }
    }
  }

  inline static const fs::path kRealData = STICKWISE_REALDATA;
  inline static const fs::path kInstall = kRealData / "Variosss__DCS-Datamine";
};

// Every member is spelled exactly as its module's command list or a profile
// the simulator wrote spells it, and a group never mixes axes with key
// commands (a link only ever pairs commands of one kind).
TEST_F(ShippedCommandMapRealDataTest, EveryMemberIsARealCommandOfItsModule) {
  Kinds kinds;
  AddInstallation(kinds);
  AddPlayersProfiles(kinds);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GT(kinds.size(), 5000u);

  int checked = 0;
  for (const CommandGroup& group : ShippedCommandMap().groups) {
    std::set<bool> common = {false, true};
    for (const GroupMember& member : group.members) {
      if (VouchedWithoutFile(member)) continue;
      auto found = kinds.find({member.module, member.name});
      if (found == kinds.end()) {
        ADD_FAILURE() << member.module << " has no command \"" << member.name
                      << "\" in " << Describe(group);
        continue;
      }
      ++checked;
      std::set<bool> both;
      for (bool kind : found->second) {
        if (common.count(kind)) both.insert(kind);
      }
      common = both;
    }
    EXPECT_FALSE(common.empty())
        << "axes and key commands in " << Describe(group);
  }
  EXPECT_GT(checked, 200);
}

}  // namespace
}  // namespace stickwise
