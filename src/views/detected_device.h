// A controller as the detect dialog lists it, and what the page is shown of
// it: the dialog's row, the unsupported-device dialog (a controller the
// program has no layout for, with a request to the maker's support
// address) and the detect dialog's state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/shape.h"

namespace stickwise {

struct HidDeviceInfo;

inline constexpr char kUnnamedHidDevice[] = "Unnamed HID device";

// One row of the detect dialog.
struct DetectedDevice {
  std::string name;
  // Four lower-case hexadecimal digits each, or absent.
  std::optional<std::string> vendor_id;
  std::optional<std::string> product_id;
  std::string source;  // "hid" (or "gamepad")
  std::optional<std::string> layout_id;
  bool active = false;

  bool operator==(const DetectedDevice&) const = default;
};

// The row for one listed HID collection (not yet active).
DetectedDevice DetectedFromHid(const HidDeviceInfo& info);

// "<vendorId>:<productId>" when both are present, else the name lower-cased
// without hyphens, underscores and white space.
std::string DetectedDeviceKey(const DetectedDevice& device);

// The line under a row's name: "diagram available" or "not supported yet",
// then " · <vendorId>:<productId>" when both ids are known.
std::string DetectedDeviceDetail(const DetectedDevice& device);

// JavaScript's encodeURIComponent over UTF-8 text: every byte except
// A-Z a-z 0-9 - _ . ! ~ * ' ( ) as %XX (upper-case hex).
std::string EncodeUriComponent(std::string_view text);

// The mailto link of the unsupported-device dialog's "Request <name>"
// button: to `address`, with the subject "Stickwise device request: <name>"
// and a body naming the device, its USB id and where it was seen.
std::string DeviceRequestMailto(const DetectedDevice& device,
                                std::string_view address);

// A row of the detect dialog, as the page shows it.
struct DetectedDeviceRow {
  std::string name;
  std::optional<std::string> vendor_id;
  std::optional<std::string> product_id;
  std::string source;
  std::optional<std::string> layout_id;
  bool active = false;
  std::string key;
  std::string detail;
  static constexpr const char* kShapeName = "DetectedDevice";
  static auto Fields() {
    using D = DetectedDeviceRow;
    return std::tuple(
        Member("name", &D::name), Member("vendorId", &D::vendor_id),
        Member("productId", &D::product_id), Member("source", &D::source),
        Member("layoutId", &D::layout_id), Member("active", &D::active),
        Member("key", &D::key), Member("detail", &D::detail));
  }
};

// The unsupported-device dialog: a controller the program has no layout
// for, with a request to the maker's support address.
struct UnsupportedDevice {
  DetectedDeviceRow device;
  std::optional<std::string> usb_id;  // "0738:2221"
  std::string request_label;          // "Request <name>"
  std::string mailto;
  std::string support_address;
  static constexpr const char* kShapeName = "UnsupportedDevice";
  static auto Fields() {
    using U = UnsupportedDevice;
    return std::tuple(Member("device", &U::device), Member("usbId", &U::usb_id),
                      Member("requestLabel", &U::request_label),
                      Member("mailto", &U::mailto),
                      Member("supportAddress", &U::support_address));
  }
};

// The row `device` shows as.
DetectedDeviceRow RowOf(const DetectedDevice& device);

// The unsupported-device dialog for `device`.
UnsupportedDevice UnsupportedDeviceOf(const DetectedDevice& device);

// The detect dialog, as its intents answer it and app.state shows it.
struct DetectState {
  bool open = false;
  std::vector<DetectedDeviceRow> rows;
  // Whether the page should offer the system's own device list (never: the
  // program lists the devices itself).
  bool pick_from_system_list = false;
  static constexpr const char* kShapeName = "DetectState";
  static auto Fields() {
    using D = DetectState;
    return std::tuple(Member("open", &D::open), Member("rows", &D::rows),
                      Member("pickFromSystemList", &D::pick_from_system_list));
  }
};

// What choosing a row of the detect dialog answers: the row, the layout it
// selects, or, without one, the unsupported-device dialog; and the dialog,
// now closed.
struct DetectChoice {
  DetectedDeviceRow device;
  std::optional<std::string> layout_id;
  std::optional<UnsupportedDevice> unsupported;
  DetectState detect;
  static constexpr const char* kShapeName = "DetectChoice";
  static auto Fields() {
    using C = DetectChoice;
    return std::tuple(
        Member("device", &C::device), Member("layoutId", &C::layout_id),
        Member("unsupported", &C::unsupported), Member("detect", &C::detect));
  }
};

}  // namespace stickwise
