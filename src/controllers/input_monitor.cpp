/*
 * Opens supported controllers, decodes their reports and answers queries from the result, and from
 * those answers works out which control names to light. RunOpeningPass fills open_, Tick reads a
 * snapshot of it and updates the entries, and the queries copy what they need out. That shared
 * state is under mutex_, which is released around calls into hid_. LiveHighlight holds a mutex of
 * its own while it queries the monitor; the monitor does not call back, so the two locks are taken
 * in one order.
 */
#include "controllers/input_monitor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controllers/device_catalogue.h"
#include "controllers/hid.h"

namespace stickwise {

// Held by shared_ptr, so an entry that leaves open_ during a tick lives until the tick's snapshot
// is gone.
struct InputMonitor::Monitored {
  std::string path;
  std::string layout_id;
  std::vector<ReportPlan> plans;  // never changed after opening
  // Guarded by the monitor's mutex_.
  ControlState state;
  bool has_report = false;
  std::map<std::string, double, std::less<>> rest;
  // Monotonic time of each axis's last movement; an axis that has not moved yet has no entry.
  std::map<std::string, int64_t, std::less<>> moved;
};

InputMonitor::InputMonitor(Hid& hid, Clock& clock, Options options)
    : hid_(hid), clock_(clock), options_(options) {}

// The flag is set under the mutex so the waiting thread cannot miss it, and the join comes after
// the lock is released because PollLoop needs the mutex to finish.
InputMonitor::~InputMonitor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (poll_thread_.joinable()) poll_thread_.join();
}

bool InputMonitor::RunOpeningPass() {
  if (pass_under_way_.exchange(true)) return false;
  // Clears the flag on every way out. It is declared after the refusal above, so a refused call
  // leaves the running pass's flag alone.
  struct EndPass {
    std::atomic<bool>& flag;
    ~EndPass() { flag = false; }
  } end_pass{pass_under_way_};

  Result<std::vector<HidDeviceInfo>> listed = hid_.List();
  if (!listed) return true;
  for (const HidDeviceInfo& device : *listed) {
    std::optional<std::string> layout_id =
        LayoutIdForProductName(device.product);
    if (!layout_id) continue;
    {
      std::lock_guard lock(mutex_);
      // Looked up afresh for each device, so the second of two equal sticks sees the first. Passes
      // alone add entries, so the answer still holds once the lock is released.
      if (FirstOfLayoutLocked(*layout_id) != nullptr) continue;
    }
    if (!hid_.Open(device.path)) continue;
    Result<std::vector<uint8_t>> descriptor = hid_.Descriptor(device.path);
    std::vector<ReportPlan> plans;
    if (descriptor) plans = ParseReportDescriptor(*descriptor);
    if (!descriptor || !HasDecodableFields(plans)) {
      // A device that cannot be described is of no use; leave no handle.
      (void)hid_.Close(device.path);
      continue;
    }
    auto monitored = std::make_shared<Monitored>();
    monitored->path = device.path;
    monitored->layout_id = *layout_id;
    monitored->plans = std::move(plans);
    std::lock_guard lock(mutex_);
    // The layout is free here, so an entry with this path belongs to another layout; it makes way
    // and a path stays unique.
    std::erase_if(open_, [&](const auto& m) { return m->path == device.path; });
    open_.push_back(std::move(monitored));
  }
  std::lock_guard lock(mutex_);
  if (!open_.empty()) StartPollThreadLocked();
  return true;
}

void InputMonitor::StartPollThreadLocked() {
  if (!options_.poll_thread || poll_thread_.joinable() || stopping_) return;
  poll_thread_ = std::thread([this] { PollLoop(); });
}

void InputMonitor::PollLoop() {
  int64_t next = clock_.MonotonicMs();
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Counted from the end of the last tick: one due at 40 that ends at 45 puts the next at 85.
    next += kMonitorPollIntervalMs;
    if (clock_.WaitUntil(lock, stop_, next, [this] { return stopping_; })) {
      break;
    }
    lock.unlock();
    Tick();
    lock.lock();
    // After a stall (a slow read, a suspended machine) carry on from now
    // instead of firing the missed ticks back to back.
    next = std::max(next, clock_.MonotonicMs());
  }
}

