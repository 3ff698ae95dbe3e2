// What HidapiBackend (hid_backend.h) does the same way on every system,
// and the two pieces each system's file supplies: which paths the library
// may be given, and how an open device finds its report descriptor
// (hid_backend_linux.cpp, hid_backend_windows.cpp). Only the back ends
// include this header.
#pragma once

#include <hidapi/hidapi.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "base/result.h"
#include "controllers/hid_backend.h"

namespace stickwise {

// The library's text for the last failure of `device` (null: of the library
// itself); a text of its own when the library gives none.
std::string HidapiError(hid_device* device);

// One device the library opened, closed when destroyed. Reports are read
// through the library; the report descriptor is each system's own
// (ReportDescriptor, left to the subclass).
class HidapiDevice : public HidDevice {
 public:
  // Takes `device`, which the library opened at `path`.
  HidapiDevice(hid_device* device, std::string path)
      : device_(device), path_(std::move(path)) {}
  ~HidapiDevice() override { hid_close(device_); }
  HidapiDevice(const HidapiDevice&) = delete;
  HidapiDevice& operator=(const HidapiDevice&) = delete;

  Status SetNonBlocking() override;
  Result<size_t> Read(std::span<uint8_t> buffer) override;

 protected:
  const std::string& path() const { return path_; }

 private:
  hid_device* device_;
  std::string path_;
};

// ---- Supplied by each system's file ----------------------------------------

// Refuses, with the reason, a path that the library must not be given on
// this system; Ok for every path the library may try to open.
Status CheckHidapiPath(const std::string& path);

// The open device `device`, which the library opened at `path`, as this
// system reads its report descriptor.
std::unique_ptr<HidDevice> MakeHidapiDevice(hid_device* device,
                                            std::string path);

}  // namespace stickwise
