#include "controllers/report_descriptor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace stickwise {
namespace {

// Short item tags (prefix with the size bits cleared).
constexpr uint8_t kUsagePage = 0x04;
constexpr uint8_t kLogicalMinimum = 0x14;
constexpr uint8_t kLogicalMaximum = 0x24;
constexpr uint8_t kReportSize = 0x74;
constexpr uint8_t kReportCount = 0x94;
constexpr uint8_t kReportId = 0x84;
constexpr uint8_t kUsage = 0x08;
constexpr uint8_t kUsageMinimum = 0x18;
constexpr uint8_t kUsageMaximum = 0x28;
constexpr uint8_t kInput = 0x80;
constexpr uint8_t kOutput = 0x90;
constexpr uint8_t kFeature = 0xB0;
constexpr uint8_t kCollection = 0xA0;
constexpr uint8_t kEndCollection = 0xC0;
constexpr uint8_t kLongItem = 0xFE;

constexpr uint32_t kGenericDesktopPage = 0x01;
constexpr uint32_t kButtonPage = 0x09;
constexpr uint32_t kHatSwitch = 0x39;
constexpr uint32_t kSlider = 0x36;
constexpr uint32_t kDial = 0x37;

constexpr const char* kAxisNames[] = {"JOY_X",  "JOY_Y",  "JOY_Z",
                                      "JOY_RX", "JOY_RY", "JOY_RZ"};

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return b > std::numeric_limits<uint64_t>::max() - a
             ? std::numeric_limits<uint64_t>::max()
             : a + b;
}

// The item's data as a two's-complement number of its own width.
int64_t SignedData(uint32_t data, size_t length) {
  switch (length) {
    case 1:
      return static_cast<int8_t>(data);
    case 2:
      return static_cast<int16_t>(data);
    case 4:
      return static_cast<int32_t>(data);
    default:
      return 0;
  }
}

class DescriptorParser {
 public:
  std::vector<ReportPlan> Parse(std::span<const uint8_t> bytes) {
    size_t i = 0;
    while (i < bytes.size() && !refused_) {
      const uint8_t prefix = bytes[i];
      if (prefix == kLongItem) {
        const size_t length = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        i += 3 + length;
        continue;
      }
      const size_t length = (prefix & 3) == 3 ? 4 : (prefix & 3);
      uint32_t data = 0;
      for (size_t k = 0; k < length; ++k) {
        if (i + 1 + k < bytes.size()) {
          data |= static_cast<uint32_t>(bytes[i + 1 + k]) << (8 * k);
        }
      }
      i += 1 + length;
      Act(prefix & 0xFC, data, length);
    }
    if (refused_) return {};
    return std::move(plans_);
  }

 private:
  void Act(uint8_t tag, uint32_t data, size_t length) {
    switch (tag) {
      case kUsagePage:
        usage_page_ = data;
        break;
      case kLogicalMinimum:
        logical_min_ = SignedData(data, length);
        break;
      case kLogicalMaximum:
        logical_max_ = SignedData(data, length);
        break;
      case kReportSize:
        report_size_ = data;
        break;
      case kReportCount:
        report_count_ = data;
        break;
      case kReportId:
        report_id_ = data;
        break;
      case kUsage:
        usages_.push_back(data);
        break;
      case kUsageMinimum:
        usage_min_ = data;
        break;
      case kUsageMaximum:
        usage_max_ = data;
        break;
      case kInput:
        DeclareInput(data);
        ClearLocals();
        break;
      case kOutput:
      case kFeature:
      case kCollection:
      case kEndCollection:
        ClearLocals();
        break;
      default:
        break;
    }
  }

  void ClearLocals() {
    usages_.clear();
    usage_min_.reset();
    usage_max_.reset();
  }

  // The plan of the current report ID, made on first use.
  size_t PlanIndex() {
    if (last_plan_ < plans_.size() &&
        plans_[last_plan_].report_id == report_id_) {
      return last_plan_;
    }
    for (size_t p = 0; p < plans_.size(); ++p) {
      if (plans_[p].report_id == report_id_) return last_plan_ = p;
    }
    plans_.push_back(ReportPlan{report_id_, {}});
    offsets_.push_back(0);
    return last_plan_ = plans_.size() - 1;
  }

