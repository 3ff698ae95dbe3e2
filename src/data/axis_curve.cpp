/*
 * Turns a raw axis position into an output by applying inversion, deadzone, input saturation,
 * curvature and output saturation, in that order. The shaping works on the magnitude and the sign
 * is put back last, so both halves of the travel mirror each other.
 */
#include "data/axis_curve.h"

#include <algorithm>
#include <cmath>

namespace stickwise {

bool IsDefaultFilter(const AxisFilter& filter) {
  return filter == AxisFilter{};
}

bool IsUserCurve(const AxisFilter& filter) {
  return filter.curvature.size() > 1;
}

std::vector<double> NewUserCurve() {
  std::vector<double> points;
  for (int i = 0; i <= 10; ++i) points.push_back(i / 10.0);
  return points;
}

double ResponseCurveValue(const AxisFilter& filter, double x) {
  double v = filter.invert ? -x : x;
  double sign = v < 0 ? -1.0 : 1.0;
  double a = std::fabs(v);

  double d = std::clamp(filter.deadzone, 0.0, 0.99);
  if (a <= d) return 0;
  // Rescales the remaining travel so that output rises from 0 at the edge of the deadzone: with
  // 0.1, an input of 0.55 gives 0.45 / 0.9 = 0.5. The 0.99 cap above keeps the divisor over zero.
  a = (a - d) / (1 - d);

  double s = filter.saturation_x <= 0 ? 0.0001 : filter.saturation_x;
  a = std::min(1.0, a / s);

  double value;
  if (IsUserCurve(filter)) {
    const std::vector<double>& p = filter.curvature;
    size_t n = p.size() - 1;
    double t = std::clamp(a, 0.0, 1.0);
    if (std::isnan(t)) t = 0;  // only from a NaN field set in code
    double q = t * static_cast<double>(n);
    // At full travel q equals n, so the index is held to the last segment and p[i + 1] stays in
    // range.
    size_t i = std::min(n - 1, static_cast<size_t>(std::floor(q)));
    value = p[i] + (p[i + 1] - p[i]) * (q - static_cast<double>(i));
  } else {
    double first = filter.curvature.empty() ? 0 : filter.curvature[0];
    double c = std::clamp(first, -1.0, 1.0);
    if (c >= 0) {
      value = a * (1 - c) + a * a * a * c;
    } else {
      value = a * (1 + c) - c * std::cbrt(a);
    }
  }
  return sign * value * filter.saturation_y;
}

std::vector<CurvePoint> SampleResponseCurve(const AxisFilter& filter,
                                            int count) {
  std::vector<CurvePoint> points;
  if (count <= 0) return points;
  points.reserve(static_cast<size_t>(count));
  for (int r = 0; r < count; ++r) {
    double x = count == 1 ? -1.0 : -1.0 + 2.0 * r / (count - 1);
    points.push_back({x, ResponseCurveValue(filter, x)});
  }
  return points;
}

}  // namespace stickwise
