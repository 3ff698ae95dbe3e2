// Reading and writing a large device profile: a generated 2,000-entry
// profile in the simulator's own layout, a quarter of it axes with tuned
// filters. The goal is read + write at least as fast, in bytes per second,
// as `luac5.1 -p` parses the same text (bench/profile_vs_luac.sh compares
// the two as whole commands).
//
// This file also holds the benchmark program's main(), which adds one
// option to Google Benchmark's own:
//   --write-profile-fixture PATH   writes the generated profile and exits,
// so that the shell script times both programs on exactly this text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "data/profile_format.h"

namespace stickwise {
namespace {

constexpr int kEntries = 2000;
constexpr char kDeviceFileName[] =
    "Generated Stick {00000000-0000-0000-0000-000000000000}";

std::vector<DiffEntry> GeneratedEntries(int count) {
  static const char* const kModifiers[] = {"JOY_BTN3", "LAlt", "LCtrl"};
  std::vector<DiffEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    DiffEntry entry;
    std::string n = std::to_string(3001 + i);
    if (i % 4 == 0) {
      entry.is_axis = true;
      entry.key = "a" + n + "cd" + std::to_string(i % 40 + 1);
      entry.name = "Axis control " + n;
      AxisFilter filter;
      if (i % 8 == 0) {
        filter.curvature = NewUserCurve();
        filter.curvature[3] = 0.25;
      } else {
        filter.curvature = {(i % 10) / 10.0};
      }
      filter.deadzone = 0.03;
      filter.invert = i % 3 == 0;
      filter.saturation_y = 0.95;
      Binding binding;
      binding.key = i % 12 == 0 ? "JOY_RZ" : "JOY_SLIDER1";
      binding.filter = filter;
      entry.changed.push_back(binding);
      entry.removed.push_back(Binding{"JOY_Z", {}, std::nullopt, std::nullopt});
    } else {
      entry.key = "d" + n + "pnilu" + std::to_string(3000 + i) + "cd" +
                  std::to_string(i % 40 + 1) + "vd1vpnilvu0";
      entry.name = i % 7 == 0 ? "Weapon \"pickle\" button " + n
                              : "Cockpit switch " + n + " - ON/OFF";
      Binding binding;
      binding.key = "JOY_BTN" + std::to_string(i % 32 + 1);
      if (i % 3 == 0) binding.reformers = {kModifiers[(i / 3) % 3]};
      entry.added.push_back(binding);
      if (i % 5 == 0) {
        entry.removed.push_back(
            Binding{"JOY_BTN_POV1_U", {}, std::nullopt, std::nullopt});
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The text in the simulator's own layout; read back, its filters are raw
// text, as in a real file.
const std::string& GeneratedProfileText() {
  static const std::string text = WriteProfile(GeneratedEntries(kEntries));
  return text;
}

void BM_ProfileReadWrite(benchmark::State& state) {
  const std::string& text = GeneratedProfileText();
  for (auto _ : state) {
    DeviceDiff diff = ReadProfile(text, kDeviceFileName);
    std::string out = WriteProfile(diff.entries, diff.other_blocks);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ProfileReadWrite)->Unit(benchmark::kMillisecond);

void BM_ProfileRead(benchmark::State& state) {
  const std::string& text = GeneratedProfileText();
  for (auto _ : state) {
    DeviceDiff diff = ReadProfile(text, kDeviceFileName);
    benchmark::DoNotOptimize(diff.entries.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ProfileRead)->Unit(benchmark::kMillisecond);

void BM_ProfileWrite(benchmark::State& state) {
  const std::string& text = GeneratedProfileText();
  DeviceDiff diff = ReadProfile(text, kDeviceFileName);
  for (auto _ : state) {
    std::string out = WriteProfile(diff.entries, diff.other_blocks);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ProfileWrite)->Unit(benchmark::kMillisecond);

int WriteFixture(const char* path) {
  std::ofstream file(path, std::ios::binary);
  file << GeneratedProfileText();
  file.close();
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace stickwise

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--write-profile-fixture") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "--write-profile-fixture needs a PATH\n");
        return 2;
      }
      return stickwise::WriteFixture(argv[i + 1]);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