  void DeclareInput(uint32_t flags) {
    const size_t p = PlanIndex();
    const uint64_t start = offsets_[p];
    offsets_[p] = SaturatingAdd(
        start, static_cast<uint64_t>(report_size_) * report_count_);
    if (flags & 1) return;  // Constant: padding

    for (uint64_t t = 0; t < report_count_; ++t) {
      if (++positions_ > kMaxPositions) {
        refused_ = true;
        return;
      }
      uint64_t usage = 0;
      // Past the end of the usage list (or with no usage at all) every
      // position has the same usage as the one before.
      bool repeats = false;
      if (!usages_.empty()) {
        repeats = t + 1 >= usages_.size();
        usage = usages_[std::min<uint64_t>(t, usages_.size() - 1)];
      } else if (usage_min_) {
        usage = *usage_min_ + t;
        if (usage_max_ && usage > *usage_max_) break;
      } else {
        repeats = true;
      }
      uint64_t page = usage_page_;
      uint64_t id = usage;
      if (usage > 0xFFFF) {
        page = (usage >> 16) & 0xFFFF;
        id = usage & 0xFFFF;
      }
      ReportField field;
      if (!NameField(page, id, field)) {
        // A usage that names no control names none at the next position
        // either.
        if (repeats) break;
        continue;
      }
      if (++field_count_ > kMaxFields) {
        refused_ = true;
        return;
      }
      field.bit = SaturatingAdd(start, t * report_size_);
      field.size = report_size_;
      field.logical_min = logical_min_;
      field.logical_max = logical_max_;
      plans_[p].fields.push_back(std::move(field));
    }
  }

  // Gives `field` its kind and name, or answers false for usages that give
  // no field. Counts hats and sliders.
  bool NameField(uint64_t page, uint64_t id, ReportField& field) {
    if (page == kButtonPage) {
      field.kind = FieldKind::kButton;
      field.name = "JOY_BTN" + std::to_string(id);
      return true;
    }
    if (page != kGenericDesktopPage) return false;
    if (id == kHatSwitch) {
      field.kind = FieldKind::kHat;
      field.name = "JOY_BTN_POV" + std::to_string(++hats_);
      return true;
    }
    if (id >= 0x30 && id <= 0x35) {
      field.kind = FieldKind::kAxis;
      field.name = kAxisNames[id - 0x30];
      return true;
    }
    if (id == kSlider || id == kDial) {
      if (++sliders_ > 2) return false;
      field.kind = FieldKind::kAxis;
      field.name = "JOY_SLIDER" + std::to_string(sliders_);
      return true;
    }
    return false;
  }

  // Global items.
  uint32_t usage_page_ = 0;
  int64_t logical_min_ = 0;
  int64_t logical_max_ = 0;
  uint32_t report_size_ = 0;
  uint32_t report_count_ = 0;
  uint32_t report_id_ = 0;
  // Local items.
  std::vector<uint32_t> usages_;
  std::optional<uint32_t> usage_min_;
  std::optional<uint32_t> usage_max_;
  // Counters over the whole descriptor, across report IDs.
  uint64_t hats_ = 0;
  uint64_t sliders_ = 0;
  size_t field_count_ = 0;
  size_t positions_ = 0;
  // Past a limit: the whole descriptor gives no plans.
  bool refused_ = false;
  // offsets_[p] is the next free bit of plans_[p]'s report.
  std::vector<ReportPlan> plans_;
  std::vector<uint64_t> offsets_;
  size_t last_plan_ = 0;
};

// `size` bits from bit `bit` of `data`, least significant first; bits past
// the end read as 0. REQUIRES: size <= 64.
uint64_t ReadBits(std::span<const uint8_t> data, uint64_t bit, uint32_t size) {
  uint64_t byte = bit >> 3;
  if (byte >= data.size() || size == 0) return 0;
  const unsigned shift = bit & 7;
  uint64_t value = data[byte] >> shift;
  unsigned have = 8 - shift;
  for (++byte; have < size && byte < data.size(); ++byte, have += 8) {
    value |= static_cast<uint64_t>(data[byte]) << have;
  }
  if (size < 64) value &= (uint64_t{1} << size) - 1;
  return value;
}

