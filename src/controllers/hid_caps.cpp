/*
 * Writes a HID report descriptor, byte by byte, from a list of input fields. The usable fields are
 * sorted by report ID and bit; then a cursor walks each report, filling gaps with constant padding
 * and skipping a field that starts before it. Item encodes an item with its data, and Globals
 * stands in front of it to drop global items that would repeat the value in force. Both append to
 * one vector, so the order of calls is the order of items.
 */
#include "controllers/hid_caps.h"

#include <algorithm>
#include <map>
#include <optional>

namespace stickwise {
namespace {

// Short item prefixes with the size bits clear (HID 1.11, 6.2.2).
constexpr uint8_t kInput = 0x80;
constexpr uint8_t kCollection = 0xA0;
constexpr uint8_t kEndCollection = 0xC0;
constexpr uint8_t kUsagePage = 0x04;
constexpr uint8_t kLogicalMinimum = 0x14;
constexpr uint8_t kLogicalMaximum = 0x24;
constexpr uint8_t kReportSize = 0x74;
constexpr uint8_t kReportId = 0x84;
constexpr uint8_t kReportCount = 0x94;
constexpr uint8_t kUsage = 0x08;
constexpr uint8_t kUsageMinimum = 0x18;
constexpr uint8_t kUsageMaximum = 0x28;

constexpr uint8_t kApplication = 0x01;
constexpr uint8_t kConstantVariable = 0x03;

// Appends one short item whose data holds `value` in the fewest of 1, 2 or 4
// bytes, little-endian: read as a signed number when `is_signed`, else as an
// unsigned one.
void Item(std::vector<uint8_t>& out, uint8_t prefix, int64_t value,
          bool is_signed = false) {
  int bytes = 4;
  // 255 fits one byte when unsigned but takes two when signed, since a lone 0xFF would read back
  // as -1: a logical maximum of 255 becomes 26 FF 00.
  if (is_signed ? (value >= -128 && value <= 127) : (value <= 0xFF)) {
    bytes = 1;
  } else if (is_signed ? (value >= -32768 && value <= 32767)
                       : (value <= 0xFFFF)) {
    bytes = 2;
  }
  // The two size bits hold 0 to 3, and 3 stands for four bytes.
  out.push_back(static_cast<uint8_t>(prefix | (bytes == 4 ? 3 : bytes)));
  const auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// The global items in force, so that each is written only when it changes.
class Globals {
 public:
  explicit Globals(std::vector<uint8_t>& out) : out_(out) {}

  void Set(uint8_t prefix, int64_t value, bool is_signed = false) {
    // The first value of a prefix is written even when it is 0, as nothing is in force before it.
    auto [it, added] = values_.try_emplace(prefix, value);
    if (!added && it->second == value) return;
    it->second = value;
    Item(out_, prefix, value, is_signed);
  }

 private:
  std::vector<uint8_t>& out_;
  std::map<uint8_t, int64_t> values_;
};

}  // namespace

std::vector<uint8_t> DescriptorFromCaps(uint16_t usage_page, uint16_t usage,
                                        std::span<const HidCapsField> fields) {
  std::vector<const HidCapsField*> order;
  for (const HidCapsField& field : fields) {
    if (field.size > 0 && field.count > 0) order.push_back(&field);
  }
  // The sort is stable so that, of two fields at the same bit, the one listed first is kept.
  std::stable_sort(order.begin(), order.end(),
                   [](const HidCapsField* a, const HidCapsField* b) {
                     if (a->report_id != b->report_id)
                       return a->report_id < b->report_id;
                     return a->bit < b->bit;
                   });

  std::vector<uint8_t> out;
  Globals globals(out);
  globals.Set(kUsagePage, usage_page);
  Item(out, kUsage, usage);
  Item(out, kCollection, kApplication);
  std::optional<uint8_t> report;
  uint64_t cursor = 0;  // the first bit of the current report not yet declared
  for (const HidCapsField* field : order) {
    if (report != field->report_id) {
      report = field->report_id;
      cursor = 0;
      if (*report != 0) Item(out, kReportId, *report);
    }
    // A partial overlap is dropped too, before any of the field's own items are written.
    if (field->bit < cursor) continue;
    // Padding goes before the field's usages, because an Input item uses up the usages pending
    // before it. With the cursor at 3 and a field at bit 37, it is one position of 34 bits.
    if (field->bit > cursor) {
      globals.Set(kReportSize, field->bit - cursor);
      globals.Set(kReportCount, 1);
      Item(out, kInput, kConstantVariable);
    }
    globals.Set(kUsagePage, field->usage_page);
    if (field->is_range) {
      Item(out, kUsageMinimum, field->usage_min);
      Item(out, kUsageMaximum, field->usage_max);
    } else {
      Item(out, kUsage, field->usage_min);
    }
    globals.Set(kLogicalMinimum, field->logical_min, /*is_signed=*/true);
    globals.Set(kLogicalMaximum, field->logical_max, /*is_signed=*/true);
    globals.Set(kReportSize, field->size);
    globals.Set(kReportCount, field->count);
    Item(out, kInput, field->flags);
    // Computed in 64 bits, since width times count can exceed 32.
    cursor = uint64_t{field->bit} + uint64_t{field->size} * field->count;
  }
  out.push_back(kEndCollection);
  return out;
}

}  // namespace stickwise
