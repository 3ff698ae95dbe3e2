#include "controllers/simulated_x56.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "controllers/report_descriptor.h"

namespace stickwise {
namespace {

// Interface 0 of the stick (USB 0738:2221), 103 bytes.
constexpr uint8_t kStickDescriptor[] = {
    0x05, 0x01,              // Usage Page (Generic Desktop)
    0x09, 0x04,              // Usage (Joystick)
    0xA1, 0x01,              // Collection (Application)
    0x09, 0x01,              //   Usage (Pointer)
    0xA1, 0x00,              //   Collection (Physical)
    0x09, 0x30,              //     Usage (X)
    0x09, 0x31,              //     Usage (Y)
    0x15, 0x00,              //     Logical Minimum (0)
    0x27, 0xFF, 0xFF, 0x00,  //     Logical Maximum (65535), 4 data bytes
    0x00,                    //       (last data byte)
    0x75, 0x10,              //     Report Size (16)
    0x95, 0x02,              //     Report Count (2)
    0x81, 0x02,              //     Input (Data, Variable, Absolute)
    0x09, 0x35,              //     Usage (Rz)
    0x15, 0x00,              //     Logical Minimum (0)
    0x26, 0xFF, 0x0F,        //     Logical Maximum (4095)
    0x75, 0x0C,              //     Report Size (12)
    0x95, 0x01,              //     Report Count (1)
    0x81, 0x02,              //     Input (Data, Variable, Absolute)
    0x05, 0x01,              //     Usage Page (Generic Desktop)
    0x09, 0x39,              //     Usage (Hat switch)
    0x15, 0x01,              //     Logical Minimum (1)
    0x25, 0x08,              //     Logical Maximum (8)
    0x35, 0x00,              //     Physical Minimum (0)
    0x46, 0x3B, 0x01,        //     Physical Maximum (315)
    0x66, 0x14, 0x00,        //     Unit (degrees)
    0x75, 0x04,              //     Report Size (4)
    0x95, 0x01,              //     Report Count (1)
    0x81, 0x42,              //     Input (Data, Variable, Absolute, Null)
    0x05, 0x09,              //     Usage Page (Button)
    0x19, 0x01,              //     Usage Minimum (1)
    0x29, 0x11,              //     Usage Maximum (17)
    0x15, 0x00,              //     Logical Minimum (0)
    0x25, 0x01,              //     Logical Maximum (1)
    0x95, 0x11,              //     Report Count (17)
    0x75, 0x01,              //     Report Size (1)
    0x81, 0x02,              //     Input (Data, Variable, Absolute)
    0x75, 0x07,              //     Report Size (7)
    0x95, 0x01,              //     Report Count (1)
    0x81, 0x01,              //     Input (Constant): padding
    0x05, 0x01,              //     Usage Page (Generic Desktop)
    0x09, 0x33,              //     Usage (Rx)
    0x09, 0x34,              //     Usage (Ry)
    0x15, 0x00,              //     Logical Minimum (0)
    0x26, 0xFF, 0x00,        //     Logical Maximum (255)
    0x75, 0x08,              //     Report Size (8)
    0x95, 0x02,              //     Report Count (2)
    0x81, 0x02,              //     Input (Data, Variable, Absolute)
    0xC0,                    //   End Collection
    0xC0,                    // End Collection
};

// Interface 0 of the throttle (USB 0738:a221), 69 bytes.
constexpr uint8_t kThrottleDescriptor[] = {
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x04,        // Usage (Joystick)
    0xA1, 0x01,        // Collection (Application)
    0x09, 0x01,        //   Usage (Pointer)
    0xA1, 0x00,        //   Collection (Physical)
    0x09, 0x30,        //     Usage (X)
    0x09, 0x31,        //     Usage (Y)
    0x16, 0x00, 0x00,  //     Logical Minimum (0), 2 data bytes
    0x26, 0xFF, 0x03,  //     Logical Maximum (1023)
    0x75, 0x0A,        //     Report Size (10)
    0x95, 0x02,        //     Report Count (2)
    0x81, 0x02,        //     Input (Data, Variable, Absolute)
    0x05, 0x09,        //     Usage Page (Button)
    0x19, 0x01,        //     Usage Minimum (1)
    0x29, 0x24,        //     Usage Maximum (36)
    0x15, 0x00,        //     Logical Minimum (0)
    0x25, 0x01,        //     Logical Maximum (1)
    0x75, 0x01,        //     Report Size (1)
    0x95, 0x24,        //     Report Count (36)
    0x81, 0x02,        //     Input (Data, Variable, Absolute)
    0x05, 0x01,        //     Usage Page (Generic Desktop)
    0x09, 0x32,        //     Usage (Z)
    0x09, 0x33,        //     Usage (Rx)
    0x09, 0x35,        //     Usage (Rz)
    0x09, 0x34,        //     Usage (Ry)
    0x09, 0x36,        //     Usage (Slider)
    0x09, 0x37,        //     Usage (Dial)
    0x15, 0x00,        //     Logical Minimum (0)
    0x26, 0xFF, 0x00,  //     Logical Maximum (255)
    0x75, 0x08,        //     Report Size (8)
    0x95, 0x06,        //     Report Count (6)
    0x81, 0x02,        //     Input (Data, Variable, Absolute)
    0xC0,              //   End Collection
    0xC0,              // End Collection
};

constexpr uint16_t kSaitekVendor = 0x0738;

// Writes the low `size` bits of `value` from bit `bit` on, least
// significant first; bits past the end of `report` are dropped.
void WriteBits(std::vector<uint8_t>& report, uint64_t bit, uint32_t size,
               uint64_t value) {
  for (uint32_t i = 0; i < size && i < 64; ++i) {
    const uint64_t at = bit + i;
    if (at / 8 >= report.size()) return;
    if ((value >> i) & 1)
      report[at / 8] |= static_cast<uint8_t>(1u << (at % 8));
  }
}

// The step from up, clockwise, of a hat held towards `up` and `right`
// (each -1, 0 or +1), or -1 when centred.
int HatStep(int up, int right) {
  static constexpr int kSteps[3][3] = {
      // right: -1  0  +1
      {5, 4, 3},   // up -1
      {6, -1, 2},  // up 0
      {7, 0, 1},   // up +1
  };
  return kSteps[up + 1][right + 1];
}

struct SimulatedDevice {
  std::string layout_id;
  std::string label;  // "X-56 stick", for messages
  HidDeviceInfo info;
  std::span<const uint8_t> descriptor;
  ReportPlan plan;
  size_t report_size = 0;
  std::set<std::string, std::less<>> held;
  std::map<std::string, double, std::less<>> axes;
  std::vector<uint8_t> report;
  uint64_t version = 0;  // counts the reports the device has sent

