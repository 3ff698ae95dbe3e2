/*
 * Serves the controller commands by running each one through two wrappers: Guarded on the outside
 * turns exceptions into failures, and Lock::Run inside it serialises the work and remembers when a
 * body threw. List and Open reach the back end under the library lock, initialising it on demand;
 * Descriptor, Read and Close search the open-device list under the other lock. Open uses both in
 * turn, releasing the first before it takes the second.
 */
#include "controllers/hid.h"

#include <algorithm>
#include <array>
#include <exception>

namespace stickwise {
namespace {

constexpr uint16_t kGenericDesktop = 0x01;
constexpr uint16_t kJoystick = 0x04;  // game pad is 0x05

// Runs `body`, turning anything it throws into a failure with its text.
template <class T, class Body>
Result<T> Guarded(Body&& body) {
  // Has to wrap Lock::Run, not sit inside it: an exception caught before it reached Run would
  // leave the lock unpoisoned.
  try {
    return body();
  } catch (const std::exception& e) {
    return Error(e.what());
  } catch (...) {
    return Error("the controller library failed");
  }
}

}  // namespace

// Only a thrown exception poisons the lock; a failure returned as a Result passes through and
// later calls go on working. The flag is read and written with the mutex held.
template <class T, class Body>
Result<T> Hid::Lock::Run(Body&& body) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return Error(kHidLockPoisoned);
  try {
    return body();
  } catch (...) {
    poisoned_ = true;
    throw;
  }
}

Hid::Hid(std::unique_ptr<HidBackend> backend) : backend_(std::move(backend)) {}

Hid::~Hid() = default;

Status Hid::EnsureInitialised() {
  if (initialised_) return Ok();
  Status init = backend_->Init();
  if (!init) return init;
  initialised_ = true;
  return Ok();
}

Result<std::vector<HidDeviceInfo>> Hid::List() {
  return Guarded<std::vector<HidDeviceInfo>>([&] {
    return library_lock_.Run<std::vector<HidDeviceInfo>>(
        [&]() -> Result<std::vector<HidDeviceInfo>> {
          Status init = EnsureInitialised();
          if (!init) return Error(init.error());
          Result<std::vector<HidDeviceInfo>> all = backend_->Enumerate();
          if (!all) return all;
          std::vector<HidDeviceInfo> controllers;
          for (HidDeviceInfo& device : *all) {
            if (device.usage_page == kGenericDesktop &&
                (device.usage & ~1) == kJoystick) {
              controllers.push_back(std::move(device));
            }
          }
          return controllers;
        });
  });
}

Status Hid::Open(std::string_view path) {
  return Guarded<Unit>([&]() -> Status {
    Result<std::unique_ptr<HidDevice>> opened =
        library_lock_.Run<std::unique_ptr<HidDevice>>(
            [&]() -> Result<std::unique_ptr<HidDevice>> {
              Status init = EnsureInitialised();
              if (!init) return Error(init.error());
              // The back end requires a path without NUL, so such a path is refused before it gets
              // there.
              if (size_t nul = path.find('\0'); nul != path.npos) {
                return Error(
                    "the device path contains a NUL character at position " +
                    std::to_string(nul));
              }
              return backend_->Open(std::string(path));
            });
    if (!opened) return Error(opened.error());
    std::unique_ptr<HidDevice> device = std::move(opened).value();
    if (Status nonblocking = device->SetNonBlocking(); !nonblocking) {
      // Returning here destroys `device`, which closes it; the open list has not been touched yet.
      return nonblocking;
    }
    return devices_lock_.Run<Unit>([&]() -> Status {
      // An older handle for this path goes only now that its replacement is ready, so a failed
      // Open keeps it usable.
      std::erase_if(open_,
                    [&](const auto& entry) { return entry.first == path; });
      open_.emplace_back(std::string(path), std::move(device));
      return Ok();
    });
  });
}

Result<std::vector<uint8_t>> Hid::Descriptor(std::string_view path) {
  return Guarded<std::vector<uint8_t>>([&] {
    return devices_lock_.Run<std::vector<uint8_t>>(
        [&]() -> Result<std::vector<uint8_t>> {
          for (auto& [open_path, device] : open_) {
            if (open_path != path) continue;
            std::vector<uint8_t> buffer(kHidDescriptorBufferSize, 0);
            Result<size_t> n = device->ReportDescriptor(buffer);
            if (!n) return Error(n.error());
            // Clamped so that a reported length above the buffer size cannot grow the result with
            // bytes never read.
            buffer.resize(std::min(*n, buffer.size()));
            return buffer;
          }
          return Error(kHidNotOpen);
        });
  });
}

Result<std::optional<std::vector<uint8_t>>> Hid::Read(std::string_view path) {
  using Answer = std::optional<std::vector<uint8_t>>;
  return Guarded<Answer>([&] {
    return devices_lock_.Run<Answer>([&]() -> Result<Answer> {
      for (auto& [open_path, device] : open_) {
        if (open_path != path) continue;
        // Two buffers taking turns, so draining a queue copies nothing
        // until the newest report is known.
        std::array<std::array<uint8_t, kHidReportBufferSize>, 2> buffers;
        size_t next = 0;
        std::optional<size_t> newest_size;
        for (;;) {
          Result<size_t> n = device->Read(buffers[next]);
          if (!n) return Error(n.error());
          // Zero means the queue is empty and is the only way out without a failure, so the loop
          // relies on Open having made reads non-blocking.
          if (*n == 0) break;
          newest_size = std::min(*n, kHidReportBufferSize);
          next ^= 1;
        }
        if (!newest_size) return Answer();
        // `next` names the buffer for the following read, so the newest report is in the other
        // one. With two reports pending, the second lands in buffer 1, `next` returns to 0, and 0
        // ^ 1 picks buffer 1.
        const auto& newest = buffers[next ^ 1];
        return Answer(std::in_place, newest.begin(),
                      newest.begin() + *newest_size);
      }
      return Error(kHidNotOpen);
    });
  });
}

Status Hid::Close(std::string_view path) {
  return Guarded<Unit>([&] {
    return devices_lock_.Run<Unit>([&]() -> Status {
      std::erase_if(open_,
                    [&](const auto& entry) { return entry.first == path; });
      return Ok();
    });
  });
}

}  // namespace stickwise
