// The axis identification dialog ("Identify your axes"): walks the axis
// controls of a layout one at a time, asks the user to move each, and
// catches which of the device's axes moved. The result, control id to axis
// index, is kept in the settings store as the AxisMap.
//
// A device's axes are its decoded axis fields in descriptor order (each
// name once, at its first field); an axis's index is its position in that
// list. Its buttons are its button fields in descriptor order (hat
// directions are not buttons here).
//
// Each sample (every 60 ms while the dialog is open) looks at the device's
// current axes: the first sample of a step becomes the reference; after it,
// the axis not yet taken by an earlier control of this run that departs
// furthest from the reference, by more than 0.35, is caught (on a tie the
// lower index). "That one" records the caught axis for the step's control,
// "Skip" goes on without recording, "Retry" lets go of the caught axis and
// keeps the reference. After the last step, "Save" stores the run as the
// layout's AxisMap entry (replacing it whole) and "Start over" deletes that
// entry and begins again.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "base/shape.h"
#include "controllers/device_catalogue.h"
#include "controllers/report_descriptor.h"
#include "data/settings_records.h"

namespace stickwise {

class InputMonitor;
class SettingsStore;

inline constexpr double kIdentifyCatchThreshold = 0.35;
inline constexpr int64_t kIdentifySampleIntervalMs = 60;

// The whole AxisMap: layout id to {control id: axis index}. A missing,
// unreadable or malformed value reads as an empty object.
Json LoadAxisMap(SettingsStore& store);

// Replaces the layout's entry whole with `entry`. Answers whether the store
// took the write (callers ignore a failure).
bool SaveAxisMapEntry(SettingsStore& store, std::string_view layout_id,
                      const Json& entry);

// Deletes the layout's entry.
bool RemoveAxisMapEntry(SettingsStore& store, std::string_view layout_id);

// What one sample shows of the device.
struct AxisSample {
  std::vector<double> axes;
  std::vector<bool> buttons;  // pressed, in button order
};

// The device's sample from its parsed descriptor and current state: axes
// with no value in the state read 0. Empty axes when the state has none
// yet (no report read).
AxisSample SampleFromState(std::span<const ReportPlan> plans,
                           const ControlState& state);

// ---- The dialog's state, as the page shows it

// The control the step asks for.
struct IdentifyControl {
  std::string id;
  std::string label;

  static auto Fields() {
    return std::tuple(Member("id", &IdentifyControl::id),
                      Member("label", &IdentifyControl::label));
  }
};

// One of the device's axes as the last sample showed it.
struct IdentifyAxis {
  size_t index = 0;
  double value = 0;
  std::string text;     // "2: -0.35"
  bool caught = false;  // the axis this step caught
  bool taken = false;   // caught for an earlier control of this run

  static auto Fields() {
    return std::tuple(Member("index", &IdentifyAxis::index),
                      Member("value", &IdentifyAxis::value),
                      Member("text", &IdentifyAxis::text),
                      Member("caught", &IdentifyAxis::caught),
                      Member("taken", &IdentifyAxis::taken));
  }
};

// One of the device's buttons, numbered from 1.
struct IdentifyButton {
  size_t number = 0;
  bool pressed = false;

  static auto Fields() {
    return std::tuple(Member("number", &IdentifyButton::number),
                      Member("pressed", &IdentifyButton::pressed));
  }
};

// Only `open` while the dialog is closed; every other field is there while
// it is open. Texts not shown at the moment are null.
struct IdentifyState {
  bool open = false;
  std::optional<std::string> layout_id;
  std::optional<size_t> step;  // from 1; the total once done
  std::optional<size_t> total;
  std::optional<bool> done;
  std::optional<std::optional<IdentifyControl>> control;
  std::optional<std::optional<std::string>> prompt;
  std::optional<std::optional<std::string>> progress;
  std::optional<std::optional<std::string>> note;
  std::optional<std::vector<IdentifyAxis>> axes;
  std::optional<std::vector<IdentifyButton>> buttons;
  std::optional<std::optional<std::string>> visible;
  std::optional<bool> can_accept;
  std::optional<bool> can_retry;
  std::optional<std::optional<std::string>> summary;

