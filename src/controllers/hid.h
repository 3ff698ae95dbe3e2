// Controller access: the one controller state of the program (`Hid`) and the
// five bridge commands over it, hid_list, hid_open, hid_descriptor, hid_read
// and hid_close. The live input monitor calls `Hid` directly.
//
// Locks: `Hid` has two, never held together. The library lock guards the
// back end's initialisation, enumeration and opening; the open-device lock
// guards the list of open devices and every call on them. A read holds the
// open-device lock for its whole drain, which is a few calls since reads
// never wait; opening a device does not hold up reads of the others. If a
// call ends abnormally (an exception escapes) while it holds a lock, that
// call answers the exception's text and the lock counts as poisoned for the
// rest of the run: every later call that needs it answers
// "hid lock poisoned". No method throws.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "controllers/hid_backend.h"

namespace stickwise {

inline constexpr char kHidLockPoisoned[] = "hid lock poisoned";
inline constexpr char kHidNotOpen[] = "that device is not open";
inline constexpr size_t kHidDescriptorBufferSize = 4096;
inline constexpr size_t kHidReportBufferSize = 256;

class Hid {
 public:
  // The back end is initialised on first use, by List or Open.
  explicit Hid(std::unique_ptr<HidBackend> backend);
  // Closes every open device, then releases the back end.
  ~Hid();
  Hid(const Hid&) = delete;
  Hid& operator=(const Hid&) = delete;

  // The joystick and game-pad collections attached now (usage page 1, usage
  // 4 or 5), in the library's order, from a fresh enumeration. One physical
  // device may give several. Failure: the library's text when it cannot be
  // initialised (the next call tries again) or cannot enumerate.
  Result<std::vector<HidDeviceInfo>> List();

  // Opens the device at `path` for reads that never wait. A path already
  // open is closed and opened afresh, so each path is open at most once.
  // Failure: the library's text (initialising, opening, or switching to
  // non-blocking reads, after which the device is closed again); a path
  // holding a NUL character fails, naming the character's position (bytes
  // counted from 0). A failed Open leaves the open devices as they were.
  Status Open(std::string_view path);

  // The report descriptor of the open device at `path` (at most 4,096
  // bytes). Failure: "that device is not open", or the library's text.
  Result<std::vector<uint8_t>> Descriptor(std::string_view path);

  // Empties the device's queue of pending input reports and answers the
  // newest (report ID first when the device numbers its reports; at most 256
  // bytes), or nothing when none was pending. Failure: "that device is not
  // open", or the library's text (reports read before the failure are
  // dropped). A device that was unplugged stays open, and its reads fail,
  // until it is closed or opened again.
  Result<std::optional<std::vector<uint8_t>>> Read(std::string_view path);

  // Closes the device at `path`; a path that is not open is no error.
  Status Close(std::string_view path);

 private:
  // A mutex that poisons itself when a body run under it throws.
  class Lock {
   public:
    template <class T, class Body>
    Result<T> Run(Body&& body);

   private:
    std::mutex mutex_;
    bool poisoned_ = false;
  };

  // Initialises the back end unless it is. REQUIRES: library lock held.
  Status EnsureInitialised();

  Lock library_lock_;
  std::unique_ptr<HidBackend> backend_;  // guarded by library_lock_
  bool initialised_ = false;             // guarded by library_lock_

  Lock devices_lock_;
  // In order of opening; guarded by devices_lock_. Declared after the back
  // end so that the devices close before it goes.
  std::vector<std::pair<std::string, std::unique_ptr<HidDevice>>> open_;
};

}  // namespace stickwise
