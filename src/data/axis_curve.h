// The simulator's axis response settings and the curve they give, as the
// tuning editor draws it. Pure functions over values; thread-safe.
#pragma once

#include <vector>

namespace stickwise {

// The simulator's axis response settings.
struct AxisFilter {
  // One value: the curvature of the simulator's standard curve, -1 to 1.
  // More than one: a user curve, output levels at equally spaced input
  // points from 0 to 1.
  std::vector<double> curvature = {0};
  double deadzone = 0;  // fraction of travel around the centre with no output
  bool hardware_detent = false;    // carried unchanged
  double hardware_detent_ab = 0;   // carried unchanged
  double hardware_detent_max = 0;  // carried unchanged
  bool invert = false;             // reverses the direction of the axis
  double saturation_x =
      1;  // fraction of travel at which output reaches its end
  double saturation_y = 1;  // largest output, as a fraction
  bool slider = false;      // written to the profile; no effect on the curve

  bool operator==(const AxisFilter&) const = default;
};

// Curvature exactly {0} and every other field at its default.
bool IsDefaultFilter(const AxisFilter& filter);
// More than one curvature value.
bool IsUserCurve(const AxisFilter& filter);
// A straight user curve of 11 points: 0, 0.1, … 1.
std::vector<double> NewUserCurve();

// The output (-1 to 1) of the response curve at input `x` (-1 to 1). The
// standard curve is a drawing approximation of the simulator's own shape.
double ResponseCurveValue(const AxisFilter& filter, double x);

struct CurvePoint {
  double input;
  double output;
};
// `count` points with inputs evenly spaced from -1 to 1 inclusive (a count
// of 1 gives the point at -1; 0 or less gives none).
std::vector<CurvePoint> SampleResponseCurve(const AxisFilter& filter,
                                            int count = 81);

}  // namespace stickwise
