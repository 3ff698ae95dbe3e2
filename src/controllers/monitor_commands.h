// The live side of the controllers on the bridge: the input monitor, the
// diagram's live highlight, and the detect, unsupported-device and axis
// identification dialogs.
//
// Commands (arguments camelCase; each dialog intent answers the dialog's new
// state):
//   monitor.open {}                       an opening pass; answers the open
//                                         set {devices: [{path, layoutId,
//                                         hasReport}], polling}
//   monitor.devices {}                    the open set, as above
//   monitor.state {layoutId}              {layoutId, state: {buttons, axes}
//                                         | null, movingAxes: [...]}
//   monitor.axis_value {layoutId, control}
//                                         {layoutId, control, value | null}
//   monitor.watch {layoutId}              an opening pass, then the live
//                                         highlight starts afresh; answers
//                                         as monitor.highlight
//   monitor.highlight {layoutId}          one sample of the live highlight:
//                                         {layoutId, controls: [...], key}
//                                         (key: the names joined by ",")
//   detect.open {} / detect.refresh {} / detect.close {} / detect.state {}
//                                         the detect dialog's state
//   detect.choose {index}                 {device, layoutId, unsupported |
//                                         null, detect}; fails when there is
//                                         no such row
//   identify.open {layoutId}              fails on an unknown layout
//   identify.poll {} / identify.accept {} / identify.skip {} /
//   identify.retry {} / identify.save {} / identify.start_over {} /
//   identify.close {} / identify.state {}
//
// Thread safety: the commands may run on any bridge thread at once.
#pragma once

#include <memory>

#include "controllers/axis_identification.h"
#include "controllers/detect_dialog.h"
#include "controllers/input_monitor.h"

namespace stickwise {

class CommandTable;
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

// `live` must outlive the table.
void RegisterMonitorCommands(CommandTable& table, LiveControllers& live);

}  // namespace stickwise