// Reads the fields of one report. A report of up to 256 bytes (every report
// the HID commands hand over) is copied with eight zero bytes after it, so
// that a field of up to 57 bits is one eight-byte load.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> data) : data_(data) {
    if (data.size() <= kFastSize) {
      if (!data.empty()) std::memcpy(padded_, data.data(), data.size());
      std::memset(padded_ + data.size(), 0, 8);
      fast_ = true;
    }
  }

  // REQUIRES: size <= 64.
  uint64_t Read(uint64_t bit, uint32_t size) const {
    const uint64_t byte = bit >> 3;
    if (!fast_ || size > 57 || byte >= data_.size()) {
      return ReadBits(data_, bit, size);
    }
    const uint8_t* p = padded_ + byte;
    uint64_t word;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, p, sizeof word);
    } else {
      word = 0;
      for (int k = 7; k >= 0; --k) word = word << 8 | p[k];
    }
    return (word >> (bit & 7)) & ((uint64_t{1} << size) - 1);
  }

 private:
  static constexpr size_t kFastSize = 256;
  std::span<const uint8_t> data_;
  bool fast_ = false;
  uint8_t padded_[kFastSize + 8];
};

// A field's bits as a two's-complement number of its width.
int64_t SignExtend(uint64_t bits, uint32_t size) {
  if (size == 0 || size >= 64) return static_cast<int64_t>(bits);
  return static_cast<int64_t>(bits << (64 - size)) >> (64 - size);
}

// Directions of a hat per step of 45 degrees clockwise from up.
constexpr const char* kHatDirections[8][2] = {
    {"_U", nullptr}, {"_U", "_R"}, {"_R", nullptr}, {"_R", "_D"},
    {"_D", nullptr}, {"_D", "_L"}, {"_L", nullptr}, {"_L", "_U"}};

// Enters buttons and hat directions into a state, each name once. A report
// lights a few; a long list (a hostile descriptor can make thousands) is
// checked through a set rather than by searching.
class ButtonWriter {
 public:
  explicit ButtonWriter(ControlState& state) : state_(state) {}

  void TurnOn(std::string_view name) {
    std::vector<std::string>& on = state_.buttons;
    if (on.size() < kSearchLimit) {
      if (std::find(on.begin(), on.end(), name) != on.end()) return;
    } else {
      if (seen_.empty()) seen_.insert(on.begin(), on.end());
      if (!seen_.emplace(name).second) return;
    }
    if (on.capacity() == 0) on.reserve(8);
    on.emplace_back(name);
  }

 private:
  static constexpr size_t kSearchLimit = 32;
  ControlState& state_;
  std::unordered_set<std::string> seen_;
};

// The index of an axis name among the eight the parser gives, or -1.
int AxisSlot(std::string_view name) {
  if (name.size() == 5 && name.starts_with("JOY_")) {
    return name[4] == 'X' ? 0 : name[4] == 'Y' ? 1 : name[4] == 'Z' ? 2 : -1;
  }
  if (name.size() == 6 && name.starts_with("JOY_R")) {
    return name[5] == 'X' ? 3 : name[5] == 'Y' ? 4 : name[5] == 'Z' ? 5 : -1;
  }
  if (name.size() == 11 && name.starts_with("JOY_SLIDER")) {
    return name[10] == '1' ? 6 : name[10] == '2' ? 7 : -1;
  }
  return -1;
}

// Enters axis values into a state, each name once, the last value winning.
// Remembers where each of the eight known names sits, so a report decodes
// without searching; other names (only in hand-made plans) are searched.
class AxisWriter {
 public:
  explicit AxisWriter(ControlState& state) : state_(state) {}

  void Set(const std::string& name, double value) {
    const int slot = AxisSlot(name);
    if (slot >= 0 && index_[slot] >= 0) {
      state_.axes[static_cast<size_t>(index_[slot])].second = value;
      return;
    }
    if (slot < 0) {
      for (auto& [axis, old] : state_.axes) {
        if (axis == name) {
          old = value;
          return;
        }
      }
    }
    if (state_.axes.capacity() == 0) state_.axes.reserve(8);
    if (slot >= 0) index_[slot] = static_cast<int>(state_.axes.size());
    state_.axes.emplace_back(name, value);
  }

