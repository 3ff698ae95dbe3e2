// A report descriptor rebuilt from a device's input capabilities.
//
// Where the platform keeps a device's report descriptor to itself (Windows
// hands out only the capabilities its HID parser derived from it), the back
// end lists the input fields it can learn (usage page and usages, report ID,
// bit position, width, count, logical extents, the Input item's flags) and
// DescriptorFromCaps writes them back as a report descriptor. The shared
// parser and decoder (report_descriptor.h) then read that descriptor as they
// read a device's own, so both platforms name and decode controls with one
// piece of code.
//
// What the rebuilt descriptor keeps: every listed field at its bit position,
// with its usages, width, count, logical extents and Input flags, and the
// padding between fields. What it leaves out: output and feature reports,
// collections below the top one, units, physical extents and anything the
// parser ignores anyway. Report IDs come in ascending order (the
// capabilities do not say in which order the device declared them), and
// within a report the fields come in bit order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace stickwise {

// One input field as the platform's HID parser describes it.
struct HidCapsField {
  uint8_t report_id = 0;
  // Offset of the first bit within the report data, counted after the
  // report ID byte (when reports are numbered).
  uint32_t bit = 0;
  // Width of one position in bits, and the number of positions.
  uint32_t size = 1;
  uint32_t count = 1;
  uint16_t usage_page = 0;
  // A range gives position i the usage usage_min + i (up to usage_max);
  // otherwise every position has usage_min.
  bool is_range = false;
  uint16_t usage_min = 0;
  uint16_t usage_max = 0;
  int32_t logical_min = 0;
  int32_t logical_max = 1;
  // The data of the device's Input item (Data/Constant, Variable,
  // Absolute, Null state, ...).
  uint16_t flags = 0x02;

  bool operator==(const HidCapsField&) const = default;
};

// The top-level collection's usage and the input fields, as a report
// descriptor: Usage Page, Usage, Collection (Application), then per report
// ID (ascending) its Report ID item (unless 0) and its fields in bit order,
// with constant padding items for the gaps, then End Collection. A field
// with no positions, no width, or bits already taken by an earlier field of
// its report (an alias of the same bits) is left out.
std::vector<uint8_t> DescriptorFromCaps(uint16_t usage_page, uint16_t usage,
                                        std::span<const HidCapsField> fields);

}  // namespace stickwise
