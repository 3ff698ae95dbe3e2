// The live side of the controllers for the views: the input monitor, the
// diagram's live highlight, and the detect, unsupported-device and axis
// identification dialogs over one `Hid` and one clock.
#pragma once

#include <memory>

#include "controllers/input_monitor.h"
#include "views/axis_identification.h"
#include "views/detect_dialog.h"

namespace stickwise {

class Hid;
class SettingsStore;

class LiveControllers {
 public:
  // `hid`, `clock` and `store` must outlive this object.
  LiveControllers(Hid& hid, const MonitorClock& clock, SettingsStore& store,
                  InputMonitor::Options options = {});

  InputMonitor& monitor() { return monitor_; }
  LiveHighlight& highlight() { return highlight_; }
  DetectDialog& detect() { return detect_; }
  AxisIdentifyDialog& identify() { return identify_; }

 private:
  InputMonitor monitor_;
  LiveHighlight highlight_;
  DetectDialog detect_;
  AxisIdentifyDialog identify_;
};

}  // namespace stickwise
