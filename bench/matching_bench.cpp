// The matcher at the sizes of the biggest modules: a 400-entry profile
// transferred onto a 1,100-command seat (goal: under 10 ms), and the pair
// suggestions between two 1,100-command seats (goal: under 150 ms). The
// command lists are generated in the simulator's wording (panel, control,
// position), with the vocabulary the matcher reacts to (directions,
// concepts, abbreviations), so that the comparisons take every path.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/command.h"
#include "data/profile_format.h"
#include "matching/command_map.h"
#include "matching/matcher.h"
#include "matching/pairings.h"

namespace stickwise {
namespace {

// A small deterministic generator: the same lists on every platform.
class Lcg {
 public:
  explicit Lcg(uint64_t seed) : state_(seed) {}
  size_t Below(size_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<size_t>((state_ >> 33) % n);
  }
  template <class T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  uint64_t state_;
};

const char* const kPanels[] = {
    "ICP",
    "UFC",
    "HOTAS",
    "Throttle",
    "Stick",
    "Trim",
    "Landing Gear",
    "Flaps",
    "Speed Brake",
    "Master Arm",
    "Radar",
    "Antenna",
    "CMDS",
    "Chaff",
    "Flare",
    "Autopilot",
    "Fuel",
    "Engine",
    "ENG",
    "Hook",
    "Wheel Brake",
    "NWS",
    "TACAN",
    "ILS",
    "Radio",
    "COMM 1",
    "COMM 2",
    "IFF",
    "HUD",
    "MFD Left",
    "MFD Right",
    "Canopy",
    "Oxygen",
    "Anti-Skid",
    "Pitot Heat",
    "Lights",
    "Formation Lights",
    "Taxi Light",
    "Display Management",
    "Target Management",
    "Countermeasures Management",
    "Weapon",
    "WPN",
    "Gun",
    "Camera",
    "Seat",
    "Ejection",
    "APU",
    "JFS",
    "Hydraulic",
    "Electrical",
    "Battery",
    "Generator",
    "Inverter",
    "Navigation",
    "INS",
    "GPS",
    "DED",
    "Laser",
    "Targeting Pod",
    "TGP",
    "Zoom",
    "FOV",
    "Cursor",
};
const char* const kControls[] = {
    "Switch", "Button", "Knob",   "Lever",   "Selector",
    "Sw",     "Btn",    "Handle", "Control", "Hat",
    "Rocker", "Cover",  "Guard",  "Trigger", "Paddle",
};
const char* const kPositions[] = {
    "UP",          "DOWN",          "DN",       "LEFT",     "RIGHT",
    "FWD",         "AFT",           "ON",       "OFF",      "ON/OFF",
    "ARM",         "SAFE",          "NORM",     "Depress",  "Release",
    "CW",          "CCW",           "Increase", "Decrease", "OPEN",
    "CLOSE",       "EXTEND",        "RETRACT",  "AUTO",     "MAN",
    "TEST",        "RESET",         "Toggle",   "NOSE UP",  "NOSE DOWN",
    "PULL(CLIMB)", "PUSH(DESCEND)", "1",        "2",        "3",
};
const char* const kAxisNames[] = {
    "Pitch",
    "Roll",
    "Rudder",
    "Throttle",
    "Thrust",
    "Zoom",
    "Collective",
    "Wheel Brake Left",
    "Wheel Brake Right",
    "Antenna Elevation",
    "Cursor X",
    "Cursor Y",
    "Radar Elevation",
    "HUD Brightness",
    "Volume",
};

// `count` commands of one generated aircraft, every tenth an axis, all keyed
// except every 25th.
std::vector<Command> GeneratedCommands(uint64_t seed, size_t count) {
  Lcg rng(seed);
  std::vector<Command> commands;
  commands.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Command command;
    command.categories = {"Generated"};
    if (i % 10 == 0) {
      command.is_axis = true;
      command.name =
          std::string(rng.Pick(kAxisNames)) + " " + std::to_string(i / 10 % 7);
      command.key = "a" + std::to_string(2001 + i) + "cdnil";
    } else {
      command.name = std::string(rng.Pick(kPanels)) + " " + rng.Pick(kControls);
      if (rng.Below(3) == 0)
        command.name += " " + std::string(rng.Pick(kPanels));
      command.name += " - " + std::string(rng.Pick(kPositions));
      command.key = "d" + std::to_string(3001 + i) + "pnilu" +
                    std::to_string(3001 + i) + "cd" +
                    std::to_string(i % 40 + 1) + "vd1vpnilvu0";
    }
    if (i % 25 == 24) command.key.reset();
    command.key_source = command.key ? KeySource::kStock : KeySource::kNone;
    commands.push_back(std::move(command));
  }
  return commands;
}

// A profile of `count` bound entries taken from another generated aircraft.
std::vector<DiffEntry> GeneratedProfile(size_t count) {
  std::vector<DiffEntry> entries;
  for (const Command& command : GeneratedCommands(7, count)) {
    DiffEntry entry;
    entry.key = command.key.value_or("d0");
    entry.name = command.name;
    entry.is_axis = command.is_axis;
    Binding binding{command.is_axis
                        ? "JOY_X"
                        : "JOY_BTN" + std::to_string(entries.size() % 32 + 1),
                    {},
                    std::nullopt,
                    std::nullopt};
    (command.is_axis ? entry.changed : entry.added).push_back(binding);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Links in the shape of a real map: groups of two to five generated names.
LinkedNameMap GeneratedLinks(const std::vector<Command>& a,
                             const std::vector<Command>& b) {
  CommandMap map;
  for (size_t i = 0;
       i + 1 < a.size() && i < b.size() && map.groups.size() < 120; i += 9) {
    map.groups.push_back(
        {GroupIdFromName(a[i].name), {{"A", a[i].name}, {"B", b[i + 1].name}}});
  }
  return BuildLinkedNameMap(map);
}

void BM_ProposeTransfer(benchmark::State& state) {
  std::vector<DiffEntry> profile = GeneratedProfile(400);
  std::vector<Command> seat = GeneratedCommands(11, 1100);
  std::vector<Command> source_commands = GeneratedCommands(7, 400);
  LinkedNameMap linked = GeneratedLinks(source_commands, seat);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ProposeTransfer(profile, seat, linked));
  }
}
BENCHMARK(BM_ProposeTransfer)->Unit(benchmark::kMillisecond);

void BM_SuggestPairs(benchmark::State& state) {
  std::vector<Command> left = GeneratedCommands(11, 1100);
  std::vector<Command> right = GeneratedCommands(13, 1100);
  LinkedNameMap linked = GeneratedLinks(left, right);
  for (auto _ : state) {
    benchmark::DoNotOptimize(SuggestPairs(left, right, linked));
  }
}
BENCHMARK(BM_SuggestPairs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stickwise