  bool HasField(std::string_view name, FieldKind kind) const {
    return std::any_of(
        plan.fields.begin(), plan.fields.end(),
        [&](const ReportField& f) { return f.kind == kind && f.name == name; });
  }

  bool HasHatDirection(std::string_view name) const {
    if (name.size() < 3 || name[name.size() - 2] != '_') return false;
    const char direction = name.back();
    if (direction != 'U' && direction != 'R' && direction != 'D' &&
        direction != 'L') {
      return false;
    }
    return HasField(name.substr(0, name.size() - 2), FieldKind::kHat);
  }

  std::vector<uint8_t> BuildReport() const {
    std::vector<uint8_t> out(report_size, 0);
    for (const ReportField& field : plan.fields) {
      uint64_t raw = 0;
      switch (field.kind) {
        case FieldKind::kButton:
          raw = held.contains(field.name) ? 1 : 0;
          break;
        case FieldKind::kHat: {
          auto on = [&](const char* suffix) {
            return held.contains(field.name + suffix) ? 1 : 0;
          };
          const int step = HatStep(on("_U") - on("_D"), on("_R") - on("_L"));
          raw = step < 0 ? (field.logical_min > 0
                                ? 0
                                : static_cast<uint64_t>(field.logical_max + 1))
                         : static_cast<uint64_t>(field.logical_min + step);
          break;
        }
        case FieldKind::kAxis: {
          auto it = axes.find(field.name);
          const double value = it == axes.end() ? 0.0 : it->second;
          const double range =
              static_cast<double>(field.logical_max - field.logical_min);
          raw = static_cast<uint64_t>(std::llround((value + 1) / 2 * range) +
                                      field.logical_min);
          break;
        }
      }
      WriteBits(out, field.bit, field.size, raw);
    }
    return out;
  }

