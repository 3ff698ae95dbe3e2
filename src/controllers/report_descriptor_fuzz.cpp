// libFuzzer target for the report descriptor parser and the report decoder.
//
// The input is a descriptor and a report: its first byte says how many of
// the following bytes are the report, the rest is the descriptor. Parsing
// and decoding never crash, stay within their limits, and give only names of
// the control vocabulary, each button once and each axis once.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controllers/report_descriptor.h"

namespace stickwise {
namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool IsNumber(std::string_view s) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsFieldName(const ReportField& field) {
  const std::string_view name = field.name;
  switch (field.kind) {
    case FieldKind::kButton:
      return StartsWith(name, "JOY_BTN") && IsNumber(name.substr(7));
    case FieldKind::kHat:
      return StartsWith(name, "JOY_BTN_POV") && IsNumber(name.substr(11)) &&
             name.substr(11) != "0";
    case FieldKind::kAxis:
      return name == "JOY_X" || name == "JOY_Y" || name == "JOY_Z" ||
             name == "JOY_RX" || name == "JOY_RY" || name == "JOY_RZ" ||
             name == "JOY_SLIDER1" || name == "JOY_SLIDER2";
  }
  return false;
}

void CheckState(const ControlState& state) {
  std::set<std::string> buttons(state.buttons.begin(), state.buttons.end());
  Check(buttons.size() == state.buttons.size());
  std::set<std::string> axes;
  for (const auto& [name, value] : state.axes) {
    Check(axes.insert(name).second);
    Check(std::isfinite(value));
  }
}

}  // namespace
}  // namespace stickwise

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stickwise;
  if (size == 0) return 0;
  std::span<const uint8_t> input(data + 1, size - 1);
  const size_t report_size = std::min<size_t>(data[0], input.size());
  std::span<const uint8_t> report = input.first(report_size);
  std::span<const uint8_t> descriptor = input.subspan(report_size);

  std::vector<ReportPlan> plans = ParseReportDescriptor(descriptor);
  size_t fields = 0;
  std::set<uint32_t> ids;
  for (const ReportPlan& plan : plans) {
    Check(ids.insert(plan.report_id).second);
    fields += plan.fields.size();
    for (const ReportField& field : plan.fields) Check(IsFieldName(field));
    CheckState(DecodeReport(plan, report));
  }
  Check(fields <= kMaxFields);
  Check(HasDecodableFields(plans) == (fields > 0));
  CheckState(DecodeRawReport(plans, report));
  return 0;
}
