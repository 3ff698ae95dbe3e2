// HID report descriptors and input reports, turned into the simulator's
// control names.
//
// A controller describes its input reports once, in its report descriptor;
// ParseReportDescriptor turns that into report plans (which bits of which
// report carry which control). Every input report is then decoded against
// its plan into a ControlState: the buttons and hat directions that are on,
// and a value on -1 ... +1 per axis. Both are pure computations on bytes: no
// I/O, no timing, and they never fail; a malformed descriptor simply yields
// fewer or odd fields, and missing report bytes read as zeros.
//
// Control names (ControlName) are the simulator's own, in decimal without
// leading zeros:
//   JOY_BTN<n>                      Button page usage n (the usage id itself)
//   JOY_BTN_POV<k>_U / _R / _D / _L  directions of hat k, hats counted from 1
//                                   across the whole descriptor
//   JOY_X JOY_Y JOY_Z JOY_RX JOY_RY JOY_RZ
//                                   Generic Desktop X ... Rz
//   JOY_SLIDER1 JOY_SLIDER2         Generic Desktop Slider and Dial, counted
//                                   together across the whole descriptor; a
//                                   third one gives no field
//
// How a descriptor is read (items per the HID class definition 1.11):
// - Long items (0xFE) are skipped. Short items carry 0, 1, 2 or 4 data bytes,
//   little-endian; bytes past the end read as 0.
// - Honoured: Usage Page, Logical Minimum/Maximum (signed, of the item's own
//   width), Report Size, Report Count, Report ID, Usage, Usage Minimum/Maximum
//   and Input. Output, Feature, Collection and End Collection only clear the
//   local items. Everything else (Push, Pop, Unit, Physical extents, ...) is
//   ignored.
// - An Input item declares one field per count position unless its Constant
//   flag is set (padding). A position's usage is the usage list's entry at
//   that index, or its last entry; else Usage Minimum + index, stopping at
//   Usage Maximum. A usage above 0xFFFF carries its own page in its upper 16
//   bits. Every other Input flag is ignored: all fields are read as variable,
//   absolute values.
// - Bit offsets are kept per report ID and advance by the whole block
//   (size x count), also for padding and positions without a field.
// - Limits no real controller comes near (the ones we know have at most a
//   few dozen fields), so that a hostile or corrupt descriptor costs little
//   memory and time and no report takes more than a fraction of a
//   millisecond to decode: a descriptor that declares more than kMaxFields
//   fields, or whose Input items have more than kMaxPositions positions to look
//   at, is refused whole. It gives no plans, like any device with nothing to
//   decode. Positions past the end of a usage list that name no control are not
//   looked at one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace stickwise {

enum class FieldKind : uint8_t { kButton, kHat, kAxis };

// "button", "hat" or "axis".
std::string_view FieldKindName(FieldKind kind);

// One field of an input report.
struct ReportField {
  // Offset of the first bit within the report data, counted after the report
  // ID byte.
  uint64_t bit = 0;
  // Width in bits. Values wider than 64 bits keep only their low 64 bits.
  uint32_t size = 0;
  FieldKind kind = FieldKind::kButton;
  // The ControlName; for a hat the base form JOY_BTN_POV<k>.
  std::string name;
  // The logical extents in force when the field was declared. A negative
  // minimum makes the field's value a signed (two's-complement) number.
  int64_t logical_min = 0;
  int64_t logical_max = 0;

  bool operator==(const ReportField&) const = default;
};

// The fields of one input report.
struct ReportPlan {
  // 0 when no Report ID item came before the fields.
  uint32_t report_id = 0;
  // In declaration order.
  std::vector<ReportField> fields;

  bool operator==(const ReportPlan&) const = default;
};

inline constexpr size_t kMaxFields = 1024;
inline constexpr size_t kMaxPositions = 65536;

// One plan per report ID that has at least one Input item, in the order in
// which each report ID received its first Input item. A plan may have no
// fields.
std::vector<ReportPlan> ParseReportDescriptor(
    std::span<const uint8_t> descriptor);

// False when the plans offer nothing to decode: no plan, or no plan with a
// field. Such a device is of no use to the live input monitor.
bool HasDecodableFields(std::span<const ReportPlan> plans);

// The decoded content of one input report. A fresh state is built for every
// report; nothing carries over from the previous one.
struct ControlState {
  // Pressed buttons and active hat directions, each once, in field order.
  std::vector<std::string> buttons;
  // Axis name to value, each name once, in the order in which the name first
  // received a value. Values are not clamped.
  std::vector<std::pair<std::string, double>> axes;

  bool IsOn(std::string_view name) const;
  // The axis's value, or nothing when the state has no such axis.
  std::optional<double> Axis(std::string_view name) const;
  bool Empty() const { return buttons.empty() && axes.empty(); }

  bool operator==(const ControlState&) const = default;
};

// Decodes the data of one report (without its report ID byte) with `plan`.
// Fields read least significant bit first; bits past the end of `data` read
// as 0. A button is on when its value is not 0. A hat whose value lies
// outside its logical extents is centred; otherwise (value - minimum) mod 8
// counts 45-degree steps clockwise from up, and a diagonal turns on both
// neighbouring directions. An axis maps its logical minimum to -1 and its
// maximum to +1 (no value when maximum <= minimum); when two fields share a
// name, the later one that yields a value wins.
ControlState DecodeReport(const ReportPlan& plan,
                          std::span<const uint8_t> data);

// The plan for one report as the device sent it, and the report's data.
struct SelectedPlan {
  const ReportPlan* plan = nullptr;  // null only when there are no plans
  std::span<const uint8_t> data;
};

// Reports are numbered when any plan has a report ID other than 0; then the
// first byte is the report ID and the data follow it, otherwise the data are
// the whole report. The plan is the one with the report's ID, or the first
// plan when none has it. `raw` must outlive the answer's `data`.
SelectedPlan SelectPlan(std::span<const ReportPlan> plans,
                        std::span<const uint8_t> raw);

// SelectPlan, then DecodeReport; an empty state when there are no plans.
ControlState DecodeRawReport(std::span<const ReportPlan> plans,
                             std::span<const uint8_t> raw);

// {"buttons": [...], "axes": {"JOY_X": 0.5, ...}}.
Json ToJson(const ControlState& state);
// {"reportId": 1, "fields": [{"bit", "size", "kind", "name", "logicalMin",
// "logicalMax"}, ...]}.
Json ToJson(const ReportPlan& plan);

}  // namespace stickwise
