/*
 * Guides the user through a layout's axis controls and keeps which device axis answers to which
 * control. A timer calls Poll, which turns the monitor's current state into a sample and feeds it
 * to the walk; Accept, Skip and Retry steer that same walk, and Save or StartOver write its
 * outcome to the settings store once it is done. The dialog's changes to the walk pass through
 * Apply, which holds mutex_ and compares the state before and after, so the listener hears of real
 * changes.
 */
#include "views/axis_identification.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "base/json_parse.h"
#include "base/settings_store.h"
#include "controllers/input_monitor.h"

namespace stickwise {
namespace {

// The value with two decimals, as the page's own number formatting
// (toFixed) would show it: the exact binary value is rounded, an exact half
// away from zero, and only a value below zero carries a minus sign (so -0
// shows as 0.00, -0.001 as -0.00). printf rounds the exact value too, but an
// exact half to even; the only doubles lying exactly halfway between two
// hundredths are the odd multiples of 1/8, so those are rounded here.
std::string TwoDecimals(double value) {
  if (!std::isfinite(value)) return std::to_string(value);
  const bool negative = value < 0;
  const double magnitude = std::abs(value);
  const double hundredths = magnitude * 100;
  char text[64];
  // Takes the exact halves, where printf would round to even: 0.125 * 8 is 1, an odd number, and
  // 12.5 hundredths become 12 + 1 = 13, shown as 0.13. The upper bound keeps the cast to long long
  // in range.
  if (std::fmod(magnitude * 8, 2) == 1 && hundredths < 1e15) {
    const auto n = static_cast<long long>(hundredths) + 1;
    std::snprintf(text, sizeof text, "%lld.%02lld", n / 100, n % 100);
  } else {
    std::snprintf(text, sizeof text, "%.2f", magnitude);
  }
  // The sign comes from the value before rounding, so -0.001 keeps its minus although its digits
  // are all zero.
  return (negative ? "-" : "") + std::string(text);
}

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Json LoadAxisMap(SettingsStore& store) {
  std::optional<std::string> text = store.Get(kAxisMapKey);
  if (!text) return Json::object();
  Result<Json> map = ParseJson(*text);
  // Valid JSON of another kind, such as a list, also reads as empty, because callers index the
  // result by layout id.
  if (!map || !map->is_object()) return Json::object();
  return std::move(map).value();
}

bool SaveAxisMapEntry(SettingsStore& store, std::string_view layout_id,
                      const Json& entry) {
  // All layouts share one stored value, so the whole map is read, changed in one place and written
  // back; the entries of other layouts survive.
  Json map = LoadAxisMap(store);
  map[std::string(layout_id)] = entry;
  return store.Set(kAxisMapKey, map.dump());
}

bool RemoveAxisMapEntry(SettingsStore& store, std::string_view layout_id) {
  Json map = LoadAxisMap(store);
  // Erasing an absent id changes nothing, but the map is still written back.
  map.erase(std::string(layout_id));
  return store.Set(kAxisMapKey, map.dump());
}

AxisSample SampleFromState(std::span<const ReportPlan> plans,
                           const ControlState& state) {
  AxisSample sample;
  // With no report read yet the buttons stay empty too, and the walk takes such a sample as no
  // controller seen.
  if (state.axes.empty()) return sample;
  std::set<std::string, std::less<>> axes_seen;
  std::set<std::string, std::less<>> buttons_seen;
  for (const ReportPlan& plan : plans) {
    for (const ReportField& field : plan.fields) {
      // The insert both tests and records the name, so a field repeated in a later report adds no
      // second entry and the indexes after it do not shift.
      if (field.kind == FieldKind::kAxis &&
          axes_seen.insert(field.name).second) {
        sample.axes.push_back(state.Axis(field.name).value_or(0.0));
      } else if (field.kind == FieldKind::kButton &&
                 buttons_seen.insert(field.name).second) {
        sample.buttons.push_back(state.IsOn(field.name));
      }
    }
  }
  return sample;
}

AxisWalk::AxisWalk(std::string layout_id, std::vector<DeviceControl> controls)
    : layout_id_(std::move(layout_id)), controls_(std::move(controls)) {}

// Scans the results of this run by axis index, since the map is keyed by control id.
bool AxisWalk::Taken(size_t index) const {
  for (const auto& [control, axis] : result_) {
    if (axis == index) return true;
  }
  return false;
}

void AxisWalk::Sample(const std::optional<AxisSample>& sample) {
  if (done()) return;
  // A sample without axes leaves the reference and the caught axis alone, so a device that drops
  // out briefly resumes the step where it was.
  if (!sample || sample->axes.empty()) {
    shown_.reset();
    if (sample) shown_ = AxisSample{{}, sample->buttons};
    return;
  }
  shown_ = sample;
  const std::vector<double>& axes = sample->axes;
  // Departures are compared index by index, so a reference of another length is useless and the
  // current sample replaces it. That sample can catch nothing itself.
  if (!reference_ || reference_->size() != axes.size()) {
    reference_ = axes;
    return;
  }
  // The first catch holds until Accept, Skip, Retry or StartOver, even if another axis then moves
  // further.
  if (caught_) return;
  std::optional<size_t> best;
  // The bar starts at 0.35 and rises with each better axis. From a reference of 0, 0, 0 a sample
  // of 0.5, -0.6, 0 lifts it to 0.5 at axis 0, then to 0.6 at axis 1, which is caught.
  double best_departure = kIdentifyCatchThreshold;
  for (size_t i = 0; i < axes.size(); ++i) {
    if (Taken(i)) continue;
    const double departure = std::abs(axes[i] - (*reference_)[i]);
    if (DepartsBy(axes[i], (*reference_)[i], best_departure)) {
      best = i;
      best_departure = departure;
    }
  }
  caught_ = best;
}

void AxisWalk::NextStep() {
  ++step_;
  caught_.reset();
  // The next sample becomes the new reference, so a control still held from the step before does
  // not count as moving.
  reference_.reset();
}

void AxisWalk::Accept() {
  if (!CanAccept()) return;
  result_[controls_[step_].id] = *caught_;
  NextStep();
}

void AxisWalk::Skip() {
  if (!done()) NextStep();
}

// An axis still away from the kept reference is caught again by the next sample.
void AxisWalk::Retry() { caught_.reset(); }

void AxisWalk::StartOver() {
  step_ = 0;
  result_.clear();
  caught_.reset();
  reference_.reset();
}

Json AxisWalk::Result() const {
  Json result = Json::object();
  // Goes through the controls rather than result_, which is sorted by id, to give table order.
  // Skipped controls get no key.
  for (const DeviceControl& control : controls_) {
    if (auto found = result_.find(control.id); found != result_.end()) {
      result[control.id] = found->second;
    }
  }
  return result;
}

IdentifyState AxisWalk::State() const {
  const size_t total = controls_.size();
  IdentifyState state;
  state.open = true;
  state.layout_id = layout_id_;
  // step_ counts from 0 and is shown from 1; past the last control it would exceed the total, so
  // the total stands in.
  state.step = done() ? total : step_ + 1;
  state.total = total;
  state.done = done();
  if (done()) {
    // An empty emplace fills the outer optional and leaves the inner one empty: the field is sent
    // as null instead of being left out.
    state.control.emplace();
    state.prompt.emplace();
    state.progress.emplace();
  } else {
    const DeviceControl& control = controls_[step_];
    state.control = IdentifyControl{control.id, control.label};
    state.prompt = "Move " + control.label + " — all the way, then back.";
    state.progress = std::to_string(step_ + 1) + " of " +
                     std::to_string(total) +
                     " · anything you skip keeps its guessed position";
  }
  // A sample with buttons but no axes still counts as no controller seen, though its buttons are
  // listed below.
  const bool seen = shown_ && !shown_->axes.empty();
  if (done()) {
    state.note.emplace();
  } else if (!seen) {
    state.note =
        "No controller seen yet. Press a button on it first — a controller "
        "stays hidden until it has been used once.";
  } else if (!caught_) {
    state.note = "Waiting…";
  } else {
    state.note = "Caught axis " + std::to_string(*caught_) +
                 ". If that was the wrong control, move the right one "
                 "instead.";
  }
  // Both lists are present from here on, and stay empty when there is no sample to show.
  std::vector<IdentifyAxis>& axes = state.axes.emplace();
  std::vector<IdentifyButton>& buttons = state.buttons.emplace();
  if (shown_) {
    for (size_t i = 0; i < shown_->axes.size(); ++i) {
      axes.push_back({i, shown_->axes[i],
                      std::to_string(i) + ": " + TwoDecimals(shown_->axes[i]),
                      caught_ == i, Taken(i)});
    }
    for (size_t i = 0; i < shown_->buttons.size(); ++i) {
      buttons.push_back({i + 1, shown_->buttons[i]});
    }
  }
  state.visible.emplace();
  if (seen) {
    state.visible = Counted(shown_->axes.size(), "axis", "axes") + " and " +
                    Counted(shown_->buttons.size(), "button", "buttons") +
                    " are visible on this device. A control that moves "
                    "neither is one it cannot report.";
  }
  state.can_accept = CanAccept();
  state.can_retry = CanAccept();
  state.summary.emplace();
  if (done()) {
    state.summary = "Done — " + std::to_string(result_.size()) + " of " +
                    std::to_string(total) +
                    " identified. The live dot on the tuning graph now "
                    "follows the real thing.";
  }
  return state;
}

AxisIdentifyDialog::AxisIdentifyDialog(InputMonitor& monitor,
                                       SettingsStore& store, Clock& clock,
                                       std::function<void()> on_change)
    : monitor_(monitor),
      store_(store),
      on_change_(std::move(on_change)),
      sampler_(clock, kIdentifySampleIntervalMs, [this] { Poll(); }) {}

AxisIdentifyDialog::~AxisIdentifyDialog() { sampler_.Stop(); }

Result<Json> AxisIdentifyDialog::Open(std::string_view layout_id) {
  // Looked up before anything is touched, so an unknown id leaves a dialog that is already open as
  // it was.
  const DeviceLayout* layout = LayoutById(layout_id);
  if (layout == nullptr) {
    return Error("unknown layout " + std::string(layout_id));
  }
  monitor_.RunOpeningPass();
  std::vector<DeviceControl> axes;
  for (const DeviceControl& control : layout->controls) {
    if (control.is_axis()) axes.push_back(control);
  }
  // Held until the sampler has started; otherwise a Close on another thread could slip in between
  // and leave it running without a walk.
  std::lock_guard showing(showing_mutex_);
  Json state = Apply([&](std::optional<AxisWalk>& walk) {
    walk.emplace(layout->id, std::move(axes));
  });
  sampler_.Start();
  return state;
}

template <class F>
Json AxisIdentifyDialog::Apply(F&& change) {
  Json before, after;
  {
    std::lock_guard lock(mutex_);
    before = StateLocked();
    change(walk_);
    after = StateLocked();
  }
  // mutex_ is released by now, so the listener can call State() without deadlocking.
  if (on_change_ && after != before) on_change_();
  return after;
}

Json AxisIdentifyDialog::Poll() {
  std::optional<AxisSample> sample;
  std::string layout_id;
  {
    std::lock_guard lock(mutex_);
    if (!walk_) return StateLocked();
    layout_id = walk_->layout_id();
  }
  // The monitor is asked outside mutex_, so readers of the state do not wait for it. If either
  // answer is missing, the sample stays nullopt and the walk shows no controller.
  std::optional<std::vector<ReportPlan>> plans = monitor_.PlansOf(layout_id);
  std::optional<ControlState> state = monitor_.CurrentState(layout_id);
  if (plans && state) sample = SampleFromState(*plans, *state);
  return Apply([&](std::optional<AxisWalk>& walk) {
    // The dialog may have closed or moved to another layout while the lock was free; the sample
    // would then belong to the wrong device, so it is dropped.
    if (walk && walk->layout_id() == layout_id) walk->Sample(sample);
  });
}

Json AxisIdentifyDialog::Accept() {
  return Apply([](std::optional<AxisWalk>& walk) {
    if (walk) walk->Accept();
  });
}

Json AxisIdentifyDialog::Skip() {
  return Apply([](std::optional<AxisWalk>& walk) {
    if (walk) walk->Skip();
  });
}

Json AxisIdentifyDialog::Retry() {
  return Apply([](std::optional<AxisWalk>& walk) {
    if (walk) walk->Retry();
  });
}

Json AxisIdentifyDialog::Save() {
  std::lock_guard showing(showing_mutex_);
  Json state = Apply([&](std::optional<AxisWalk>& walk) {
    if (walk && walk->done()) {
      (void)SaveAxisMapEntry(store_, walk->layout_id(), walk->Result());
      walk.reset();
    }
  });
  // A walk with steps left was not saved, so the dialog is still open and sampling goes on.
  if (state["open"] == false) sampler_.Stop();
  return state;
}

Json AxisIdentifyDialog::StartOver() {
  // The dialog stays open here, so the sampler keeps running and showing_mutex_ is not needed.
  return Apply([&](std::optional<AxisWalk>& walk) {
    if (walk && walk->done()) {
      (void)RemoveAxisMapEntry(store_, walk->layout_id());
      walk->StartOver();
    }
  });
}

Json AxisIdentifyDialog::Close() {
  std::lock_guard showing(showing_mutex_);
  // The walk goes first: a Poll already under way then finds none and changes nothing.
  Json state = Apply([](std::optional<AxisWalk>& walk) { walk.reset(); });
  sampler_.Stop();
  return state;
}

IdentifyState AxisIdentifyDialog::Snapshot() const {
  std::lock_guard lock(mutex_);
  return walk_ ? walk_->State() : IdentifyState{};
}

// The caller must hold mutex_. State() cannot be used in its place, because it would lock the same
// non-recursive mutex again.
Json AxisIdentifyDialog::StateLocked() const {
  return ToJson(walk_ ? walk_->State() : IdentifyState{});
}

}  // namespace stickwise
