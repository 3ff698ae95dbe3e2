// Loading one seat's command list in process: the F-16C of the real
// installation copy kept beside the project (files read from disk each
// time, as the window does), and a generated module of the same size held
// in memory, so that the parsers and the derivation are measured without
// the disk. The real benchmark is left out when the copy is not there.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/command_loader.h"
#include "data/derivation.h"

namespace stickwise {
namespace {

std::filesystem::path RealInstall() {
  return std::filesystem::path(STICKWISE_SOURCE_DIR) / ".." / "shared" /
         "realdata" / "Variosss__DCS-Datamine";
}

// The real F-16C, from a catalogue built once.
void BM_LoadSeatRealF16(benchmark::State& state) {
  auto files = ScanInstallation(RealInstall().string(), nullptr);
  if (!files.ok()) {
    state.SkipWithError(files.error().c_str());
    return;
  }
  Catalogue catalogue = BuildCatalogue(*files);
  const ModuleEntry* module = catalogue.Find("F-16C");
  if (module == nullptr) {
    state.SkipWithError("no F-16C in the real installation copy");
    return;
  }
  auto numbers = CollectSharedCommandNumbers(catalogue.modules);
  SharedCommandNumbers shared =
      numbers.ok() ? *numbers : SharedCommandNumbers{};
  size_t commands = 0;
  for (auto _ : state) {
    auto loaded = LoadSeat(*module, "F-16C", catalogue.shared, shared);
    if (!loaded.ok()) {
      state.SkipWithError(loaded.error().c_str());
      return;
    }
    commands = loaded->commands.size();
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["commands"] = static_cast<double>(commands);
}

// A module shaped like the F-16C: 1,100 command lines over 20 cockpit
// devices whose command numbers are counted, seven stock profiles of 40
// entries each, and a shared command file.
struct Generated {
  ModuleEntry module;
  std::map<std::string, SourceFile> shared;
};

Generated Generate() {
  constexpr int kDevices = 20;
  constexpr int kPerDevice = 55;
  std::string defs =
      "Keys = {\n\tPlaneGear = 68,\n\tPlaneFire = 84,\n}\n"
      "start_command = 3000\nlocal count = 0\n"
      "local function counter()\n\tcount = count + 1\n\treturn count\nend\n";
  std::string devices = "local count = 0\ndevices = {}\n";
  std::string lines =
      "local res = external_profile(\"Config/Input/Aircrafts/"
      "common_joystick_binding.lua\")\njoin(res.keyCommands,{\n";
  for (int d = 0; d < kDevices; ++d) {
    std::string table = "dev" + std::to_string(d) + "_commands";
    defs += "count = start_command\n" + table + " =\n{\n";
    devices += "devices[\"DEV" + std::to_string(d) + "\"]\t\t= counter()\n";
    for (int c = 0; c < kPerDevice; ++c) {
      std::string symbol = "Switch_" + std::to_string(c);
      defs += "\t" + symbol + "\t\t\t= counter();\n";
      lines += "{\tdown = " + table + "." + symbol + ",\tup = " + table + "." +
               symbol + ",\tcockpit_device_id = devices.DEV" +
               std::to_string(d) +
               ",\tvalue_down = 1.0,\tvalue_up = 0.0,\tname = _('Panel " +
               std::to_string(d) + " Switch " + std::to_string(c) +
               " - ON'),\tcategory = {_('Panel " + std::to_string(d) +
               "'), _('HOTAS')}},\n";
    }
    defs += "}\n";
  }
  lines += "})\n";

  Generated g;
  g.module.id = "Generated";
  g.module.command_defs =
      SourceFile::InMemory("G/Cockpit/Scripts/command_defs.lua", defs);
  g.module.devices =
      SourceFile::InMemory("G/Cockpit/Scripts/devices.lua", devices);
  SeatEntry seat;
  seat.seat = "Generated";
  seat.default_lua =
      SourceFile::InMemory("G/Input/Generated/joystick/default.lua", lines);
  for (int p = 0; p < 7; ++p) {
    std::string profile = "local diff = {\n\t[\"keyDiffs\"] = {\n";
    for (int e = 0; e < 40; ++e) {
      int d = (p * 3 + e) % kDevices;
      int c = (e * 7) % kPerDevice;
      int number = 3001 + c;
      profile += "\t\t[\"d" + std::to_string(number) + "pnilu" +
                 std::to_string(number) + "cd" + std::to_string(d + 1) +
                 "vd1vpnilvu0\"] = {\n\t\t\t[\"added\"] = {\n\t\t\t\t[1] = "
                 "{\n\t\t\t\t\t[\"key\"] = \"JOY_BTN" +
                 std::to_string(e + 1) +
                 "\",\n\t\t\t\t},\n\t\t\t},\n"
                 "\t\t\t[\"name\"] = \"Panel " +
                 std::to_string(d) + " Switch " + std::to_string(c) +
                 " - ON\",\n\t\t},\n";
    }
    profile += "\t},\n}\nreturn diff";
    seat.stock_profiles.push_back(SourceFile::InMemory(
        "G/Input/Generated/joystick/Device " + std::to_string(p) + ".diff.lua",
        profile));
  }
  g.module.seats["Generated"] = std::move(seat);
  std::string common;
  for (int i = 0; i < 120; ++i) {
    common += "{\tdown = iCommandGeneral" + std::to_string(i) +
              ",\tname = _('General command " + std::to_string(i) +
              "'),\tcategory = _('General')},\n";
  }
  g.shared.emplace(
      "common_joystick_binding.lua",
      SourceFile::InMemory(
          "G/Config/Input/Aircrafts/common_joystick_binding.lua", common));
  return g;
}

void BM_LoadSeatGenerated(benchmark::State& state) {
  Generated g = Generate();
  size_t derived = 0;
  for (auto _ : state) {
    auto loaded = LoadSeat(g.module, "Generated", g.shared);
    if (!loaded.ok()) {
      state.SkipWithError(loaded.error().c_str());
      return;
    }
    derived = loaded->derivation.derived.by_name.size();
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["derived"] = static_cast<double>(derived);
}

BENCHMARK(BM_LoadSeatGenerated)->Unit(benchmark::kMillisecond);

// Registered only when the real copy is there, so a machine without it
// runs the rest cleanly.
const bool kRealRegistered = [] {
  std::error_code ec;
  if (std::filesystem::is_directory(RealInstall(), ec)) {
    benchmark::RegisterBenchmark("BM_LoadSeatRealF16", BM_LoadSeatRealF16)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace stickwise