  // Sends a report when the state changed what the device reports.
  void Update() {
    std::vector<uint8_t> next = BuildReport();
    if (next == report) return;
    report = std::move(next);
    ++version;
  }
};

SimulatedDevice MakeDevice(std::string layout_id, std::string label,
                           uint16_t product_id, std::string product,
                           std::string path,
                           std::span<const uint8_t> descriptor) {
  SimulatedDevice device;
  device.layout_id = std::move(layout_id);
  device.label = std::move(label);
  device.info.vendor_id = kSaitekVendor;
  device.info.product_id = product_id;
  device.info.product = std::move(product);
  device.info.manufacturer = "Mad Catz";
  device.info.path = std::move(path);
  device.info.usage_page = 0x01;  // Generic Desktop
  device.info.usage = 0x04;       // Joystick
  device.descriptor = descriptor;
  std::vector<ReportPlan> plans = ParseReportDescriptor(descriptor);
  device.plan = std::move(plans.front());
  uint64_t bits = 0;
  for (const ReportField& field : device.plan.fields) {
    bits = std::max(bits, field.bit + field.size);
  }
  device.report_size = static_cast<size_t>((bits + 7) / 8);
  device.report = device.BuildReport();
  return device;
}

}  // namespace

struct SimulatedX56State {
  std::mutex mutex;
  std::vector<SimulatedDevice> devices;

  // REQUIRES: mutex held.
  SimulatedDevice* Find(std::string_view layout_id) {
    for (SimulatedDevice& device : devices) {
      if (device.layout_id == layout_id) return &device;
    }
    return nullptr;
  }
};

namespace {

Error UnknownLayout(std::string_view layout_id) {
  return Error("there is no simulated controller \"" + std::string(layout_id) +
               "\"; the simulated ones are x56-stick and x56-throttle");
}

// One open simulated device: a read answers the device's newest report once,
// then nothing until it sends another.
class SimulatedHandle final : public HidDevice {
 public:
  SimulatedHandle(std::shared_ptr<SimulatedX56State> state, size_t index)
      : state_(std::move(state)), index_(index) {}

  Status SetNonBlocking() override { return Ok(); }

  Result<size_t> Read(std::span<uint8_t> buffer) override {
    std::lock_guard lock(state_->mutex);
    const SimulatedDevice& device = state_->devices[index_];
    if (delivered_ && *delivered_ == device.version) return size_t{0};
    delivered_ = device.version;
    const size_t n = std::min(device.report.size(), buffer.size());
    std::copy_n(device.report.begin(), n, buffer.begin());
    return n;
  }

  Result<size_t> ReportDescriptor(std::span<uint8_t> buffer) override {
    std::lock_guard lock(state_->mutex);
    const SimulatedDevice& device = state_->devices[index_];
    const size_t n = std::min(device.descriptor.size(), buffer.size());
    std::copy_n(device.descriptor.begin(), n, buffer.begin());
    return n;
  }

