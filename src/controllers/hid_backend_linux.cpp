// The hidapi back end on Linux: hidapi's hidraw library for devices and
// reports, and the hidraw device itself for report descriptors.
#include <fcntl.h>
#include <hidapi/hidapi.h>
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

#include "base/install_files.h"
#include "controllers/hid_backend.h"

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

// The library's text for the last failure of `device` (null: of the library
// itself).
std::string LibraryError(hid_device* device) {
  std::optional<std::string> text = WideToUtf8(hid_error(device));
  if (!text || text->empty()) return "the HID library failed without a reason";
  return *text;
}

// The library opens whatever the path names and, when it is no hidraw
// device, fails without a reason ("Success") and without freeing the text
// it kept for the device. Such a path is refused here, without opening it:
// only a character device of the hidraw subsystem goes on. A path that
// cannot be looked at goes on too, so the library says why it cannot open
// it.
Status CheckHidrawNode(const std::string& path) {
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

class HidapiDevice final : public HidDevice {
 public:
  HidapiDevice(hid_device* device, std::string path)
      : device_(device), path_(std::move(path)) {}
  ~HidapiDevice() override { hid_close(device_); }
  HidapiDevice(const HidapiDevice&) = delete;
  HidapiDevice& operator=(const HidapiDevice&) = delete;

  Status SetNonBlocking() override {
    if (hid_set_nonblocking(device_, 1) < 0)
      return Error(LibraryError(device_));
    return Ok();
  }

  Result<size_t> Read(std::span<uint8_t> buffer) override {
    int n = hid_read(device_, buffer.data(), buffer.size());
    if (n < 0) return Error(LibraryError(device_));
    return static_cast<size_t>(n);
  }

  Result<size_t> ReportDescriptor(std::span<uint8_t> buffer) override {
    return ReadHidrawDescriptor(path_, buffer);
  }

 private:
  hid_device* device_;
  std::string path_;
};

}  // namespace

HidapiBackend::~HidapiBackend() {
  if (initialised_) hid_exit();
}

Status HidapiBackend::Init() {
  if (hid_init() < 0) return Error(LibraryError(nullptr));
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
  if (Status node = CheckHidrawNode(path); !node) return Error(node.error());
  hid_device* device = hid_open_path(path.c_str());
  if (device == nullptr) {
    std::optional<std::string> text = WideToUtf8(hid_error(nullptr));
    if (!text || text->empty() || *text == "Success") {
      return Error("cannot open " + path + " as a HID device");
    }
    return Error(*text);
  }
  return std::unique_ptr<HidDevice>(
      std::make_unique<HidapiDevice>(device, path));
}

}  // namespace stickwise