  static constexpr const char* kShapeName = "IdentifyState";
  static auto Fields() {
    using I = IdentifyState;
    return std::tuple(
        Member("open", &I::open), OmittedWhenEmpty("layoutId", &I::layout_id),
        OmittedWhenEmpty("step", &I::step),
        OmittedWhenEmpty("total", &I::total),
        OmittedWhenEmpty("done", &I::done),
        OmittedWhenEmpty("control", &I::control),
        OmittedWhenEmpty("prompt", &I::prompt),
        OmittedWhenEmpty("progress", &I::progress),
        OmittedWhenEmpty("note", &I::note), OmittedWhenEmpty("axes", &I::axes),
        OmittedWhenEmpty("buttons", &I::buttons),
        OmittedWhenEmpty("visible", &I::visible),
        OmittedWhenEmpty("canAccept", &I::can_accept),
        OmittedWhenEmpty("canRetry", &I::can_retry),
        OmittedWhenEmpty("summary", &I::summary));
  }
};

// The walk itself, without I/O.
class AxisWalk {
 public:
  // `controls`: the layout's axis controls in table order.
  AxisWalk(std::string layout_id, std::vector<DeviceControl> controls);

  // One 60 ms sample; nullopt when the device is not seen at all.
  void Sample(const std::optional<AxisSample>& sample);

  bool CanAccept() const { return !done() && caught_.has_value(); }
  // "That one": records the caught axis and goes to the next step. Does
  // nothing without a caught axis.
  void Accept();
  void Skip();
  // Lets go of the caught axis, keeping the reference sample.
  void Retry();
  // Back to the first control with an empty result.
  void StartOver();

  bool done() const { return step_ >= controls_.size(); }
  const std::string& layout_id() const { return layout_id_; }
  // Control id to axis index, in table order of the controls.
  Json Result() const;

  // The open dialog's state at this point of the walk.
  IdentifyState State() const;

 private:
  void NextStep();
  bool Taken(size_t index) const;

  std::string layout_id_;
  std::vector<DeviceControl> controls_;
  size_t step_ = 0;
  std::map<std::string, size_t> result_;  // control id to axis index
  std::optional<size_t> caught_;
  std::optional<std::vector<double>> reference_;
  std::optional<AxisSample> shown_;  // nullopt: no controller seen
};

// The dialog's view model over the live input monitor and the settings
// store. While open, it samples the device every 60 ms on the clock's
// timers (Poll may also be called at any time). Thread safety: every method
// may be called from any thread; calls run one at a time. `on_change` is
// called after each change of State, with no lock of the dialog held, on
// the thread that made it (the clock's timer thread for the samples).
class AxisIdentifyDialog {
 public:
  // `monitor`, `store` and `clock` must outlive the dialog.
  AxisIdentifyDialog(InputMonitor& monitor, SettingsStore& store, Clock& clock,
                     std::function<void()> on_change = {});
  // Stops sampling.
  ~AxisIdentifyDialog();
  AxisIdentifyDialog(const AxisIdentifyDialog&) = delete;
  AxisIdentifyDialog& operator=(const AxisIdentifyDialog&) = delete;

  // Opens the dialog for the layout (running an opening pass of the monitor
  // so its device is read) and starts sampling. Failure: "unknown layout
  // <id>".
  Result<Json> Open(std::string_view layout_id);
  // One sample of the layout's device. Answers State.
  Json Poll();
  Json Accept();
  Json Skip();
  Json Retry();
  // Stores the result and closes the dialog (only once every step is done).
  Json Save();
  // Deletes the layout's entry and restarts the walk (only once every step
  // is done).
  Json StartOver();
  // Closes without saving.
  Json Close();

  // What the page shows ({open: false} when closed), and as JSON.
  IdentifyState Snapshot() const;
  Json State() const { return ToJson(Snapshot()); }

 private:
  // Runs `change` on the walk under the lock, tells the listener when the
  // state changed, and stops sampling once the dialog has closed. Answers
  // State.
  template <class F>
  Json Apply(F&& change);
  Json StateLocked() const;

  InputMonitor& monitor_;
  SettingsStore& store_;
  const std::function<void()> on_change_;
  // Held across the changes that open or close the dialog (before mutex_),
  // so that whether the sampler runs follows whether the dialog is open.
  std::mutex showing_mutex_;
  mutable std::mutex mutex_;
  std::optional<AxisWalk> walk_;

  // Samples while the dialog is open; declared last, so that it stops
  // before the rest goes.
  PeriodicTask sampler_;
};

}  // namespace stickwise
