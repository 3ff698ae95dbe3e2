/*
 * Finds the attached controllers and tells which of them the user is moving. A refresh lists the
 * HID devices, gets each one's input from the monitor or through a handle of the dialog's own, has
 * the activity tracker compare it with the previous sample, and merges the rows into the list
 * shown. Open, Refresh, Close and Choose take the state before and after under mutex_, and report
 * after releasing it. Methods ending in Locked need mutex_ held by the caller.
 */
#include "views/detect_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "base/constants.h"
#include "controllers/device_catalogue.h"
#include "controllers/hid.h"
#include "controllers/input_monitor.h"

namespace stickwise {
std::vector<DetectedDevice> UniqueDevices(std::vector<DetectedDevice> rows) {
  std::set<std::string, std::less<>> seen;
  std::vector<DetectedDevice> unique;
  for (DetectedDevice& row : rows) {
    // The key is built before the row is moved from; insert answers false in `second` for a key
    // already seen.
    if (seen.insert(DetectedDeviceKey(row)).second) {
      unique.push_back(std::move(row));
    }
  }
  return unique;
}

std::optional<std::vector<DetectedDevice>> MergeFreshRows(
    const std::vector<DetectedDevice>& shown,
    std::vector<DetectedDevice> fresh) {
  fresh.insert(fresh.end(), shown.begin(), shown.end());
  std::vector<DetectedDevice> merged = UniqueDevices(std::move(fresh));
  // The sizes are compared first because std::equal reads as many elements of `shown` as `merged`
  // has.
  if (merged.size() == shown.size() &&
      std::equal(merged.begin(), merged.end(), shown.begin(),
                 [](const DetectedDevice& a, const DetectedDevice& b) {
                   return a.name == b.name && a.active == b.active;
                 })) {
    return std::nullopt;
  }
  return merged;
}

bool ActivityTracker::Sample(const std::string& key, const ControlState& state,
                             int64_t now_ms) {
  auto found = entries_.find(key);
  auto same_axes = [](const ControlState& a, const ControlState& b) {
    return a.axes.size() == b.axes.size() &&
           std::equal(
               a.axes.begin(), a.axes.end(), b.axes.begin(),
               [](const auto& x, const auto& y) { return x.first == y.first; });
  };
  // Past this check both samples name the same axes in the same order, so the loop below can pair
  // them by index.
  if (found == entries_.end() || !same_axes(found->second.last, state)) {
    entries_.insert_or_assign(key, Entry{state, std::nullopt});
    return false;
  }
  Entry& entry = found->second;
  // Sorted copies, so that the same buttons held in another order are no change.
  std::vector<std::string> before = entry.last.buttons;
  std::vector<std::string> after = state.buttons;
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  bool changed = before != after;
  for (size_t i = 0; i < state.axes.size() && !changed; ++i) {
    changed = DepartsBy(state.axes[i].second, entry.last.axes[i].second,
                        kDetectAxisThreshold);
  }
  if (changed) entry.changed_ms = now_ms;
  // The reference moves on with every sample, so the threshold applies between neighbouring
  // samples: from 0.08 to 0.17 counts as 0.09.
  entry.last = state;
  // Without a recorded change the device is inactive. The window's end is excluded: 699 ms after a
  // change is active, 700 ms is not.
  return entry.changed_ms && now_ms - *entry.changed_ms < kDetectActiveWindowMs;
}

DetectDialog::DetectDialog(Hid& hid, const InputMonitor& monitor, Clock& clock,
                           std::function<void()> on_change)
    : hid_(hid),
      monitor_(monitor),
      clock_(clock),
      on_change_(std::move(on_change)),
      refresher_(clock, kDetectRefreshIntervalMs, [this] { Refresh(); }) {}

DetectDialog::~DetectDialog() {
  // Stopped before mutex_ is taken, since a refresh under way needs that mutex to finish.
  refresher_.Stop();
  std::lock_guard lock(mutex_);
  CloseOwnDevicesLocked();
}

void DetectDialog::Report(const Json& before, const Json& after) const {
  if (on_change_ && after != before) on_change_();
}

Json DetectDialog::Open() {
  std::lock_guard showing(showing_mutex_);
  Json before, after;
  {
    std::lock_guard lock(mutex_);
    before = StateLocked();
    open_ = true;
    rows_.clear();
    RefreshLocked();
    after = StateLocked();
  }
  refresher_.Start();
  Report(before, after);
  return after;
}

std::optional<ControlState> DetectDialog::SampleDevice(
    const std::string& path) {
  if (std::optional<ControlState> owned = monitor_.StateOfPath(path)) {
    // The monitor reads it; reading it here too would steal its reports.
    own_.erase(path);
    return owned;
  }
  auto watched = own_.find(path);
  if (watched == own_.end()) {
    // A failed open stores nothing, so the next refresh tries again.
    if (!hid_.Open(path)) return std::nullopt;
    Watched fresh;
    // Without a descriptor the plans stay empty and so does the state: the device is listed but
    // never becomes active.
    if (Result<std::vector<uint8_t>> descriptor = hid_.Descriptor(path)) {
      fresh.plans = ParseReportDescriptor(*descriptor);
    }
    watched = own_.emplace(path, std::move(fresh)).first;
  }
  Result<std::optional<std::vector<uint8_t>>> read = hid_.Read(path);
  // Forgetting the device after a failed read makes the next refresh open it anew.
  if (!read) {
    (void)hid_.Close(path);
    own_.erase(watched);
    return std::nullopt;
  }
  // When no report is waiting, the last decoded state is answered again, which the tracker sees as
  // unchanged.
  if (read->has_value() && HasDecodableFields(watched->second.plans)) {
    watched->second.state = DecodeRawReport(watched->second.plans, **read);
  }
  return watched->second.state;
}

Json DetectDialog::Refresh() {
  Json before, after;
  {
    std::lock_guard lock(mutex_);
    before = StateLocked();
    RefreshLocked();
    after = StateLocked();
  }
  Report(before, after);
  return after;
}

void DetectDialog::RefreshLocked() {
  if (!open_) return;
  Result<std::vector<HidDeviceInfo>> listed = hid_.List();
  // A failed listing leaves the rows and the activity history untouched.
  if (!listed) return;
  const int64_t now = clock_.MonotonicMs();
  std::vector<DetectedDevice> fresh;
  std::map<std::string, size_t> row_of_key;
  for (const HidDeviceInfo& info : *listed) {
    DetectedDevice row = DetectedFromHid(info);
    std::optional<ControlState> state = SampleDevice(info.path);
    // Sampled by path, not by row key: two collections of one device have separate input, and
    // sharing a history would show changes nobody made.
    row.active = state && activity_.Sample(info.path, *state, now);
    // One device may list several collections; it is active when any is.
    auto [at, added] = row_of_key.emplace(DetectedDeviceKey(row), fresh.size());
    if (added) {
      fresh.push_back(std::move(row));
    } else if (row.active) {
      fresh[at->second].active = true;
    }
  }
  if (auto merged = MergeFreshRows(rows_, std::move(fresh))) {
    rows_ = std::move(*merged);
  }
}

void DetectDialog::CloseOwnDevicesLocked() {
  for (const auto& [path, watched] : own_) {
    if (!monitor_.StateOfPath(path)) (void)hid_.Close(path);
  }
  own_.clear();
}

void DetectDialog::CloseLocked() {
  open_ = false;
  rows_.clear();
  CloseOwnDevicesLocked();
}

Json DetectDialog::Close() {
  std::lock_guard showing(showing_mutex_);
  Json before, after;
  {
    std::lock_guard lock(mutex_);
    before = StateLocked();
    // Once open_ is false, a refresh that still gets mutex_ before the refresher stops does
    // nothing.
    CloseLocked();
    after = StateLocked();
  }
  refresher_.Stop();
  Report(before, after);
  return after;
}

std::optional<DetectedDevice> DetectDialog::Choose(size_t index) {
  std::lock_guard showing(showing_mutex_);
  Json before, after;
  DetectedDevice chosen;
  {
    std::lock_guard lock(mutex_);
    if (!open_ || index >= rows_.size()) return std::nullopt;
    before = StateLocked();
    // Copied out before CloseLocked clears the rows.
    chosen = rows_[index];
    CloseLocked();
    after = StateLocked();
  }
  refresher_.Stop();
  Report(before, after);
  return chosen;
}

DetectState DetectDialog::Snapshot() const {
  std::lock_guard lock(mutex_);
  return SnapshotLocked();
}

// Separate from Snapshot because std::mutex is not recursive: callers that already hold mutex_
// must not lock it again.
DetectState DetectDialog::SnapshotLocked() const {
  DetectState state;
  state.open = open_;
  for (const DetectedDevice& row : rows_) state.rows.push_back(RowOf(row));
  return state;
}

}  // namespace stickwise
