// The controllers the program knows by heart: for each one a DeviceLayout
// with every control's simulator name, label, group and kind, and a
// DeviceDiagram with the pictures of the device and the position of every
// control's dot on them. Two devices are supported, the Saitek Pro Flight
// X-56 Rhino stick and throttle.
//
// Also here: the rules that tell which layout a device or profile name
// denotes, and whether a name is a stick or a throttle.
//
// Everything is static data compiled into the program. The catalogue, its
// layouts and diagrams live for the whole run; pointers into them stay valid
// and may be shared between threads (nothing here is ever changed).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "base/shape.h"

namespace stickwise {

// How a control behaves for binding. Only axes differ: axis commands go on
// axis controls only, every other command on the other three kinds alike.
enum class ControlKind {
  kButton,  // a push button
  kHat,     // one direction of a hat (a HID hat switch or plain buttons)
  kToggle,  // one position of a switch or rocker
  kAxis,
};

template <>
struct EnumShape<ControlKind> {
  static constexpr const char* kName = "ControlKind";
  static constexpr auto Names() {
    return std::array{"button", "hat", "toggle", "axis"};
  }
};

// "button", "hat", "toggle", "axis".
std::string_view ControlKindName(ControlKind kind);

struct DeviceControl {
  std::string id;     // the simulator's control name (JOY_BTN1, JOY_RZ)
  std::string label;  // text shown for the control
  // The physical control this entry belongs to; the four directions of a
  // hat, or the press and the two axes of a thumb stick, share one group.
  std::string group;
  ControlKind kind = ControlKind::kButton;

  bool is_axis() const { return kind == ControlKind::kAxis; }
  bool operator==(const DeviceControl&) const = default;

  static constexpr const char* kShapeName = "DeviceControl";
  static auto Fields() {
    using C = DeviceControl;
    return std::tuple(Member("id", &C::id), Member("label", &C::label),
                      Member("group", &C::group), Member("kind", &C::kind));
  }
};

struct DeviceLayout {
  std::string id;    // "x56-stick", "x56-throttle": the key used everywhere
  std::string name;  // display name; also names the device in file names
  // Text that a profile's device name contains when the profile belongs to
  // this device (case-sensitive).
  std::string guid_hint;
  // In the order the diagram and the print sheet number them.
  std::vector<DeviceControl> controls;

  // The control with this id, or nullptr.
  const DeviceControl* Find(std::string_view control_id) const;
  bool operator==(const DeviceLayout&) const = default;

  static constexpr const char* kShapeName = "DeviceLayout";
  static auto Fields() {
    using L = DeviceLayout;
    return std::tuple(Member("id", &L::id), Member("name", &L::name),
                      Member("guidHint", &L::guid_hint),
                      Member("controls", &L::controls));
  }
};

// The label of a control of `layout`, or the control id itself when the
// layout has no such control (controls from a profile for another device).
std::string ControlLabel(const DeviceLayout& layout,
                         std::string_view control_id);

// Where a control's dot sits on a picture, in percent of the picture's width
// and height from its top-left corner; the dot is centred on this point.
struct Hotspot {
  double x = 0;
  double y = 0;

  bool operator==(const Hotspot&) const = default;

  static auto Fields() {
    return std::tuple(Member("x", &Hotspot::x), Member("y", &Hotspot::y));
  }
};

struct DiagramView {
  std::string label;      // the picture's name, also its caption
  std::string image_url;  // the packaged asset, "/devices/<label>.png"
  std::map<std::string, Hotspot, std::less<>> hotspots;  // by control id

  bool operator==(const DiagramView&) const = default;

  static constexpr const char* kShapeName = "DiagramView";
  static auto Fields() {
    using V = DiagramView;
    return std::tuple(Member("label", &V::label),
                      Member("imageUrl", &V::image_url),
                      Member("hotspots", &V::hotspots));
  }
};

struct DeviceDiagram {
  std::string device_id;  // a DeviceLayout id
  // In display order. Each control of the layout has its dot on exactly one
  // view.
  std::vector<DiagramView> views;

  bool operator==(const DeviceDiagram&) const = default;

  static constexpr const char* kShapeName = "DeviceDiagram";
  static auto Fields() {
    using D = DeviceDiagram;
    return std::tuple(Member("deviceId", &D::device_id),
                      Member("views", &D::views));
  }
};

// The supported layouts in offer order: stick, throttle.
const std::vector<DeviceLayout>& DeviceCatalogue();

// The layout a view starts on: the stick.
const DeviceLayout& DefaultLayout();

// The layout with this id, or nullptr.
const DeviceLayout* LayoutById(std::string_view id);

// The diagram of the layout with this id, or nullptr when it has none.
const DeviceDiagram* DiagramById(std::string_view device_id);

// A device name lower-cased (ASCII), without hyphens, underscores and white
// space (Unicode's, as JavaScript's \s knows it): "Saitek Pro Flight X-56"
// gives "saitekproflightx56". Names that differ only so denote one device.
std::string NormalisedProductName(std::string_view name);

// The id of the supported layout that a controller's product name (or any
// device name) denotes, or nullopt. Names are compared lower-cased with every
// run of hyphens, underscores and white space removed, then tried against
// these rules, first match wins: "x56" and "throttle" give the throttle;
// "x56" and "stick", or "x56" and "rhino", give the stick. So "Saitek Pro
// Flight X-56 Rhino Throttle" is the throttle and "x56_F16c_stick" the stick.
std::optional<std::string> LayoutIdForProductName(std::string_view name);

// The layout a loaded profile belongs to, from its device name (the file
// name without ".diff.lua" and without the braced GUID): the first layout
// whose guid_hint occurs in the name as written; failing that, the layout
// LayoutIdForProductName gives; failing that, nullptr.
const DeviceLayout* LayoutFromDeviceName(std::string_view device_name);

enum class DeviceKind { kStick, kThrottle };

// "stick", "throttle".
std::string_view DeviceKindName(DeviceKind kind);

// Whether a device or layout name is a throttle (its lower-cased form
// contains "throttle", "tqs", "twcs" or "quadrant") or else a stick
// ("stick", "joystick", "grip", "warbrd", "gunfighter", "fssb", "t.16000",
// "cougar"); nullopt when neither. A name with words of both kinds is a
// throttle.
std::optional<DeviceKind> DeviceKindOf(std::string_view name);

// Each of DeviceControl, DeviceLayout and DeviceDiagram travels to the page
// as its field table says (ToJson, SchemaOf in base/shape.h).

}  // namespace stickwise