 private:
  std::shared_ptr<SimulatedX56State> state_;
  size_t index_;
  std::optional<uint64_t> delivered_;  // version of the last report read
};

}  // namespace

std::span<const uint8_t> X56StickDescriptor() { return kStickDescriptor; }
std::span<const uint8_t> X56ThrottleDescriptor() { return kThrottleDescriptor; }

SimulatedX56::SimulatedX56(std::unique_ptr<HidBackend> real)
    : state_(std::make_shared<SimulatedX56State>()), real_(std::move(real)) {
  state_->devices.push_back(MakeDevice("x56-stick", "X-56 stick", 0x2221,
                                       "Saitek Pro Flight X-56 Rhino Stick",
                                       kSimulatedStickPath, kStickDescriptor));
  state_->devices.push_back(MakeDevice("x56-throttle", "X-56 throttle", 0xA221,
                                       "Saitek Pro Flight X-56 Rhino Throttle",
                                       kSimulatedThrottlePath,
                                       kThrottleDescriptor));
}

SimulatedX56::~SimulatedX56() = default;

Status SimulatedX56::Press(std::string_view layout_id, std::string_view control,
                           bool down) {
  std::lock_guard lock(state_->mutex);
  SimulatedDevice* device = state_->Find(layout_id);
  if (device == nullptr) return UnknownLayout(layout_id);
  if (!device->HasField(control, FieldKind::kButton) &&
      !device->HasHatDirection(control)) {
    if (device->HasField(control, FieldKind::kAxis)) {
      return Error(std::string(control) + " is an axis of the simulated " +
                   device->label + ": move it with demo.move");
    }
    return Error("the simulated " + device->label +
                 " has no button or hat direction \"" + std::string(control) +
                 "\"");
  }
  if (down) {
    device->held.emplace(control);
  } else if (auto it = device->held.find(control); it != device->held.end()) {
    device->held.erase(it);
  }
  device->Update();
  return Ok();
}

Status SimulatedX56::Move(std::string_view layout_id, std::string_view control,
                          double value) {
  std::lock_guard lock(state_->mutex);
  SimulatedDevice* device = state_->Find(layout_id);
  if (device == nullptr) return UnknownLayout(layout_id);
  if (!device->HasField(control, FieldKind::kAxis)) {
    return Error("the simulated " + device->label + " has no axis \"" +
                 std::string(control) + "\"");
  }
  if (!(value >= -1 && value <= 1)) {
    std::ostringstream text;
    text << "an axis moves from -1 to 1, not to " << value;
    return Error(text.str());
  }
  device->axes.insert_or_assign(std::string(control), value);
  device->Update();
  return Ok();
}

Result<std::vector<uint8_t>> SimulatedX56::CurrentReport(
    std::string_view layout_id) const {
  std::lock_guard lock(state_->mutex);
  SimulatedDevice* device = state_->Find(layout_id);
  if (device == nullptr) return UnknownLayout(layout_id);
  return device->report;
}

Status SimulatedX56::Init() {
  if (real_ != nullptr && !real_initialised_) {
    real_initialised_ = real_->Init().ok();
  }
  return Ok();
}

Result<std::vector<HidDeviceInfo>> SimulatedX56::Enumerate() {
  std::vector<HidDeviceInfo> devices;
  {
    std::lock_guard lock(state_->mutex);
    for (const SimulatedDevice& device : state_->devices) {
      devices.push_back(device.info);
    }
  }
  if (real_ != nullptr && !real_initialised_) {
    real_initialised_ = real_->Init().ok();
  }
  if (real_initialised_) {
    Result<std::vector<HidDeviceInfo>> real = real_->Enumerate();
    if (real) devices.insert(devices.end(), real->begin(), real->end());
  }
  return devices;
}

Result<std::unique_ptr<HidDevice>> SimulatedX56::Open(const std::string& path) {
  {
    std::lock_guard lock(state_->mutex);
    for (size_t i = 0; i < state_->devices.size(); ++i) {
      if (state_->devices[i].info.path == path) {
        return std::unique_ptr<HidDevice>(
            std::make_unique<SimulatedHandle>(state_, i));
      }
    }
  }
  if (real_ == nullptr) {
    return Error("Failed to open a device with path '" + path +
                 "': No such file or directory");
  }
  if (!real_initialised_) {
    Status init = real_->Init();
    if (!init) return Error(init.error());
    real_initialised_ = true;
  }
  return real_->Open(path);
}

}  // namespace stickwise
