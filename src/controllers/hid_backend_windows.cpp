// The hidapi back end's Windows pieces (hidapi_common.h): hidapi's Windows
// library reads devices and reports. The system keeps report descriptors to
// itself, so the descriptor is rebuilt from what its HID parser tells about the
// same device (the input capabilities of its preparsed data; hid_caps.h).
//
// The capabilities give each field's usages, width, count and extents but
// not its bit position; that is found by asking the parser to set the
// field's first position to 1 in an empty report and looking for the bit
// that came on.
// clang-format off
// windows.h first: the system's HID headers need its types; hidsdi.h
// brings in the parser's headers in the order they need. mingw-w64's HID
// headers declare C functions without saying so to C++.
#include <windows.h>
extern "C" {
#include <hidsdi.h>
}
// clang-format on
#include <hidapi/hidapi.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/windows_text.h"
#include "controllers/hid_backend.h"
#include "controllers/hid_caps.h"
#include "controllers/hidapi_common.h"

namespace stickwise {
namespace {

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                          static_cast<int>(text.size()), wide.data(), n);
  }
  return wide;
}

// The system parser's description of one device, released on destruction.
class PreparsedData {
 public:
  PreparsedData() = default;
  ~PreparsedData() {
    if (data_ != nullptr) ::HidD_FreePreparsedData(data_);
  }
  PreparsedData(const PreparsedData&) = delete;
  PreparsedData& operator=(const PreparsedData&) = delete;

