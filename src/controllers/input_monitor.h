// The live input monitor: keeps the supported controllers open, reads each
// one every 40 ms on its own thread, and answers what the user is doing with
// them, by DeviceLayout id: the decoded state, the axes that are moving, and
// where one axis stands.
//
// Opening pass (RunOpeningPass): lists the joysticks and game pads, and for
// each listed device whose product name denotes a supported layout that no
// open controller has yet, opens it, parses its report descriptor and keeps
// it when the descriptor gives something to decode (otherwise closes it
// again). So at most one controller per layout is open: the first listed.
// Passes are serialised: a call while one runs returns at once. The first
// pass that leaves a controller open starts the poll thread, which then runs
// for the life of the monitor. Nothing else opens controllers: one plugged in
// later is found by the next pass.
//
// Poll tick (Tick): reads every open controller once. A failed read drops
// the controller (and closes it); the next opening pass finds it again. A
// read with nothing pending keeps the previous state. Otherwise the report is
// decoded and replaces the state whole. Each axis keeps a reference value
// ("rest"): the first reading only sets it; a reading that departs from it by
// more than 0.02 becomes the new reference and marks the axis as moved now.
// An axis counts as moving for 350 ms after its last movement.
//
// Every failure of the controller layer is silent.
//
// Time comes from a Clock, and the poll thread waits for its next tick on
// it, so tests drive both with a FakeClock; with `Options::poll_thread`
// false no thread is started and tests call Tick.
//
// Thread safety: every public method may be called from any thread while the
// poll thread runs. Reads happen outside the monitor's own lock, so queries
// never wait on a device.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/shape.h"
#include "controllers/report_descriptor.h"

namespace stickwise {

class Hid;

inline constexpr int64_t kMonitorPollIntervalMs = 40;
inline constexpr double kMonitorChangeThreshold = 0.02;
inline constexpr int64_t kMonitorMovementWindowMs = 350;

// Whether `value` lies further than `threshold` from `reference`. Values
// exactly at the threshold do not count, also when the decoder's rounding
// puts them a hair beyond it (0.51 * 2 - 1 is 0.020000000000000018).
inline bool DepartsBy(double value, double reference, double threshold) {
  double departure = value - reference;
  if (departure < 0) departure = -departure;
  return departure > threshold + 1e-9;
}

// What one open controller looks like from outside.
struct MonitoredDeviceInfo {
  std::string path;
  std::string layout_id;
  bool has_report = false;  // a report has been decoded since opening

  static auto Fields() {
    using M = MonitoredDeviceInfo;
    return std::tuple(Member("path", &M::path),
                      Member("layoutId", &M::layout_id),
                      Member("hasReport", &M::has_report));
  }
};

class InputMonitor {
 public:
  struct Options {
    // Start the 40 ms poll thread when a pass leaves a controller open.
    bool poll_thread = true;
  };

  // `hid` and `clock` must outlive the monitor.
  InputMonitor(Hid& hid, Clock& clock, Options options);
  InputMonitor(Hid& hid, Clock& clock) : InputMonitor(hid, clock, Options{}) {}
  // Stops the poll thread. Controllers stay open in `hid`.
  ~InputMonitor();
  InputMonitor(const InputMonitor&) = delete;
  InputMonitor& operator=(const InputMonitor&) = delete;

  // One opening pass, as described above. Answers false when another pass
  // was under way (this call then did nothing).
  bool RunOpeningPass();

  // One poll of every open controller, on a snapshot of the open set.
  void Tick();

  // The state of the first open controller of the layout; nullopt when none
  // is open (an open controller without a report yet has an empty state).
  std::optional<ControlState> CurrentState(std::string_view layout_id) const;

  // The axes of the layout's open controllers that moved less than 350 ms
  // ago, each once, sorted by name.
  std::vector<std::string> MovingAxes(std::string_view layout_id) const;

  // The axis's value in the layout's current state; nullopt when no
  // controller of the layout is open or its state has no such axis.
  std::optional<double> AxisValue(std::string_view layout_id,
                                  std::string_view axis) const;

  // The state of the open controller at `path`; nullopt when the monitor
  // does not hold that path open.
  std::optional<ControlState> StateOfPath(std::string_view path) const;

  // The parsed descriptor of the layout's first open controller; nullopt
  // when none is open.
  std::optional<std::vector<ReportPlan>> PlansOf(
      std::string_view layout_id) const;

  // The open set, in opening order.
  std::vector<MonitoredDeviceInfo> Devices() const;

  bool polling() const;

 private:
  struct Monitored;

  void StartPollThreadLocked();  // REQUIRES: mutex_ held
  void PollLoop();
  const Monitored* FirstOfLayoutLocked(std::string_view layout_id) const;

  Hid& hid_;
  Clock& clock_;
  const Options options_;

  std::atomic<bool> pass_under_way_{false};

  mutable std::mutex mutex_;
  // Guarded by mutex_. In opening order; an entry is replaced, never
  // changed, when it leaves and comes back.
  std::vector<std::shared_ptr<Monitored>> open_;
  bool stopping_ = false;
  std::condition_variable stop_;
  std::thread poll_thread_;
};

// The live highlight of the diagram view: the controls of a layout that the
// user is touching now (pressed buttons, active hat directions and moving
// axes), less a baseline of controls that were already on when watching
// began, so a latched switch does not light until it has been released once.
//
// Thread safety: may be used from several threads at once.
class LiveHighlight {
 public:
  // Starts watching `layout_id` afresh: no baseline yet.
  void Watch(std::string layout_id);

  // One sample of the monitor; watching a different layout restarts the
  // watch first. Answers the highlight set sorted by name; while the layout
  // has no open controller, the set answered last (empty on a fresh watch).
  std::vector<std::string> Sample(const InputMonitor& monitor,
                                  const std::string& layout_id);

 private:
  std::mutex mutex_;
  std::string layout_id_;
  std::optional<std::vector<std::string>> baseline_;
  std::vector<std::string> last_;
};

}  // namespace stickwise