 private:
  ControlState& state_;
  int index_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace

std::string_view FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kButton:
      return "button";
    case FieldKind::kHat:
      return "hat";
    case FieldKind::kAxis:
      return "axis";
  }
  return "button";
}

std::vector<ReportPlan> ParseReportDescriptor(
    std::span<const uint8_t> descriptor) {
  return DescriptorParser().Parse(descriptor);
}

bool HasDecodableFields(std::span<const ReportPlan> plans) {
  return std::any_of(plans.begin(), plans.end(), [](const ReportPlan& plan) {
    return !plan.fields.empty();
  });
}

bool ControlState::IsOn(std::string_view name) const {
  return std::find(buttons.begin(), buttons.end(), name) != buttons.end();
}

std::optional<double> ControlState::Axis(std::string_view name) const {
  for (const auto& [axis, value] : axes) {
    if (axis == name) return value;
  }
  return std::nullopt;
}

ControlState DecodeReport(const ReportPlan& plan,
                          std::span<const uint8_t> data) {
  ControlState state;
  ButtonWriter buttons(state);
  AxisWriter axes(state);
  const FieldReader reader(data);
  for (const ReportField& field : plan.fields) {
    const uint32_t size = std::min<uint32_t>(field.size, 64);
    const uint64_t bits = reader.Read(field.bit, size);
    switch (field.kind) {
      case FieldKind::kButton:
        if (bits != 0) buttons.TurnOn(field.name);
        break;
      case FieldKind::kHat: {
        // Position from the logical minimum, or nothing when centred.
        uint64_t step = 0;
        if (field.logical_min < 0) {
          const int64_t value = SignExtend(bits, size);
          if (value < field.logical_min || value > field.logical_max) break;
          step = static_cast<uint64_t>(value) -
                 static_cast<uint64_t>(field.logical_min);
        } else {
          if (field.logical_max < 0 ||
              bits < static_cast<uint64_t>(field.logical_min) ||
              bits > static_cast<uint64_t>(field.logical_max)) {
            break;
          }
          step = bits - static_cast<uint64_t>(field.logical_min);
        }
        for (const char* suffix : kHatDirections[step % 8]) {
          if (suffix != nullptr) buttons.TurnOn(field.name + suffix);
        }
        break;
      }
      case FieldKind::kAxis: {
        const int64_t range = field.logical_max - field.logical_min;
        if (range <= 0) break;
        const double value = field.logical_min < 0
                                 ? static_cast<double>(SignExtend(bits, size))
                                 : static_cast<double>(bits);
        axes.Set(field.name, (value - static_cast<double>(field.logical_min)) /
                                     static_cast<double>(range) * 2 -
                                 1);
        break;
      }
    }
  }
  return state;
}

SelectedPlan SelectPlan(std::span<const ReportPlan> plans,
                        std::span<const uint8_t> raw) {
  if (plans.empty()) return {nullptr, raw};
  const bool numbered =
      std::any_of(plans.begin(), plans.end(),
                  [](const ReportPlan& plan) { return plan.report_id != 0; });
  if (!numbered) return {&plans.front(), raw};
  if (raw.empty()) return {&plans.front(), raw};
  for (const ReportPlan& plan : plans) {
    if (plan.report_id == raw[0]) return {&plan, raw.subspan(1)};
  }
  return {&plans.front(), raw.subspan(1)};
}

ControlState DecodeRawReport(std::span<const ReportPlan> plans,
                             std::span<const uint8_t> raw) {
  SelectedPlan selected = SelectPlan(plans, raw);
  if (selected.plan == nullptr) return {};
  return DecodeReport(*selected.plan, selected.data);
}

Json ToJson(const ControlState& state) {
  Json axes = Json::object();
  for (const auto& [name, value] : state.axes) axes[name] = value;
  return Json{{"buttons", state.buttons}, {"axes", std::move(axes)}};
}

Json ToJson(const ReportPlan& plan) {
  Json fields = Json::array();
  for (const ReportField& field : plan.fields) {
    fields.push_back(Json{{"bit", field.bit},
                          {"size", field.size},
                          {"kind", FieldKindName(field.kind)},
                          {"name", field.name},
                          {"logicalMin", field.logical_min},
                          {"logicalMax", field.logical_max}});
  }
  return Json{{"reportId", plan.report_id}, {"fields", std::move(fields)}};
}

}  // namespace stickwise
