// A simulated Saitek Pro Flight X-56 Rhino stick and throttle, for demos and
// end-to-end tests (`--demo-controller`).
//
// SimulatedX56 is a HidBackend that lists the two simulated devices first
// and then the devices of the real back end behind it, so the live input
// monitor, the decoder and the bridge commands run on them unchanged. Each
// simulated device answers with the report descriptor of the real device
// and sends reports built for that layout: one when it is opened (its
// current state), and one each time a control changes. Its controls are
// pressed and moved through Press and Move, on the bridge demo.press and
// demo.move, which exist only in demo mode. Every axis starts centred and
// every button released.
//
// Thread safety: every method may be called from any thread at once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "controllers/hid_backend.h"

namespace stickwise {

struct SimulatedX56State;

inline constexpr char kSimulatedStickPath[] = "simulated/x56-stick";
inline constexpr char kSimulatedThrottlePath[] = "simulated/x56-throttle";

// The report descriptors of the X-56's joystick interfaces, as the devices
// send them. The stick's 11-byte report: X and Y 16-bit, Rz 12-bit, a hat
// with logical 1 ... 8 (0 when centred), 17 buttons, 7 bits of padding, Rx
// and Ry 8-bit. The throttle's 13-byte report: X and Y 10-bit, 36 buttons,
// then Z, Rx, Rz, Ry, Slider and Dial 8-bit. Neither numbers its reports.
std::span<const uint8_t> X56StickDescriptor();
std::span<const uint8_t> X56ThrottleDescriptor();

class SimulatedX56 final : public HidBackend {
 public:
  // `real` (may be null) lists its devices after the simulated ones and
  // opens every other path. When it cannot initialise or enumerate, the
  // simulated devices are listed alone.
  explicit SimulatedX56(std::unique_ptr<HidBackend> real);
  ~SimulatedX56() override;
  SimulatedX56(const SimulatedX56&) = delete;
  SimulatedX56& operator=(const SimulatedX56&) = delete;

  // Presses (`down`) or releases a button or hat direction of the device
  // with layout id "x56-stick" or "x56-throttle": `control` is a control
  // name the device's descriptor yields, such as JOY_BTN1 or
  // JOY_BTN_POV1_U. Holding two opposite hat directions cancels them out.
  // Failure: an unknown layout or control, or an axis.
  Status Press(std::string_view layout_id, std::string_view control, bool down);

  // Moves an axis (JOY_X, JOY_SLIDER1, ...) to `value` on -1 ... +1.
  // Failure: an unknown layout or axis, or a value outside -1 ... +1.
  Status Move(std::string_view layout_id, std::string_view control,
              double value);

  // The report the device would send now. Failure: an unknown layout.
  Result<std::vector<uint8_t>> CurrentReport(std::string_view layout_id) const;

  Status Init() override;
  Result<std::vector<HidDeviceInfo>> Enumerate() override;
  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override;

 private:
  // The devices, shared with their open handles.
  std::shared_ptr<SimulatedX56State> state_;
  std::unique_ptr<HidBackend> real_;
  // Touched only by Init, Enumerate and Open, which `Hid` calls one at a
  // time.
  bool real_initialised_ = false;
};

}  // namespace stickwise