void InputMonitor::Tick() {
  std::vector<std::shared_ptr<Monitored>> snapshot;
  {
    std::lock_guard lock(mutex_);
    snapshot = open_;
  }
  for (const std::shared_ptr<Monitored>& device : snapshot) {
    Result<std::optional<std::vector<uint8_t>>> read = hid_.Read(device->path);
    if (!read) {
      // Closed before it leaves the set, so that an opening pass cannot
      // reopen the path in between and lose the new handle here.
      (void)hid_.Close(device->path);
      std::lock_guard lock(mutex_);
      std::erase(open_, device);
      continue;
    }
    if (!read->has_value()) continue;
    ControlState state = DecodeRawReport(device->plans, **read);
    const int64_t now = clock_.MonotonicMs();
    std::lock_guard lock(mutex_);
    for (const auto& [axis, value] : state.axes) {
      auto rest = device->rest.find(axis);
      if (rest == device->rest.end()) {
        device->rest.emplace(axis, value);
      } else if (DepartsBy(value, rest->second, kMonitorChangeThreshold)) {
        // The reference stays put until a departure, so slow drift adds up: from 0.00, readings of
        // 0.01 and 0.02 change nothing and 0.03 marks the axis.
        rest->second = value;
        device->moved.insert_or_assign(axis, now);
      }
    }
    device->state = std::move(state);
    device->has_report = true;
  }
}

// The pointer is good only while the caller holds mutex_.
const InputMonitor::Monitored* InputMonitor::FirstOfLayoutLocked(
    std::string_view layout_id) const {
  for (const auto& device : open_) {
    if (device->layout_id == layout_id) return device.get();
  }
  return nullptr;
}

std::optional<ControlState> InputMonitor::CurrentState(
    std::string_view layout_id) const {
  std::lock_guard lock(mutex_);
  const Monitored* device = FirstOfLayoutLocked(layout_id);
  if (device == nullptr) return std::nullopt;
  return device->state;
}

std::vector<std::string> InputMonitor::MovingAxes(
    std::string_view layout_id) const {
  // Taken before the lock, so a tick may stamp a later time meanwhile; the negative age still
  // counts as moving.
  const int64_t now = clock_.MonotonicMs();
  std::vector<std::string> moving;
  std::lock_guard lock(mutex_);
  for (const auto& device : open_) {
    if (device->layout_id != layout_id) continue;
    for (const auto& [axis, when] : device->moved) {
      if (now - when < kMonitorMovementWindowMs) moving.push_back(axis);
    }
  }
  std::sort(moving.begin(), moving.end());
  moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
  return moving;
}

std::optional<double> InputMonitor::AxisValue(std::string_view layout_id,
                                              std::string_view axis) const {
  std::lock_guard lock(mutex_);
  const Monitored* device = FirstOfLayoutLocked(layout_id);
  if (device == nullptr) return std::nullopt;
  return device->state.Axis(axis);
}

std::optional<ControlState> InputMonitor::StateOfPath(
    std::string_view path) const {
  std::lock_guard lock(mutex_);
  for (const auto& device : open_) {
    if (device->path == path) return device->state;
  }
  return std::nullopt;
}

std::optional<std::vector<ReportPlan>> InputMonitor::PlansOf(
    std::string_view layout_id) const {
  std::lock_guard lock(mutex_);
  const Monitored* device = FirstOfLayoutLocked(layout_id);
  if (device == nullptr) return std::nullopt;
  return device->plans;
}

std::vector<MonitoredDeviceInfo> InputMonitor::Devices() const {
  std::lock_guard lock(mutex_);
  std::vector<MonitoredDeviceInfo> devices;
  for (const auto& device : open_) {
    devices.push_back({device->path, device->layout_id, device->has_report});
  }
  return devices;
}

bool InputMonitor::polling() const {
  std::lock_guard lock(mutex_);
  return poll_thread_.joinable();
}

void LiveHighlight::Watch(std::string layout_id) {
  std::lock_guard lock(mutex_);
  layout_id_ = std::move(layout_id);
  baseline_.reset();
  last_.clear();
}

std::vector<std::string> LiveHighlight::Sample(const InputMonitor& monitor,
                                               const std::string& layout_id) {
  std::lock_guard lock(mutex_);
  if (layout_id != layout_id_) {
    layout_id_ = layout_id;
    baseline_.reset();
    last_.clear();
  }
  std::optional<ControlState> state = monitor.CurrentState(layout_id);
  // Returns before the baseline is set, so a missing controller does not count as nothing being
  // on.
  if (!state) return last_;
  std::vector<std::string> active = state->buttons;
  // A second lock of the monitor: a tick in between can pair these axes with the buttons of the
  // report before.
  std::vector<std::string> moving = monitor.MovingAxes(layout_id);
  active.insert(active.end(), moving.begin(), moving.end());
  std::sort(active.begin(), active.end());
  active.erase(std::unique(active.begin(), active.end()), active.end());
  if (!baseline_) baseline_ = active;
  // A control that is off leaves the baseline for good, so it lights when next on. This must come
  // before active is filtered: afterwards no baseline name would be found there and the baseline
  // would empty at once.
  std::erase_if(*baseline_, [&](const std::string& name) {
    return !std::binary_search(active.begin(), active.end(), name);
  });
  std::erase_if(active, [&](const std::string& name) {
    return std::find(baseline_->begin(), baseline_->end(), name) !=
           baseline_->end();
  });
  last_ = std::move(active);
  return last_;
}

}  // namespace stickwise
