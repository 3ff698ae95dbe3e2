// The live input monitor over the simulated X-56 stick and throttle, as
// --demo-controller runs it.
//
// BM_MonitorTick*: one poll tick over both devices, with nothing pending
// (the usual case) and with a fresh report waiting on each device.
//
// BM_MonitorThreadCpu*: the poll thread's CPU use, as process CPU time over
// ten seconds of wall time while the benchmark thread sleeps, reported as
// the counter cpu_percent (percent of one core). Goal: under 0.5 %. In the
// "Moving" variant the benchmark thread moves an axis of each device every
// 40 ms, and its own CPU time counts too, so the figure is an upper bound.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "base/clock.h"
#include "controllers/hid.h"
#include "controllers/input_monitor.h"
#include "controllers/simulated_x56.h"

namespace stickwise {
namespace {

struct Rig {
  explicit Rig(bool poll_thread) {
    auto simulated = std::make_unique<SimulatedX56>(nullptr);
    x56 = simulated.get();
    hid = std::make_unique<Hid>(std::move(simulated));
    monitor = std::make_unique<InputMonitor>(
        *hid, clock, InputMonitor::Options{.poll_thread = poll_thread});
    monitor->RunOpeningPass();
    if (monitor->Devices().size() != 2) std::abort();
  }
  SimulatedX56* x56;  // owned by hid
  SystemClock clock;
  std::unique_ptr<Hid> hid;
  std::unique_ptr<InputMonitor> monitor;
};

void Wiggle(SimulatedX56& x56, int i) {
  const double value = (i % 2 == 0) ? 0.25 : -0.25;
  if (!x56.Move("x56-stick", "JOY_X", value).ok() ||
      !x56.Move("x56-throttle", "JOY_Z", value).ok()) {
    std::abort();
  }
}

void BM_MonitorTickIdle(benchmark::State& state) {
  Rig rig(/*poll_thread=*/false);
  rig.monitor->Tick();  // the reports sent on opening
  for (auto _ : state) rig.monitor->Tick();
}
BENCHMARK(BM_MonitorTickIdle);

void BM_MonitorTickWithReports(benchmark::State& state) {
  Rig rig(/*poll_thread=*/false);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Wiggle(*rig.x56, i++);
    state.ResumeTiming();
    rig.monitor->Tick();
  }
  if (!rig.monitor->CurrentState("x56-throttle")->Axis("JOY_Z")) std::abort();
}
BENCHMARK(BM_MonitorTickWithReports);

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void MeasureThreadCpu(benchmark::State& state, bool moving) {
  for (auto _ : state) {
    Rig rig(/*poll_thread=*/true);
    const double cpu_before = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(10);
    int i = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (moving) Wiggle(*rig.x56, i++);
      std::this_thread::sleep_for(std::chrono::milliseconds(moving ? 40 : 500));
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    const double cpu = ProcessCpuSeconds() - cpu_before;
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
  }
}

void BM_MonitorThreadCpuIdle(benchmark::State& state) {
  MeasureThreadCpu(state, /*moving=*/false);
}
BENCHMARK(BM_MonitorThreadCpuIdle)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_MonitorThreadCpuMoving(benchmark::State& state) {
  MeasureThreadCpu(state, /*moving=*/true);
}
BENCHMARK(BM_MonitorThreadCpuMoving)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace stickwise
