// HidapiBackend's calls that are the same on every system, over the
// pieces each system's file supplies (hidapi_common.h).
#include "controllers/hidapi_common.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/install_files.h"

namespace stickwise {

std::string HidapiError(hid_device* device) {
  std::optional<std::string> text = WideToUtf8(hid_error(device));
  if (!text || text->empty()) return "the HID library failed without a reason";
  return *text;
}

Status HidapiDevice::SetNonBlocking() {
  if (hid_set_nonblocking(device_, 1) < 0) return Error(HidapiError(device_));
  return Ok();
}

Result<size_t> HidapiDevice::Read(std::span<uint8_t> buffer) {
  int n = hid_read(device_, buffer.data(), buffer.size());
  if (n < 0) return Error(HidapiError(device_));
  return static_cast<size_t>(n);
}

HidapiBackend::~HidapiBackend() {
  if (initialised_) hid_exit();
}

Status HidapiBackend::Init() {
  if (hid_init() < 0) return Error(HidapiError(nullptr));
  initialised_ = true;
  return Ok();
}

Result<std::vector<HidDeviceInfo>> HidapiBackend::Enumerate() {
  // The library answers null both when nothing is attached and when it
  // cannot look; with no way to tell the two apart, both list nothing.
  std::unique_ptr<hid_device_info, void (*)(hid_device_info*)> first(
      hid_enumerate(0, 0), hid_free_enumeration);
  std::vector<HidDeviceInfo> devices;
  for (const hid_device_info* d = first.get(); d != nullptr; d = d->next) {
    HidDeviceInfo info;
    info.vendor_id = d->vendor_id;
    info.product_id = d->product_id;
    info.product = WideToUtf8(d->product_string).value_or("");
    info.manufacturer = WideToUtf8(d->manufacturer_string).value_or("");
    info.path = ValidUtf8(d->path != nullptr ? d->path : std::string());
    info.usage_page = d->usage_page;
    info.usage = d->usage;
    devices.push_back(std::move(info));
  }
  return devices;
}

Result<std::unique_ptr<HidDevice>> HidapiBackend::Open(
    const std::string& path) {
  if (Status allowed = CheckHidapiPath(path); !allowed) {
    return Error(allowed.error());
  }
  hid_device* device = hid_open_path(path.c_str());
  if (device == nullptr) {
    // The hidraw library can fail without a reason and say "Success".
    std::optional<std::string> text = WideToUtf8(hid_error(nullptr));
    if (!text || text->empty() || *text == "Success") {
      return Error("cannot open " + path + " as a HID device");
    }
    return Error(*text);
  }
  return MakeHidapiDevice(device, path);
}

}  // namespace stickwise
