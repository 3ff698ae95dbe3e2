// The hidapi back end's Linux pieces (hidapi_common.h): hidapi's hidraw
// library reads devices and reports, the hidraw device itself gives report
// descriptors, and only hidraw devices reach the library.
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "controllers/hid_backend.h"
#include "controllers/hidapi_common.h"

namespace stickwise {
namespace {

// Owns one file descriptor.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The report descriptor of a hidraw device: asked of the device node, or,
// when that cannot be opened, read from its sysfs entry.
Result<size_t> ReadHidrawDescriptor(const std::string& path,
                                    std::span<uint8_t> buffer) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  int error = errno;
  if (fd.get() >= 0) {
    int size = 0;
    if (::ioctl(fd.get(), HIDIOCGRDESCSIZE, &size) < 0) {
      return Error("cannot get the report descriptor size of " + path + ": " +
                   std::strerror(errno));
    }
    hidraw_report_descriptor descriptor{};
    descriptor.size = static_cast<uint32_t>(
        std::clamp(size, 0, static_cast<int>(sizeof descriptor.value)));
    if (::ioctl(fd.get(), HIDIOCGRDESC, &descriptor) < 0) {
      return Error("cannot get the report descriptor of " + path + ": " +
                   std::strerror(errno));
    }
    const size_t n = std::min<size_t>(descriptor.size, buffer.size());
    std::copy_n(descriptor.value, n, buffer.begin());
    return n;
  }
  const std::filesystem::path sysfs =
      std::filesystem::path("/sys/class/hidraw") /
      std::filesystem::path(path).filename() / "device/report_descriptor";
  std::ifstream in(sysfs, std::ios::binary);
  if (!in) {
    return Error("cannot open " + path +
                 " to read its report descriptor: " + std::strerror(error));
  }
  in.read(reinterpret_cast<char*>(buffer.data()),
          static_cast<std::streamsize>(buffer.size()));
  return static_cast<size_t>(in.gcount());
}

// A hidraw device, whose report descriptor the device node gives.
class HidrawDevice final : public HidapiDevice {
 public:
  using HidapiDevice::HidapiDevice;

  Result<size_t> ReportDescriptor(std::span<uint8_t> buffer) override {
    return ReadHidrawDescriptor(path(), buffer);
  }
};

}  // namespace

// The library opens whatever the path names and, when it is no hidraw
// device, fails without a reason ("Success") and without freeing the text
// it kept for the device. Such a path is refused here, without opening it:
// only a character device of the hidraw subsystem goes on. A path that
// cannot be looked at goes on too, so the library says why it cannot open
// it.
Status CheckHidapiPath(const std::string& path) {
  struct stat node;
  if (::stat(path.c_str(), &node) != 0) return Ok();
  const Error not_hid(path + " is not a HID device");
  if (!S_ISCHR(node.st_mode)) return not_hid;
  const std::filesystem::path sysfs = "/sys/dev/char";
  std::error_code error;
  if (!std::filesystem::is_directory(sysfs, error)) return Ok();
  const std::filesystem::path subsystem = std::filesystem::read_symlink(
      sysfs /
          (std::to_string(major(node.st_rdev)) + ":" +
           std::to_string(minor(node.st_rdev))) /
          "subsystem",
      error);
  if (error || subsystem.filename() != "hidraw") return not_hid;
  return Ok();
}

std::unique_ptr<HidDevice> MakeHidapiDevice(hid_device* device,
                                            std::string path) {
  return std::make_unique<HidrawDevice>(device, std::move(path));
}

}  // namespace stickwise
