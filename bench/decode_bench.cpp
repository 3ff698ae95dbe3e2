// Decoding input reports: one report of the simulated X-56 throttle with
// three buttons held and X and Z off centre, as the live input monitor
// decodes every report it reads. Goal: under 0.3 µs per decoded report.
// Parsing the descriptor, done once per opened device, is timed beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "controllers/report_descriptor.h"
#include "controllers/simulated_x56.h"

namespace stickwise {
namespace {

std::vector<uint8_t> ThrottleReport() {
  SimulatedX56 throttle(nullptr);
  bool ok = throttle.Press("x56-throttle", "JOY_BTN1", true).ok() &&
            throttle.Press("x56-throttle", "JOY_BTN12", true).ok() &&
            throttle.Press("x56-throttle", "JOY_BTN33", true).ok() &&
            throttle.Move("x56-throttle", "JOY_X", 0.4).ok() &&
            throttle.Move("x56-throttle", "JOY_Z", -0.7).ok();
  Result<std::vector<uint8_t>> report = throttle.CurrentReport("x56-throttle");
  if (!ok || !report.ok()) std::abort();
  return *report;
}

void BM_DecodeThrottleReport(benchmark::State& state) {
  const std::vector<ReportPlan> plans =
      ParseReportDescriptor(X56ThrottleDescriptor());
  const std::vector<uint8_t> report = ThrottleReport();
  if (DecodeRawReport(plans, report).buttons.size() != 3) std::abort();
  for (auto _ : state) {
    ControlState decoded = DecodeRawReport(plans, report);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeThrottleReport);

void BM_ParseThrottleDescriptor(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<ReportPlan> plans =
        ParseReportDescriptor(X56ThrottleDescriptor());
    benchmark::DoNotOptimize(plans);
  }
}
BENCHMARK(BM_ParseThrottleDescriptor);

}  // namespace
}  // namespace stickwise
