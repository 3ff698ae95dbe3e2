// The detect dialog ("Detect your controllers") and the unsupported-device
// dialog: which controller does the user want to bind, and what to do when
// it has no diagram.
//
// The rows come from the native HID list (every joystick and game pad,
// supported or not), one per device, with `source` "hid". A row is `active`
// while the device's input changed less than 700 ms ago: a button or hat
// direction changed, or an axis moved by more than 0.08. To see that, the
// dialog reads the devices itself while it is shown: the ones the live input
// monitor holds open are watched through the monitor, every other listed
// device is opened by the dialog, and those are closed again when the dialog
// closes (unless the monitor has taken one over meanwhile).
//
// While shown, the dialog refreshes itself every 120 ms on the clock's
// timers (Refresh may also be called at any time). Rows seen once stay
// listed until the dialog closes; a refresh that changes no row's name or
// activity leaves the list as it was. Every change of State, whoever made
// it, is reported to the dialog's change listener.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "controllers/report_descriptor.h"
#include "views/detected_device.h"

namespace stickwise {

class Hid;
class InputMonitor;

inline constexpr int64_t kDetectActiveWindowMs = 700;
inline constexpr int64_t kDetectRefreshIntervalMs = 120;
inline constexpr double kDetectAxisThreshold = 0.08;

// The rows with duplicate keys removed: the first of each key stays, in
// order.
std::vector<DetectedDevice> UniqueDevices(std::vector<DetectedDevice> rows);

// The refresh rule: the fresh rows in front of the shown ones, made unique.
// Answers nullopt when that gives as many rows as are shown, each with the
// same name and activity (the list shown is then left as it is).
std::optional<std::vector<DetectedDevice>> MergeFreshRows(
    const std::vector<DetectedDevice>& shown,
    std::vector<DetectedDevice> fresh);

// Remembers, per device, the last input sample and when it last changed.
// Pure logic; the caller supplies the decoded state and the time.
class ActivityTracker {
 public:
  // Takes a new sample of the device known by `key` and answers whether it
  // is active. The first sample, or one with a different set of axes,
  // only becomes the reference: inactive.
  bool Sample(const std::string& key, const ControlState& state,
              int64_t now_ms);

 private:
  struct Entry {
    ControlState last;
    std::optional<int64_t> changed_ms;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

// The dialog's view model. Thread safety: every method may be called from
// any thread; calls run one at a time. `on_change` is called after a change,
// with no lock of the dialog held, on the thread that made it (the clock's
// timer thread for the dialog's own refreshes).
class DetectDialog {
 public:
  // `hid`, `monitor` and `clock` must outlive the dialog.
  DetectDialog(Hid& hid, const InputMonitor& monitor, Clock& clock,
               std::function<void()> on_change = {});
  // Stops refreshing and closes the devices it opened.
  ~DetectDialog();
  DetectDialog(const DetectDialog&) = delete;
  DetectDialog& operator=(const DetectDialog&) = delete;

  // Shows the dialog afresh (no rows), refreshes once and then every
  // 120 ms until it closes. Answers State.
  Json Open();

  // Lists the devices, samples their input and applies the refresh rule.
  // Nothing happens while the dialog is closed. Answers State.
  Json Refresh();

  // Hides the dialog, forgets its rows and closes the devices it opened.
  // Answers State.
  Json Close();

  // The row at `index`, and the dialog closes; nullopt (and nothing
  // changes) when there is no such row.
  std::optional<DetectedDevice> Choose(size_t index);

  // What the page shows, and as JSON.
  DetectState Snapshot() const;
  Json State() const { return ToJson(Snapshot()); }

 private:
  struct Watched {
    std::vector<ReportPlan> plans;  // empty: nothing to decode
    ControlState state;
  };

  DetectState SnapshotLocked() const;
  Json StateLocked() const { return ToJson(SnapshotLocked()); }
  void RefreshLocked();
  void CloseLocked();
  void CloseOwnDevicesLocked();
  // Tells the listener when `after` differs from `before`.
  void Report(const Json& before, const Json& after) const;
  // The device's current input, opening it first when needed; nullopt when
  // it cannot be watched.
  std::optional<ControlState> SampleDevice(const std::string& path);

  Hid& hid_;
  const InputMonitor& monitor_;
  Clock& clock_;
  const std::function<void()> on_change_;

  // Held across Open, Close and Choose (before mutex_), so that whether the
  // refresher runs follows whether the dialog is open.
  std::mutex showing_mutex_;
  mutable std::mutex mutex_;
  bool open_ = false;
  std::vector<DetectedDevice> rows_;
  std::map<std::string, Watched, std::less<>> own_;  // path: opened by us
  ActivityTracker activity_;  // by path, for the life of the dialog object

  // Refreshes while the dialog is shown; declared last, so that it stops
  // before the rest goes.
  PeriodicTask refresher_;
};

}  // namespace stickwise
