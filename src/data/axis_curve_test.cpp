/*
 * Checks the curve functions against values worked out by hand. One table drives the response
 * curve, with each filter differing from the default in a single field, so a failing row points to
 * one stage of the calculation. Sampling is then checked for its count, its two ends and two inner
 * points.
 */
#include "data/axis_curve.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/lua_text.h"

namespace stickwise {
namespace {

TEST(AxisCurveTest, DefaultFilterAndUserCurve) {
  AxisFilter f;
  EXPECT_TRUE(IsDefaultFilter(f));
  EXPECT_FALSE(IsUserCurve(f));
  f.slider = true;
  EXPECT_FALSE(IsDefaultFilter(f));
  f = AxisFilter{};
  // Two values make a user curve even when both are zero, since only the size decides.
  f.curvature = {0, 0};
  EXPECT_FALSE(IsDefaultFilter(f));
  EXPECT_TRUE(IsUserCurve(f));
  f.curvature = {0.1};
  EXPECT_FALSE(IsDefaultFilter(f));

  std::vector<double> curve = NewUserCurve();
  ASSERT_EQ(curve.size(), 11u);
  for (size_t i = 0; i < curve.size(); ++i) {
    EXPECT_DOUBLE_EQ(curve[i], i / 10.0);
  }
  // Dividing 3 by 10 gives the double nearest 0.3, whereas adding 0.1 three times would not, and
  // the difference could show in the text.
  EXPECT_EQ(FormatLuaNumber(curve[3]), "0.3");
}

TEST(AxisCurveTest, ResponseCurve) {
  auto with = [](auto change) {
    AxisFilter f;
    change(f);
    return f;
  };
  AxisFilter plain;
  AxisFilter inverted = with([](AxisFilter& f) { f.invert = true; });
  AxisFilter dead = with([](AxisFilter& f) { f.deadzone = 0.1; });
  AxisFilter half_y = with([](AxisFilter& f) { f.saturation_y = 0.5; });
  AxisFilter half_x = with([](AxisFilter& f) { f.saturation_x = 0.5; });
  // A saturation of 0 is replaced by 0.0001, so an input of 0.001 becomes 10 and is then capped at
  // 1.
  AxisFilter zero_x = with([](AxisFilter& f) { f.saturation_x = 0; });
  AxisFilter cubic = with([](AxisFilter& f) { f.curvature = {1}; });
  AxisFilter root = with([](AxisFilter& f) { f.curvature = {-1}; });
  AxisFilter clamped = with([](AxisFilter& f) { f.curvature = {-3}; });
  AxisFilter user = with([](AxisFilter& f) {
    f.curvature = {0, 0.05, 0.1, 0.2, 0.3, 0.4, 0.6, 0.7, 0.8, 0.9, 1};
  });
  struct Case {
    const char* what;
    // The rows refer to the filters above instead of copying them, so those must outlive the
    // table.
    const AxisFilter& filter;
    double x;
    double want;
  } cases[] = {
      {"identity", plain, 0.37, 0.37},
      {"identity, negative", plain, -0.8, -0.8},
      {"inverted", inverted, 0.37, -0.37},
      {"inverted, negative", inverted, -1, 1},
      {"inside the deadzone", dead, 0.1, 0},
      {"inside the deadzone, negative", dead, -0.05, 0},
      {"deadzone rescales the rest", dead, 0.55, 0.5},
      {"deadzone keeps the end", dead, 1, 1},
      {"saturationY", half_y, 1, 0.5},
      {"saturationX", half_x, 0.5, 1},
      {"saturationX", half_x, 0.25, 0.5},
      {"saturationX of 0", zero_x, 0.001, 1},
      {"curvature 1 is a cube", cubic, 0.5, 0.125},
      {"curvature 1 is a cube, negative", cubic, -0.5, -0.125},
      {"curvature -1 is a cube root", root, 0.125, 0.5},
      {"curvature is clamped", clamped, 0.125, 0.5},
      {"user curve at 0.55: midpoint of points 5 and 6", user, 0.55, 0.5},
      {"user curve at the end", user, 1, 1},
      {"user curve at 0.05", user, 0.05, 0.025},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ResponseCurveValue(c.filter, c.x), c.want, 1e-12) << c.what;
  }

  std::vector<CurvePoint> points = SampleResponseCurve(cubic);
  ASSERT_EQ(points.size(), 81u);
  EXPECT_EQ(points.front().input, -1);
  EXPECT_EQ(points.back().input, 1);
  EXPECT_NEAR(points[40].input, 0, 1e-15);
  // Point 60 of 81 lies at -1 + 120 / 80 = 0.5, and its cube is 0.125.
  EXPECT_NEAR(points[60].output, 0.125, 1e-12);  // input 0.5
  EXPECT_EQ(SampleResponseCurve(plain, 3).size(), 3u);
  EXPECT_EQ(SampleResponseCurve(plain, 1).front().input, -1);
  EXPECT_TRUE(SampleResponseCurve(plain, 0).empty());
}

}  // namespace
}  // namespace stickwise
