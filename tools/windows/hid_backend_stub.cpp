// A HID back end for Windows builds made before the real one is in the
// tree: it finds no controllers, so everything else can be built and tested.
#include "controllers/hid_backend.h"

namespace stickwise {

HidapiBackend::~HidapiBackend() = default;

Status HidapiBackend::Init() {
  return Error("this build cannot read controllers on Windows");
}

Result<std::vector<HidDeviceInfo>> HidapiBackend::Enumerate() {
  return std::vector<HidDeviceInfo>{};
}

Result<std::unique_ptr<HidDevice>> HidapiBackend::Open(const std::string&) {
  return Error("this build cannot read controllers on Windows");
}

}  // namespace stickwise
