// Small scripted controllers shared by the tests of the live input monitor
// and its dialogs. Test code only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "controllers/hid_backend.h"

namespace stickwise::test {

using Bytes = std::vector<uint8_t>;

// A joystick collection as the HID list gives it.
inline HidDeviceInfo Joystick(std::string path, std::string product,
                              uint16_t vendor_id = 0x0738,
                              uint16_t product_id = 0x2221) {
  HidDeviceInfo info;
  info.vendor_id = vendor_id;
  info.product_id = product_id;
  info.product = std::move(product);
  info.manufacturer = "Maker";
  info.path = std::move(path);
  info.usage_page = 0x01;
  info.usage = 0x04;
  return info;
}

// A three-byte report: X and Y on 0 ... 200 (so one step is 0.01 and 100 is
// centred), then buttons 1 and 2 in the low bits of the third byte.
inline Bytes TinyStickDescriptor() {
  return {
      0x05, 0x01,        // Usage Page (Generic Desktop)
      0x09, 0x04,        // Usage (Joystick)
      0xA1, 0x01,        // Collection (Application)
      0x09, 0x30,        //   Usage (X)
      0x09, 0x31,        //   Usage (Y)
      0x15, 0x00,        //   Logical Minimum (0)
      0x26, 0xC8, 0x00,  //   Logical Maximum (200)
      0x75, 0x08,        //   Report Size (8)
      0x95, 0x02,        //   Report Count (2)
      0x81, 0x02,        //   Input (Data, Variable, Absolute)
      0x05, 0x09,        //   Usage Page (Button)
      0x19, 0x01,        //   Usage Minimum (1)
      0x29, 0x02,        //   Usage Maximum (2)
      0x15, 0x00,        //   Logical Minimum (0)
      0x25, 0x01,        //   Logical Maximum (1)
      0x75, 0x01,        //   Report Size (1)
      0x95, 0x02,        //   Report Count (2)
      0x81, 0x02,        //   Input (Data, Variable, Absolute)
      0x95, 0x06,        //   Report Count (6)
      0x81, 0x01,        //   Input (Constant): padding
      0xC0,              // End Collection
  };
}

// Only padding: nothing to decode.
inline Bytes PaddingOnlyDescriptor() {
  return {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x75,
          0x08, 0x95, 0x01, 0x81, 0x01, 0xC0};
}

// A report of TinyStickDescriptor: x and y in steps of 0.01 from -1 (0) to
// +1 (200); `buttons` bit 0 is button 1, bit 1 button 2.
inline Bytes TinyReport(int x, int y, uint8_t buttons = 0) {
  return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), buttons};
}

}  // namespace stickwise::test