  // Fails with the system's text.
  Status Load(const std::string& path) {
    // No access rights are needed to ask about a device, and asking with
    // none works while another program holds it open.
    HANDLE handle = ::CreateFileW(Utf8ToWide(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return Error("cannot open " + path + " to read its report layout: " +
                   WindowsErrorText(::GetLastError()));
    }
    const BOOLEAN loaded = ::HidD_GetPreparsedData(handle, &data_);
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (!loaded) {
      data_ = nullptr;
      return Error("cannot read the report layout of " + path + ": " +
                   WindowsErrorText(error));
    }
    return Ok();
  }

  PHIDP_PREPARSED_DATA get() const { return data_; }

 private:
  PHIDP_PREPARSED_DATA data_ = nullptr;
};

// The bit, counted after the report ID byte, of the first bit that is on in
// `report`; nothing when none is.
std::optional<uint32_t> FirstBitOn(const std::vector<char>& report) {
  for (size_t byte = 1; byte < report.size(); ++byte) {
    const auto value = static_cast<uint8_t>(report[byte]);
    if (value == 0) continue;
    for (uint32_t bit = 0; bit < 8; ++bit) {
      if (value & (1u << bit))
        return static_cast<uint32_t>((byte - 1) * 8 + bit);
    }
  }
  return std::nullopt;
}

// An empty input report of `length` bytes for `report_id`.
std::vector<char> EmptyReport(USHORT length, UCHAR report_id) {
  std::vector<char> report(std::max<USHORT>(length, 1), 0);
  report[0] = static_cast<char>(report_id);
  return report;
}

// Where the first position of a button capability starts, found by
// pressing its first usage.
std::optional<uint32_t> ButtonBit(const HIDP_BUTTON_CAPS& cap, USAGE usage,
                                  const HIDP_CAPS& caps,
                                  PHIDP_PREPARSED_DATA data) {
  std::vector<char> report =
      EmptyReport(caps.InputReportByteLength, cap.ReportID);
  USAGE usages[] = {usage};
  ULONG count = 1;
  const NTSTATUS status = ::HidP_SetUsages(
      HidP_Input, cap.UsagePage, cap.LinkCollection, usages, &count, data,
      report.data(), static_cast<ULONG>(report.size()));
  if (status != HIDP_STATUS_SUCCESS) return std::nullopt;
  return FirstBitOn(report);
}

// Where the first position of a value capability starts, found by setting
// it to 1 (for an array of values, its first element).
std::optional<uint32_t> ValueBit(const HIDP_VALUE_CAPS& cap, USAGE usage,
                                 const HIDP_CAPS& caps,
                                 PHIDP_PREPARSED_DATA data) {
  std::vector<char> report =
      EmptyReport(caps.InputReportByteLength, cap.ReportID);
  NTSTATUS status;
  if (!cap.IsRange && cap.ReportCount > 1) {
    const size_t bits = size_t{cap.BitSize} * cap.ReportCount;
    std::vector<char> values((bits + 7) / 8, 0);
    values[0] = 1;
    status = ::HidP_SetUsageValueArray(
        HidP_Input, cap.UsagePage, cap.LinkCollection, usage, values.data(),
        static_cast<USHORT>(values.size()), data, report.data(),
        static_cast<ULONG>(report.size()));
  } else {
    status = ::HidP_SetUsageValue(HidP_Input, cap.UsagePage, cap.LinkCollection,
                                  usage, 1, data, report.data(),
                                  static_cast<ULONG>(report.size()));
  }
  if (status != HIDP_STATUS_SUCCESS) return std::nullopt;
  return FirstBitOn(report);
}

// The input fields of the device the parser describes. Button arrays
// (a field that holds the numbers of the buttons down, which joysticks do
// not use) and fields whose position cannot be found are left out.
std::vector<HidCapsField> InputFields(const HIDP_CAPS& caps,
                                      PHIDP_PREPARSED_DATA data) {
  std::vector<HidCapsField> fields;
  constexpr USHORT kVariable = 0x02;

  std::vector<HIDP_BUTTON_CAPS> buttons(caps.NumberInputButtonCaps);
  USHORT button_count = caps.NumberInputButtonCaps;
  if (button_count > 0 &&
      ::HidP_GetButtonCaps(HidP_Input, buttons.data(), &button_count, data) !=
          HIDP_STATUS_SUCCESS) {
    button_count = 0;
  }
  for (USHORT i = 0; i < button_count; ++i) {
    const HIDP_BUTTON_CAPS& cap = buttons[i];
    if (!(cap.BitField & kVariable)) continue;
    HidCapsField field;
    field.report_id = cap.ReportID;
    field.usage_page = cap.UsagePage;
    field.is_range = cap.IsRange;
    field.usage_min = cap.IsRange ? cap.Range.UsageMin : cap.NotRange.Usage;
    field.usage_max = cap.IsRange ? cap.Range.UsageMax : cap.NotRange.Usage;
    if (field.usage_max < field.usage_min) continue;
    field.size = 1;
    field.count = field.usage_max - field.usage_min + 1u;
    field.logical_min = 0;
    field.logical_max = 1;
    field.flags = cap.BitField;
    std::optional<uint32_t> bit = ButtonBit(cap, field.usage_min, caps, data);
    if (!bit) continue;
    field.bit = *bit;
    fields.push_back(field);
  }

  std::vector<HIDP_VALUE_CAPS> values(caps.NumberInputValueCaps);
  USHORT value_count = caps.NumberInputValueCaps;
  if (value_count > 0 &&
      ::HidP_GetValueCaps(HidP_Input, values.data(), &value_count, data) !=
          HIDP_STATUS_SUCCESS) {
    value_count = 0;
  }
  for (USHORT i = 0; i < value_count; ++i) {
    const HIDP_VALUE_CAPS& cap = values[i];
    HidCapsField field;
    field.report_id = cap.ReportID;
    field.usage_page = cap.UsagePage;
    field.is_range = cap.IsRange;
    field.usage_min = cap.IsRange ? cap.Range.UsageMin : cap.NotRange.Usage;
    field.usage_max = cap.IsRange ? cap.Range.UsageMax : cap.NotRange.Usage;
    field.size = cap.BitSize;
    field.count = cap.ReportCount;
    field.logical_min = cap.LogicalMin;
    field.logical_max = cap.LogicalMax;
    field.flags = cap.BitField;
    std::optional<uint32_t> bit = ValueBit(cap, field.usage_min, caps, data);
    if (!bit) continue;
    field.bit = *bit;
    fields.push_back(field);
  }
  return fields;
}

// The report descriptor of the device at `path`, rebuilt from the parser's
// capabilities.
Result<std::vector<uint8_t>> RebuiltDescriptor(const std::string& path) {
  PreparsedData data;
  if (Status loaded = data.Load(path); !loaded) return Error(loaded.error());
  HIDP_CAPS caps{};
  if (::HidP_GetCaps(data.get(), &caps) != HIDP_STATUS_SUCCESS) {
    return Error("cannot read the report layout of " + path);
  }
  return DescriptorFromCaps(caps.UsagePage, caps.Usage,
                            InputFields(caps, data.get()));
}

// A device whose report descriptor is rebuilt from the parser's
// capabilities.
class WindowsHidDevice final : public HidapiDevice {
 public:
  using HidapiDevice::HidapiDevice;

  Result<size_t> ReportDescriptor(std::span<uint8_t> buffer) override {
    // The parser's description does not change while the device is open.
    if (!descriptor_) {
      Result<std::vector<uint8_t>> rebuilt = RebuiltDescriptor(path());
      if (!rebuilt) return Error(rebuilt.error());
      descriptor_ = std::move(rebuilt).value();
    }
    const size_t n = std::min(descriptor_->size(), buffer.size());
    std::copy_n(descriptor_->begin(), n, buffer.begin());
    return n;
  }

 private:
  std::optional<std::vector<uint8_t>> descriptor_;
};

}  // namespace

// Every path goes to the library, which says why it cannot open one.
Status CheckHidapiPath(const std::string&) { return Ok(); }

std::unique_ptr<HidDevice> MakeHidapiDevice(hid_device* device,
                                            std::string path) {
  return std::make_unique<WindowsHidDevice>(device, std::move(path));
}

}  // namespace stickwise
