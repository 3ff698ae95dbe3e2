// The live side of the controllers on the bridge: the input monitor, the
// diagram's live highlight, and the detect, unsupported-device and axis
// identification dialogs.
//
// Commands (arguments camelCase; each dialog intent answers the dialog's new
// state):
//   monitor.open {}                       an opening pass; answers the open
//                                         set {devices: [{path, layoutId,
//                                         hasReport}], polling}
//   monitor.watch {layoutId}              an opening pass, then the live
//                                         highlight starts afresh; answers
//                                         as monitor.highlight
//   monitor.highlight {layoutId}          one sample of the live highlight:
//                                         {layoutId, controls: [...], key}
//                                         (key: the names joined by ",")
//   detect.open {} / detect.close {}     the detect dialog's state
//   detect.choose {index}                 {device, layoutId, unsupported |
//                                         null, detect}; fails when there is
//                                         no such row
//   identify.open {layoutId}              fails on an unknown layout
//   identify.accept {} / identify.skip {} / identify.retry {} /
//   identify.save {} / identify.start_over {} / identify.close {}
// While open, the dialogs refresh on their own (detect every 120 ms,
// identify every 60 ms); app.state shows them under "dialogs", and app.wait
// wakes for their changes, so the page needs no polling of its own.
//
// Thread safety: the commands may run on any bridge thread at once.
#pragma once

#include <memory>

#include "bridge/dispatch.h"
#include "controllers/hid.h"

namespace stickwise {

class App;
class LiveControllers;
class SimulatedX56;

// `live` must outlive the table.
void RegisterMonitorCommands(CommandTable& table, LiveControllers& live);

// demo.press {layoutId, control, down} and demo.move {layoutId, control,
// value}; both answer null. `simulated` must outlive the table.
void RegisterDemoCommands(CommandTable& table, SimulatedX56& simulated);

// The controller side of one run: `Hid` over the real back end, or, with
// `demo_controller`, over the real back end with the simulated X-56 stick and
// throttle plugged in front of it (see SimulatedX56).
class ControllerAccess {
 public:
  explicit ControllerAccess(bool demo_controller);
  ~ControllerAccess();
  ControllerAccess(const ControllerAccess&) = delete;
  ControllerAccess& operator=(const ControllerAccess&) = delete;

  Hid& hid() { return *hid_; }
  // The simulated devices; null unless demo_controller.
  SimulatedX56* simulated() { return simulated_; }

  // The five hid_* commands, and in demo mode demo.press and demo.move.
  // This object must outlive the table.
  void RegisterCommands(CommandTable& table);

  // The same, and the live input monitor with its dialogs (monitor.*,
  // detect.*, identify.*), on `app`'s clock, keeping the axis map in `app`'s
  // settings; the dialogs become part of `app`'s state. The monitor is
  // created on the first call. This object must outlive the table and
  // `app`.
  void RegisterCommands(CommandTable& table, App& app);

 private:
  SimulatedX56* simulated_ = nullptr;  // owned by hid_'s back end
  std::unique_ptr<Hid> hid_;
  // Declared after hid_: the monitor stops polling before the devices go.
  std::unique_ptr<LiveControllers> live_;
};

}  // namespace stickwise
