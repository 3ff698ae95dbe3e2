// Sorting a seat's command names in the root locale's order, as the loader
// and the catalogue do: through LocaleLess, which borrows a collator from a
// shared pool for each comparison, against one collator held for the whole
// sort (the least a comparison can cost). The gap is the pool's price.
#include <benchmark/benchmark.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/locale_order.h"

namespace stickwise {
namespace {

// About as many names as a large seat has commands, in the shapes they
// take: words, hyphens, apostrophes, digits and a few accents.
std::vector<std::string> CommandNames() {
  static const char* const kWords[] = {
      "Master Arm", "Landing Gear", "Flaps",       "Air-to-Air", "Pilot's",
      "HUD",        "Radar",        "ECM",         "Wheel",      "Canopy",
      "Fuel Dump",  "Té Light",     "TACAN",       "ILS",        "Autopilot",
      "Anti-Skid",  "Hook",         "Speed Brake", "Trim",       "Cage"};
  static const char* const kEnds[] = {" - ON", " - OFF",  " Up",
                                      " Down", " Toggle", " (hold)"};
  std::vector<std::string> names;
  for (int i = 0; i < 1100; ++i) {
    names.push_back(std::string(kWords[(i * 7) % 20]) + " " +
                    std::to_string(i % 13) + kEnds[i % 6]);
  }
  return names;
}

void BM_SortThroughLocaleLess(benchmark::State& state) {
  const std::vector<std::string> names = CommandNames();
  for (auto _ : state) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) {
                return LocaleLess(a, b);
              });
    benchmark::DoNotOptimize(sorted.data());
  }
}
BENCHMARK(BM_SortThroughLocaleLess)->Unit(benchmark::kMicrosecond);

void BM_SortWithOneCollator(benchmark::State& state) {
  const std::vector<std::string> names = CommandNames();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(
      icu::Collator::createInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    state.SkipWithError("no root collator");
    return;
  }
  for (auto _ : state) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [&](const std::string& a, const std::string& b) {
                UErrorCode error = U_ZERO_ERROR;
                return collator->compareUTF8(a, b, error) == UCOL_LESS;
              });
    benchmark::DoNotOptimize(sorted.data());
  }
}
BENCHMARK(BM_SortWithOneCollator)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stickwise
