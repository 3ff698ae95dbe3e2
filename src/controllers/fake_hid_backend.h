// A scripted HidBackend for tests: devices are plugged and unplugged, their
// reports sent and their failures arranged by the test. Like hidraw, every
// open handle has its own queue of reports, filled only while it is open.
//
// Thread safety: every method may be called from any thread at once.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controllers/hid_backend.h"

namespace stickwise {

class FakeHidBackend final : public HidBackend {
 public:
  // What a plugged device does; empty messages mean success.
  struct Script {
    std::string fail_open;
    std::string fail_nonblocking;
    std::string fail_descriptor;
    std::string fail_read;
    bool throw_on_read = false;  // a fault inside the library
  };

  FakeHidBackend() : shared_(std::make_shared<Shared>()) {}

  // ---- Scripting ----------------------------------------------------------

  // Attaches a device, listed after those attached before.
  void Plug(HidDeviceInfo info, std::vector<uint8_t> descriptor = {}) {
    std::lock_guard lock(shared_->mutex);
    auto device = std::make_shared<Device>();
    device->info = std::move(info);
    device->descriptor = std::move(descriptor);
    shared_->devices.push_back(std::move(device));
  }

  // Detaches the device: it leaves the list, cannot be opened, and reads of
  // its open handles fail.
  void Unplug(std::string_view path) {
    std::lock_guard lock(shared_->mutex);
    for (auto& device : shared_->devices) {
      if (device->info.path == path) device->plugged = false;
    }
  }

  // The device sends one input report: it is queued on each open handle.
  void SendReport(std::string_view path, std::vector<uint8_t> report) {
    std::lock_guard lock(shared_->mutex);
    for (auto& device : shared_->devices) {
      if (!device->plugged || device->info.path != path) continue;
      for (auto& handle : device->handles) handle->queue.push_back(report);
    }
  }

  // Changes the script of the attached device at `path`:
  // `change(Script&)`.
  template <class F>
  void Edit(std::string_view path, F change) {
    std::lock_guard lock(shared_->mutex);
    for (auto& device : shared_->devices) {
      if (device->plugged && device->info.path == path) change(device->script);
    }
  }

  void FailInit(std::string message) {
    std::lock_guard lock(shared_->mutex);
    shared_->fail_init = std::move(message);
  }
  void FailEnumerate(std::string message) {
    std::lock_guard lock(shared_->mutex);
    shared_->fail_enumerate = std::move(message);
  }
  // Enumerate throws, as a fault inside the library would.
  void ThrowOnEnumerate(bool on) {
    std::lock_guard lock(shared_->mutex);
    shared_->throw_on_enumerate = on;
  }

  // ---- Inspection ---------------------------------------------------------

  int init_calls() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->init_calls;
  }
  int enumerate_calls() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->enumerate_calls;
  }
  // Handles of devices at `path` that are open now, attached or not.
  int open_handles(std::string_view path) const {
    std::lock_guard lock(shared_->mutex);
    int n = 0;
    for (auto& device : shared_->devices) {
      if (device->info.path == path)
        n += static_cast<int>(device->handles.size());
    }
    return n;
  }

  // ---- HidBackend ---------------------------------------------------------

  Status Init() override {
    std::lock_guard lock(shared_->mutex);
    ++shared_->init_calls;
    if (!shared_->fail_init.empty()) return Error(shared_->fail_init);
    return Ok();
  }

  Result<std::vector<HidDeviceInfo>> Enumerate() override {
    std::lock_guard lock(shared_->mutex);
    ++shared_->enumerate_calls;
    if (shared_->throw_on_enumerate) {
      throw std::runtime_error("enumeration crashed");
    }
    if (!shared_->fail_enumerate.empty()) return Error(shared_->fail_enumerate);
    std::vector<HidDeviceInfo> list;
    for (auto& device : shared_->devices) {
      if (device->plugged) list.push_back(device->info);
    }
    return list;
  }

  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    std::lock_guard lock(shared_->mutex);
    for (auto& device : shared_->devices) {
      if (!device->plugged || device->info.path != path) continue;
      if (!device->script.fail_open.empty()) {
        return Error(device->script.fail_open);
      }
      auto handle = std::make_shared<Handle>();
      device->handles.push_back(handle);
      return std::unique_ptr<HidDevice>(
          std::make_unique<OpenDevice>(shared_, device, handle));
    }
    return Error("Failed to open a device with path '" + path +
                 "': No such file or directory");
  }

 private:
  struct Handle {
    std::deque<std::vector<uint8_t>> queue;
    bool nonblocking = false;
  };
  struct Device {
    HidDeviceInfo info;
    std::vector<uint8_t> descriptor;
    Script script;
    bool plugged = true;
    std::vector<std::shared_ptr<Handle>> handles;
  };
  struct Shared {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Device>> devices;
    std::string fail_init;
    std::string fail_enumerate;
    bool throw_on_enumerate = false;
    int init_calls = 0;
    int enumerate_calls = 0;
  };

  class OpenDevice final : public HidDevice {
   public:
    OpenDevice(std::shared_ptr<Shared> shared, std::shared_ptr<Device> device,
               std::shared_ptr<Handle> handle)
        : shared_(std::move(shared)),
          device_(std::move(device)),
          handle_(std::move(handle)) {}
    ~OpenDevice() override {
      std::lock_guard lock(shared_->mutex);
      std::erase(device_->handles, handle_);
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;

    Status SetNonBlocking() override {
      std::lock_guard lock(shared_->mutex);
      if (!device_->script.fail_nonblocking.empty()) {
        return Error(device_->script.fail_nonblocking);
      }
      handle_->nonblocking = true;
      return Ok();
    }

    Result<size_t> Read(std::span<uint8_t> buffer) override {
      std::lock_guard lock(shared_->mutex);
      if (device_->script.throw_on_read) {
        throw std::runtime_error("read crashed");
      }
      if (!device_->plugged) {
        return Error("hid_read(): No such device");
      }
      if (!device_->script.fail_read.empty()) {
        return Error(device_->script.fail_read);
      }
      // A blocking read of an empty queue would wait for ever.
      if (!handle_->nonblocking) throw std::logic_error("blocking read");
      if (handle_->queue.empty()) return size_t{0};
      std::vector<uint8_t> report = std::move(handle_->queue.front());
      handle_->queue.pop_front();
      const size_t n = std::min(report.size(), buffer.size());
      std::copy_n(report.begin(), n, buffer.begin());
      return n;
    }

    Result<size_t> ReportDescriptor(std::span<uint8_t> buffer) override {
      std::lock_guard lock(shared_->mutex);
      if (!device_->script.fail_descriptor.empty()) {
        return Error(device_->script.fail_descriptor);
      }
      const size_t n = std::min(device_->descriptor.size(), buffer.size());
      std::copy_n(device_->descriptor.begin(), n, buffer.begin());
      return n;
    }

   private:
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Device> device_;
    std::shared_ptr<Handle> handle_;
  };

  std::shared_ptr<Shared> shared_;
};

}  // namespace stickwise
