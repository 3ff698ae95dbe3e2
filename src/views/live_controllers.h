// The live side of the controllers for the views: the input monitor, the
// diagram's live highlight, and the detect, unsupported-device and axis
// identification dialogs over one `Hid` and one clock.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <tuple>

#include "base/clock.h"
#include "base/json.h"
#include "base/shape.h"
#include "controllers/input_monitor.h"
#include "views/axis_identification.h"
#include "views/detect_dialog.h"

namespace stickwise {

class Hid;
class SettingsStore;

// The `dialogs` slice: each dialog's state, or null where the program has
// no live controllers.
struct DialogsState {
  std::optional<DetectState> detect;
  std::optional<IdentifyState> identify;
  static constexpr const char* kShapeName = "Dialogs";
  static auto Fields() {
    return std::tuple(Member("detect", &DialogsState::detect),
                      Member("identify", &DialogsState::identify));
  }
};

class LiveControllers {
 public:
  // `hid`, `clock` and `store` must outlive this object.
  LiveControllers(Hid& hid, Clock& clock, SettingsStore& store,
                  InputMonitor::Options options = {});

  InputMonitor& monitor() { return monitor_; }
  LiveHighlight& highlight() { return highlight_; }
  DetectDialog& detect() { return detect_; }
  AxisIdentifyDialog& identify() { return identify_; }

  // The state of each dialog.
  DialogsState Dialogs() const;

  // `listener` is called after each change of a dialog's state, on the
  // thread that made it (a bridge thread, or the clock's timer thread for
  // the dialogs' own refreshes), one call at a time. Replaces the previous
  // listener; an empty one removes it. On return no call of the previous
  // listener is under way. REQUIRES: not called from within the listener.
  void SetChangeListener(std::function<void()> listener);

 private:
  void Changed();

  // Declared before the dialogs, which may report a change until they have
  // stopped.
  std::mutex listener_mutex_;
  std::function<void()> listener_;  // guarded by listener_mutex_

  InputMonitor monitor_;
  LiveHighlight highlight_;
  DetectDialog detect_;
  AxisIdentifyDialog identify_;
};

}  // namespace stickwise
