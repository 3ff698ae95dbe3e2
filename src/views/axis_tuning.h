// The axis tuning editor: one panel per axis binding of the work, its
// response settings as sliders and check boxes, and the response graph the
// page draws from the numbers given here.
//
// Pure functions over values; thread-safe. The filter itself lives in the
// work's bindings (see SetFilter in controllers/binding_ops.h); a panel's
// change is applied to a copy of the current filter and handed back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/shape.h"
#include "controllers/device_catalogue.h"
#include "data/axis_curve.h"
#include "data/profile_format.h"

namespace stickwise {

// One axis binding as the editor lists it. A row is named by its control
// and command key.
struct TuningRow {
  std::string command_key;
  std::string command_name;
  std::string control_id;
  std::string control_label;
  // The binding's filter, else its raw filter text read, else the default.
  AxisFilter filter;

  bool operator==(const TuningRow&) const = default;
};

// The rows of `entries` on `layout`: the layout's axis controls in table
// order, and on each every command bound to it in entry order. Bindings on
// controls that are not axes, or that the layout lacks, get no row.
std::vector<TuningRow> TuningRows(const std::vector<DiffEntry>& entries,
                                  const DeviceLayout& layout);

// A panel's control, as the page reports it:
//   "deadzone", "saturationX", "saturationY", "curvature"  number `value`
//   "invert", "slider", "userCurve"                         boolean `value`
//   "point"                                 number `value` at point `index`
struct TuningChange {
  std::string field;
  Json value;
  std::optional<size_t> index;
};

// `filter` with the one field of `change` replaced. Numbers land on the
// slider's step (0.01). Ticking "userCurve" gives the 11-point straight
// line, unticking it a single curvature of 0; the hardware-detent fields are
// never touched. Fails with one message on an unknown field, a value of the
// wrong type or outside the slider's range, a point that does not exist, or
// a curvature or point change that does not fit the filter's kind.
Result<AxisFilter> ApplyTuningChange(const AxisFilter& filter,
                                     const TuningChange& change);

// What "Reset" sets: the default filter (one curvature value of 0).
AxisFilter ResetFilter();

// ---- The response graph: 200 × 200 units, margin 8, plot square 184.

inline constexpr double kGraphSize = 200;
inline constexpr double kGraphMargin = 8;
inline constexpr double kGraphPlot = 184;

struct GraphPoint {
  double x;
  double y;
  static auto Fields() {
    return std::tuple(Member("x", &GraphPoint::x), Member("y", &GraphPoint::y));
  }
};

// Where input `v` (-1 to 1) and output `w` fall; the output is clamped to
// -1 … 1, with +1 at the top.
GraphPoint GraphPosition(double v, double w);

// The curve as an SVG path: a move to the first of the 81 samples and a line
// to each next, coordinates with two decimals ("M8.00,192.00 L10.30,189.70 …").
std::string ResponsePath(const AxisFilter& filter);

// The live marker of input `t`: the point on the curve at that input.
GraphPoint MarkerPosition(const AxisFilter& filter, double t);

// ---- What the page shows

// One slider row of a panel: its field (as TuningChange names it), range
// and step, and the value as written beside it ("10%", "-0.25").
struct TuningSlider {
  std::string field;
  std::string label;
  double min = 0;
  double max = 0;
  double step = 0;
  double value = 0;
  std::string shown;

  static constexpr const char* kShapeName = "TuningSlider";
  static auto Fields() {
    return std::tuple(Member("field", &TuningSlider::field),
                      Member("label", &TuningSlider::label),
                      Member("min", &TuningSlider::min),
                      Member("max", &TuningSlider::max),
                      Member("step", &TuningSlider::step),
                      Member("value", &TuningSlider::value),
                      Member("shown", &TuningSlider::shown));
  }
};

// One point of a user curve, labelled by its input ("0" … "100").
struct TuningPoint {
  double value = 0;
  std::string label;

  static constexpr const char* kShapeName = "TuningPoint";
  static auto Fields() {
    return std::tuple(Member("value", &TuningPoint::value),
                      Member("label", &TuningPoint::label));
  }
};

// One row's panel. `sliders` holds the Curvature row only when the filter
// is not a user curve; `points` only when it is.
struct TuningPanel {
  std::string key;      // the command key
  std::string control;  // the control id
  std::string target;   // "Pitch · Stick - Y axis"
  std::vector<TuningSlider> sliders;
  bool invert = false;
  bool slider = false;
  bool user_curve = false;
  std::vector<TuningPoint> points;
  std::string curve;  // ResponsePath

  static constexpr const char* kShapeName = "TuningPanel";
  static auto Fields() {
    return std::tuple(Member("key", &TuningPanel::key),
                      Member("control", &TuningPanel::control),
                      Member("target", &TuningPanel::target),
                      Member("sliders", &TuningPanel::sliders),
                      Member("invert", &TuningPanel::invert),
                      Member("slider", &TuningPanel::slider),
                      Member("userCurve", &TuningPanel::user_curve),
                      Member("points", &TuningPanel::points),
                      Member("curve", &TuningPanel::curve));
  }
};

// The tuning slice: one panel per row.
struct TuningState {
  std::vector<TuningPanel> rows;

  static constexpr const char* kShapeName = "TuningState";
  static auto Fields() {
    return std::tuple(Member("rows", &TuningState::rows));
  }
};

// The panel of one row, and the slice of all rows in their order.
TuningPanel TuningPanelOf(const TuningRow& row);
TuningState TuningStateOf(const std::vector<TuningRow>& rows);

// The JSON of TuningPanelOf and of TuningStateOf.
Json TuningPanelJson(const TuningRow& row);
Json TuningJson(const std::vector<TuningRow>& rows);

}  // namespace stickwise
