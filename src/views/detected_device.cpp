/*
 * Turns a HID device description into the dialog's row, and a row into the texts shown for it and
 * the request mail for an unsupported device. The USB id, present only when vendor and product are
 * both known, runs through all of it: it is the key that marks duplicates, part of the detail, and
 * a line of the mail.
 */
#include "views/detected_device.h"

#include <cstdint>
#include <cstdio>

#include "base/constants.h"
#include "controllers/device_catalogue.h"
#include "controllers/hid_backend.h"

namespace stickwise {
namespace {

std::string Hex4(uint16_t value) {
  // Four digits and the terminating zero; a 16-bit value never needs more. 0x738 gives "0738".
  char text[5];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
  return text;
}

std::optional<std::string> UsbId(const DetectedDevice& device) {
  if (!device.vendor_id || !device.product_id) return std::nullopt;
  return *device.vendor_id + ":" + *device.product_id;
}

}  // namespace

DetectedDevice DetectedFromHid(const HidDeviceInfo& info) {
  DetectedDevice device;
  device.name = info.product.empty() ? kUnnamedHidDevice : info.product;
  device.vendor_id = Hex4(info.vendor_id);
  device.product_id = Hex4(info.product_id);
  device.source = "hid";
  // Looked up by the reported name, not by the placeholder that replaces an empty one.
  device.layout_id = LayoutIdForProductName(info.product);
  return device;
}

std::string DetectedDeviceKey(const DetectedDevice& device) {
  if (std::optional<std::string> id = UsbId(device)) return *id;
  // Rows keyed by name are duplicates when their names normalise alike.
  return NormalisedProductName(device.name);
}

std::string DetectedDeviceDetail(const DetectedDevice& device) {
  std::string detail =
      device.layout_id ? "diagram available" : "not supported yet";
  if (std::optional<std::string> id = UsbId(device)) detail += " · " + *id;
  return detail;
}

DetectedDeviceRow RowOf(const DetectedDevice& device) {
  return {device.name,
          device.vendor_id,
          device.product_id,
          device.source,
          device.layout_id,
          device.active,
          DetectedDeviceKey(device),
          DetectedDeviceDetail(device)};
}

std::string EncodeUriComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The longest result, with every byte escaped as three characters.
  out.reserve(text.size() * 3);
  for (char c : text) {
    // Plain char may be signed; a negative value would index outside kHex. Byte 0xC3 gives 'C' and
    // '3'.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved =
        (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') ||
        std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string DeviceRequestMailto(const DetectedDevice& device,
                                std::string_view address) {
  const std::optional<std::string> id = UsbId(device);
  const std::string subject = "Stickwise device request: " + device.name;
  // Every source other than "gamepad" is described as the browser's device list.
  const std::string body =
      "Please add support for this controller:\n"
      "\n"
      "Device: " +
      device.name + "\n" + "USB id: " + (id ? *id : "not reported") + "\n" +
      (device.source == "gamepad" ? "Seen via: gamepad detection"
                                  : "Seen via: browser device list") +
      "\n"
      "\n"
      "(A photo of the device, and a diagram or the manual page naming its "
      "buttons,\n"
      "helps a lot — attach one if you have it.)";
  // Only subject and body are encoded, so a '&' in a device name cannot start a new field; the
  // address goes in as given.
  return "mailto:" + std::string(address) +
         "?subject=" + EncodeUriComponent(subject) +
         "&body=" + EncodeUriComponent(body);
}

UnsupportedDevice UnsupportedDeviceOf(const DetectedDevice& device) {
  UnsupportedDevice dialog;
  dialog.device = RowOf(device);
  dialog.usb_id = UsbId(device);
  dialog.request_label = "Request " + device.name;
  dialog.mailto = DeviceRequestMailto(device, kSupportAddress);
  dialog.support_address = std::string(kSupportAddress);
  return dialog;
}

}  // namespace stickwise
