/*
 * Lists the axis bindings of a profile as editable panels, and turns one edit back into a new
 * filter. TuningRows pairs axis controls with their bound commands, TuningPanelOf converts a row
 * into sliders, check boxes, curve points and an SVG path, and the JSON functions serialise that.
 * In the other direction ApplyTuningChange checks an edit and returns a changed copy, leaving the
 * argument as it was. The slider table supplies the ranges both for the panels and for the checks,
 * so the two agree. No state is kept between calls.
 */
#include "views/axis_tuning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controllers/binding_ops.h"

namespace stickwise {
namespace {

constexpr char kDot[] = " \u00B7 ";
constexpr double kStep = 0.01;
// Must stay the reciprocal of kStep: SliderValue counts steps with one and converts back with the
// other, so changing one alone would rescale each stored value.
constexpr double kStepsPerUnit = 100;
// Room for the binary error of a value that is meant to sit on a bound.
constexpr double kSlack = 1e-9;

struct SliderSpec {
  const char* field;
  const char* label;
  double min;
  double max;
  bool percent;
};

// Table order is panel order. A new row also needs its own branch in SliderField and
// ApplyTuningChange, because their final branches would otherwise treat it as curvature and as a
// point.
constexpr SliderSpec kSliders[] = {
    {"deadzone", "Deadzone", 0, 0.5, true},
    {"saturationX", "Saturation X", 0.1, 1, true},
    {"saturationY", "Saturation Y", 0.1, 1, true},
    {"curvature", "Curvature", -1, 1, false},
};

// Kept out of kSliders so that panels list no slider for it, while SliderOf still finds its range
// and label.
constexpr SliderSpec kPoint = {"point", "Point", 0, 1, false};

// The result points at a static constant, so it never dangles; null means the name is unknown.
const SliderSpec* SliderOf(std::string_view field) {
  for (const SliderSpec& spec : kSliders) {
    if (field == spec.field) return &spec;
  }
  return field == kPoint.field ? &kPoint : nullptr;
}

// "0.5", "-1", "0.1": a bound as the messages write it.
std::string BoundText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

Result<double> SliderValue(const SliderSpec& spec, const Json& value) {
  if (!value.is_number())
    return Error(std::string(spec.label) + " takes a number");
  double v = value.get<double>();
  // NaN compares false with both bounds, so only the isfinite test stops it.
  if (!std::isfinite(v) || v < spec.min - kSlack || v > spec.max + kSlack) {
    return Error(std::string(spec.label) + " must be between " +
                 BoundText(spec.min) + " and " + BoundText(spec.max));
  }
  // On the slider's step, so the profile carries 0.1 rather than a value a
  // hair away from it.
  // (Dividing by the step count gives the double nearest to 0.7; multiplying
  // by the step would give 0.7000000000000001.)
  v = std::round(v / kStep) / kStepsPerUnit;
  // Keeps the result in range even if a bound is ever set off the 0.01 step, where rounding could
  // pass it.
  return std::clamp(v, spec.min, spec.max);
}

Result<bool> Tick(const char* label, const Json& value) {
  if (!value.is_boolean()) {
    return Error(std::string(label) + " takes true or false");
  }
  return value.get<bool>();
}

// A name other than the first three reads as curvature. For a user curve that would be just its
// first point, which is why TuningPanelOf skips that slider.
double SliderField(const AxisFilter& filter, std::string_view field) {
  if (field == "deadzone") return filter.deadzone;
  if (field == "saturationX") return filter.saturation_x;
  if (field == "saturationY") return filter.saturation_y;
  return filter.curvature.empty() ? 0 : filter.curvature.front();
}

// "30%" for a percent, "-25" for a curvature.
std::string Shown(double value, bool percent) {
  // Rounded, not truncated: 0.29 * 100 is 28.999999999999996 in binary and has to read 29.
  std::string text = std::to_string(std::lround(value * 100));
  return percent ? text + "%" : text;
}

void AppendCoordinate(std::string& out, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  out += text;
}

}  // namespace

std::vector<TuningRow> TuningRows(const std::vector<DiffEntry>& entries,
                                  const DeviceLayout& layout) {
  std::vector<TuningRow> rows;
  for (const DeviceControl& control : layout.controls) {
    if (!control.is_axis()) continue;
    for (const BindingOnControl& binding :
         BindingsOnControl(entries, control.id)) {
      rows.push_back(
          {binding.command_key, binding.command_name, control.id, control.label,
           FilterOfBinding(entries, binding.command_key, control.id)});
    }
  }
  return rows;
}

Result<AxisFilter> ApplyTuningChange(const AxisFilter& filter,
                                     const TuningChange& change) {
  // Edits go to the copy, while the kind checks below keep reading the original filter.
  AxisFilter next = filter;
  const std::string& field = change.field;
  if (field == "invert" || field == "slider" || field == "userCurve") {
    const char* label = field == "invert"   ? "Invert"
                        : field == "slider" ? "Slider"
                                            : "User curve";
    Result<bool> on = Tick(label, change.value);
    if (!on) return Error(on.error());
    if (field == "invert") {
      next.invert = *on;
    } else if (field == "slider") {
      next.slider = *on;
    } else if (*on != IsUserCurve(filter)) {
      // Reached only when the tick differs from the current kind, so a repeated tick keeps the
      // existing points and a repeated untick keeps a curvature such as 0.3.
      next.curvature = *on ? NewUserCurve() : std::vector<double>{0};
    }
    return next;
  }
  const SliderSpec* spec = SliderOf(field);
  if (spec == nullptr) return Error("No tuning control " + field);
  // Range is checked before the filter's kind, so a curvature of 5 on a user curve reports the
  // range error.
  Result<double> value = SliderValue(*spec, change.value);
  if (!value) return Error(value.error());
  if (field == "deadzone") {
    next.deadzone = *value;
  } else if (field == "saturationX") {
    next.saturation_x = *value;
  } else if (field == "saturationY") {
    next.saturation_y = *value;
  } else if (field == "curvature") {
    if (IsUserCurve(filter)) {
      return Error("This axis has a user curve; move its points instead");
    }
    next.curvature = {*value};
  } else {
    if (!IsUserCurve(filter)) {
      return Error("This axis has no user curve to move a point of");
    }
    // The missing index is tested first because dereferencing an empty optional is undefined. With
    // 11 points, 10 is the last index accepted.
    if (!change.index || *change.index >= filter.curvature.size()) {
      return Error("The user curve has no point " +
                   (change.index ? std::to_string(*change.index)
                                 : std::string("without a number")));
    }
    next.curvature[*change.index] = *value;
  }
  return next;
}

AxisFilter ResetFilter() { return AxisFilter{}; }

GraphPoint GraphPosition(double v, double w) {
  // Only the output is limited; an input outside -1 to 1 would land outside the plot square.
  const double clamped = std::clamp(w, -1.0, 1.0);
  // SVG y grows downwards, hence 1 - output: output 1 gives y = 8, 0 gives 100 and -1 gives 192.
  return {kGraphMargin + (v + 1) / 2 * kGraphPlot,
          kGraphMargin + (1 - clamped) / 2 * kGraphPlot};
}

std::string ResponsePath(const AxisFilter& filter) {
  std::string path;
  // The longest piece, such as " L100.00,100.00", has 15 characters, so 81 samples fit without
  // regrowing.
  path.reserve(81 * 15);
  for (const CurvePoint& point : SampleResponseCurve(filter, 81)) {
    const GraphPoint at = GraphPosition(point.input, point.output);
    path += path.empty() ? "M" : " L";
    AppendCoordinate(path, at.x);
    path += ',';
    AppendCoordinate(path, at.y);
  }
  return path;
}

GraphPoint MarkerPosition(const AxisFilter& filter, double t) {
  // Both coordinates use the clamped input, so a reading slightly beyond full travel stays at the
  // curve's end.
  const double input = std::clamp(t, -1.0, 1.0);
  return GraphPosition(input, ResponseCurveValue(filter, input));
}

TuningPanel TuningPanelOf(const TuningRow& row) {
  const AxisFilter& filter = row.filter;
  TuningPanel panel;
  panel.key = row.command_key;
  panel.control = row.control_id;
  panel.target = row.command_name + kDot + row.control_label;
  panel.user_curve = IsUserCurve(filter);
  for (const SliderSpec& spec : kSliders) {
    // The string_view makes this compare text; two plain char pointers would compare addresses.
    if (panel.user_curve && std::string_view(spec.field) == "curvature") {
      continue;
    }
    const double value = SliderField(filter, spec.field);
    panel.sliders.push_back({spec.field, spec.label, spec.min, spec.max, kStep,
                             value, Shown(value, spec.percent)});
  }
  panel.invert = filter.invert;
  panel.slider = filter.slider;
  if (panel.user_curve) {
    for (size_t i = 0; i < filter.curvature.size(); ++i) {
      // Labelled in steps of 10 whatever the number of points.
      panel.points.push_back({filter.curvature[i], std::to_string(i * 10)});
    }
  }
  panel.curve = ResponsePath(filter);
  return panel;
}

TuningState TuningStateOf(const std::vector<TuningRow>& rows) {
  TuningState state;
  for (const TuningRow& row : rows) state.rows.push_back(TuningPanelOf(row));
  return state;
}

Json TuningPanelJson(const TuningRow& row) {
  return ToJson(TuningPanelOf(row));
}

Json TuningJson(const std::vector<TuningRow>& rows) {
  return ToJson(TuningStateOf(rows));
}

}  // namespace stickwise
