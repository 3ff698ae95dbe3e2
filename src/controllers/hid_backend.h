// Raw access to HID devices: the seam between the controller state (`Hid`,
// native/hid_commands.h) and the platform.
//
// HidapiBackend is the real one, over libhidapi (hidapi_common.h): its
// hidraw back end on Linux (hid_backend_linux.cpp), its Windows back end on
// Windows (hid_backend_windows.cpp).
// Tests use FakeHidBackend (fake_hid_backend.h); --demo-controller puts
// SimulatedX56 (simulated_x56.h) in front of the real one.
//
// Threads: `Hid` calls Init, Enumerate and Open one at a time (under its
// library lock), and the calls of the open devices one at a time (under its
// open-device lock); the two sets may run at the same time, so a back end
// must allow device calls while it enumerates or opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/utf16.h"  // Utf16ToUtf8, for the back ends

namespace stickwise {

// One HID collection of an attached device.
struct HidDeviceInfo {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  // Empty when the device reports none or it cannot be read as text.
  std::string product;
  std::string manufacturer;
  // The platform's device path, as valid UTF-8 (bytes that are not become
  // U+FFFD); the key for opening the device.
  std::string path;
  uint16_t usage_page = 0;
  uint16_t usage = 0;

  bool operator==(const HidDeviceInfo&) const = default;
};

// One open device. Destroying it closes the device.
class HidDevice {
 public:
  virtual ~HidDevice() = default;

  // After this, Read returns at once instead of waiting for a report.
  // Failure: the library's error text.
  virtual Status SetNonBlocking() = 0;

  // Reads one input report into `buffer` (cut to its size): the byte count,
  // or 0 when no report is waiting. The report starts with its report ID
  // when the device numbers its reports. Failure: the library's error text.
  virtual Result<size_t> Read(std::span<uint8_t> buffer) = 0;

  // Copies the report descriptor into `buffer` (cut to its size) and answers
  // its length. Failure: the library's error text.
  virtual Result<size_t> ReportDescriptor(std::span<uint8_t> buffer) = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;

  // Initialises the library. Called before any other call, and again after
  // a failure. Failure: the library's error text.
  virtual Status Init() = 0;

  // Every HID collection attached now, in the library's order, whatever its
  // usage. Failure: the library's error text.
  virtual Result<std::vector<HidDeviceInfo>> Enumerate() = 0;

  // Opens the device at `path` (which holds no NUL character). Failure: the
  // library's error text.
  virtual Result<std::unique_ptr<HidDevice>> Open(const std::string& path) = 0;
};

// libhidapi. This version of the library has no call for the report
// descriptor, so each platform finds it its own way: on Linux it is read
// from the hidraw device itself (HIDIOCGRDESC on the device path, or the
// device's report_descriptor file in sysfs); on Windows, which keeps it to
// itself, it is rebuilt from the capabilities of the system's HID parser
// (hid_caps.h). The library is initialised by Init and released when the
// back end is destroyed; devices opened from it must be destroyed first.
class HidapiBackend final : public HidBackend {
 public:
  HidapiBackend() = default;
  ~HidapiBackend() override;
  HidapiBackend(const HidapiBackend&) = delete;
  HidapiBackend& operator=(const HidapiBackend&) = delete;

  Status Init() override;
  Result<std::vector<HidDeviceInfo>> Enumerate() override;
  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override;

 private:
  bool initialised_ = false;
};

// Text helper for the back ends: a wide string as UTF-8, or nothing when it
// is null or holds a value that is not a character. Wide strings are UTF-32
// where wchar_t has 32 bits (Linux) and UTF-16 where it has 16 (Windows).
// (Paths are made valid with ValidUtf8, base/install_files.h.)
std::optional<std::string> WideToUtf8(const wchar_t* text);

}  // namespace stickwise
