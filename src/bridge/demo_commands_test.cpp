/*
 * Drives the simulated stick and throttle through the same command table and Hid that real
 * controllers use, and checks what comes out at the far end. The fixture stacks a fake back end
 * under SimulatedX56 under Hid. A test opens a device, changes a control with demo.press or
 * demo.move, then decodes a report with plans parsed from the device's own descriptor, so report
 * and descriptor have to agree. The last test builds ControllerAccess instead and looks at which
 * commands each mode registers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bridge/controller_commands.h"
#include "bridge/dispatch.h"
#include "bridge/native_commands.h"
#include "controllers/fake_hid_backend.h"
#include "controllers/hid.h"
#include "controllers/report_descriptor.h"
#include "controllers/simulated_x56.h"

namespace stickwise {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The simulated devices in front of a fake "real" back end, reached through
// the same Hid and bridge commands as real controllers.
class SimulatedX56Test : public ::testing::Test {
 protected:
  // Each raw pointer is taken just before its object moves into the next layer; Hid ends up owning
  // both back ends.
  SimulatedX56Test() {
    auto real = std::make_unique<FakeHidBackend>();
    real_ = real.get();
    auto simulated = std::make_unique<SimulatedX56>(std::move(real));
    simulated_ = simulated.get();
    hid_ = std::make_unique<Hid>(std::move(simulated));
    RegisterHidCommands(table_, *hid_);
    RegisterDemoCommands(table_, *simulated_);
  }

  // Flattens both outcomes to text, so one string comparison covers them: a demo command that
  // succeeds gives "null", a failure gives "error: " and the message.
  std::string Call(const char* name, const Json& args) {
    Result<Json> result = table_.Invoke(name, args);
    return result ? result->dump() : "error: " + result.error();
  }
  std::string Press(const char* layout, const char* control, bool down = true) {
    return Call("demo.press",
                {{"layoutId", layout}, {"control", control}, {"down", down}});
  }
  std::string Move(const char* layout, const char* control, double value) {
    return Call("demo.move",
                {{"layoutId", layout}, {"control", control}, {"value", value}});
  }

  // Opens the device and answers its plans.
  std::vector<ReportPlan> OpenDevice(const char* path) {
    EXPECT_TRUE(hid_->Open(path).ok());
    Result<Bytes> descriptor = hid_->Descriptor(path);
    EXPECT_TRUE(descriptor.ok());
    return ParseReportDescriptor(*descriptor);
  }
  // What the next poll of the device sees: nothing, or the decoded report.
  std::optional<ControlState> Poll(const char* path,
                                   const std::vector<ReportPlan>& plans) {
    // An empty result without a test failure means that no report was waiting; a failed read is
    // empty too but fails the test.
    Result<std::optional<Bytes>> read = hid_->Read(path);
    EXPECT_TRUE(read.ok());
    if (!read.ok() || !read->has_value()) return std::nullopt;
    return DecodeRawReport(plans, **read);
  }

  FakeHidBackend* real_;
  SimulatedX56* simulated_;
  std::unique_ptr<Hid> hid_;
  // Declared last and so destroyed first, while the objects its handlers refer to still exist.
  CommandTable table_;
};

HidDeviceInfo RealJoystick() {
  HidDeviceInfo info;
  info.vendor_id = 0x044F;
  info.product_id = 0xB10A;
  info.product = "T.16000M";
  info.path = "/dev/hidraw0";
  info.usage_page = 1;
  info.usage = 4;
  return info;
}

TEST_F(SimulatedX56Test, ListedBeforeTheRealDevices) {
  real_->Plug(RealJoystick());
  Result<std::vector<HidDeviceInfo>> list = hid_->List();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].product, "Saitek Pro Flight X-56 Rhino Stick");
  EXPECT_EQ((*list)[0].vendor_id, 0x0738);
  EXPECT_EQ((*list)[0].product_id, 0x2221);
  EXPECT_EQ((*list)[0].path, kSimulatedStickPath);
  EXPECT_EQ((*list)[1].product, "Saitek Pro Flight X-56 Rhino Throttle");
  EXPECT_EQ((*list)[1].product_id, 0xA221);
  EXPECT_EQ((*list)[1].path, kSimulatedThrottlePath);
  EXPECT_EQ((*list)[2].path, "/dev/hidraw0");
  // Real devices still open through the real back end.
  EXPECT_TRUE(hid_->Open("/dev/hidraw0").ok());
  // The open handle is counted by the fake, which shows that the call passed through the simulated
  // layer.
  EXPECT_EQ(real_->open_handles("/dev/hidraw0"), 1);
}

TEST_F(SimulatedX56Test, ListedAloneWhenTheRealLibraryFails) {
  real_->FailInit("no library");
  Result<std::vector<HidDeviceInfo>> list = hid_->List();
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->size(), 2u);
  // Only the listing hides the library's failure; opening a real path still reports it.
  EXPECT_EQ(hid_->Open("/dev/hidraw0").error(), "no library");
  real_->FailInit("");
  real_->FailEnumerate("cannot look");
  list = hid_->List();
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->size(), 2u);
}

TEST_F(SimulatedX56Test, SendsItsStateOnOpeningAndEachChange) {
  std::vector<ReportPlan> plans = OpenDevice(kSimulatedStickPath);
  ASSERT_TRUE(HasDecodableFields(plans));
  std::optional<ControlState> first = Poll(kSimulatedStickPath, plans);
  ASSERT_TRUE(first.has_value());
  EXPECT_THAT(first->buttons, IsEmpty());  // hat centred, nothing held
  ASSERT_EQ(first->axes.size(), 5u);
  for (const auto& [axis, value] : first->axes) {
    // A field with an even number of values has no exact middle: if 0 to 255 stands for -1 to 1,
    // 128 decodes to about 0.004.
    EXPECT_NEAR(value, 0, 0.01) << axis;  // axes start centred
  }
  // The opening report has been read and nothing has moved since, so nothing is waiting.
  EXPECT_EQ(Poll(kSimulatedStickPath, plans), std::nullopt);

  EXPECT_EQ(Press("x56-stick", "JOY_BTN1"), "null");
  EXPECT_EQ(Press("x56-stick", "JOY_BTN_POV1_U"), "null");
  EXPECT_EQ(Press("x56-stick", "JOY_BTN_POV1_R"), "null");
  EXPECT_EQ(Move("x56-stick", "JOY_X", 1), "null");
  EXPECT_EQ(Move("x56-stick", "JOY_RZ", -1), "null");
  // One poll follows five changes and has to show all of them, so it must give the state after the
  // last one.
  std::optional<ControlState> state = Poll(kSimulatedStickPath, plans);
  ASSERT_TRUE(state.has_value());
  // ElementsAre checks order too: the hat directions come first although JOY_BTN1 was pressed
  // before them.
  EXPECT_THAT(state->buttons,
              ElementsAre("JOY_BTN_POV1_U", "JOY_BTN_POV1_R", "JOY_BTN1"));
  EXPECT_EQ(state->Axis("JOY_X"), 1.0);
  EXPECT_EQ(state->Axis("JOY_RZ"), -1.0);

  // Opposite hat directions cancel out; releasing is idempotent.
  EXPECT_EQ(Press("x56-stick", "JOY_BTN_POV1_D"), "null");
  EXPECT_EQ(Press("x56-stick", "JOY_BTN1", false), "null");
  EXPECT_EQ(Press("x56-stick", "JOY_BTN1", false), "null");
  state = Poll(kSimulatedStickPath, plans);
  ASSERT_TRUE(state.has_value());
  // U, R and D are now held; U and D cancel, which leaves R.
  EXPECT_THAT(state->buttons, ElementsAre("JOY_BTN_POV1_R"));

  // A change that the report cannot show sends nothing.
  EXPECT_EQ(Press("x56-stick", "JOY_BTN_POV1_D"), "null");
  // The D direction was still held, so pressing it again leaves the report as it was.
  EXPECT_EQ(Poll(kSimulatedStickPath, plans), std::nullopt);
}

TEST_F(SimulatedX56Test, EveryThrottleControlReachesTheDecoder) {
  std::vector<ReportPlan> plans = OpenDevice(kSimulatedThrottlePath);
  ASSERT_TRUE(Poll(kSimulatedThrottlePath, plans).has_value());
  for (int n = 1; n <= 36; ++n) {
    const std::string button = "JOY_BTN" + std::to_string(n);
    ASSERT_EQ(Press("x56-throttle", button.c_str()), "null");
    std::optional<ControlState> state = Poll(kSimulatedThrottlePath, plans);
    ASSERT_TRUE(state.has_value()) << button;
    EXPECT_THAT(state->buttons, ElementsAre(button));
    // This release is not polled, yet the next poll has to show the next button alone and not an
    // older state.
    ASSERT_EQ(Press("x56-throttle", button.c_str(), false), "null");
  }
  for (const char* axis : {"JOY_X", "JOY_Y", "JOY_Z", "JOY_RX", "JOY_RY",
                           "JOY_RZ", "JOY_SLIDER1", "JOY_SLIDER2"}) {
    for (double value : {-1.0, -0.3, 0.5, 1.0}) {
      ASSERT_EQ(Move("x56-throttle", axis, value), "null");
      Result<Bytes> report = simulated_->CurrentReport("x56-throttle");
      ASSERT_TRUE(report.ok());
      ASSERT_EQ(report->size(), 13u);
      std::optional<double> decoded =
          DecodeRawReport(plans, *report).Axis(axis);
      ASSERT_TRUE(decoded.has_value()) << axis;
      // Within half a step of the 8-bit (or 10-bit) field.
      EXPECT_NEAR(*decoded, value, 1.0 / 255) << axis << " " << value;
    }
  }
  EXPECT_EQ(simulated_->CurrentReport("x56-stick")->size(), 11u);
}

TEST_F(SimulatedX56Test, RejectsWhatTheDevicesDoNotHave) {
  struct Case {
    std::string answer;
    const char* expected;
  };
  // The calls run while the array is filled, from top to bottom, and the loop below only compares.
  // The last one is refused for its missing argument, before Move is reached.
  const Case cases[] = {
      {Press("x56-pedals", "JOY_BTN1"),
       "error: there is no simulated controller \"x56-pedals\"; the simulated "
       "ones are x56-stick and x56-throttle"},
      {Press("x56-stick", "JOY_BTN18"),
       "error: the simulated X-56 stick has no button or hat direction "
       "\"JOY_BTN18\""},
      {Press("x56-throttle", "JOY_BTN_POV1_U"),
       "error: the simulated X-56 throttle has no button or hat direction "
       "\"JOY_BTN_POV1_U\""},
      {Press("x56-stick", "JOY_BTN_POV1"),
       "error: the simulated X-56 stick has no button or hat direction "
       "\"JOY_BTN_POV1\""},
      {Press("x56-stick", "JOY_RZ"),
       "error: JOY_RZ is an axis of the simulated X-56 stick: move it with "
       "demo.move"},
      {Move("x56-stick", "JOY_Z", 0),
       "error: the simulated X-56 stick has no axis \"JOY_Z\""},
      {Move("x56-stick", "JOY_BTN1", 0),
       "error: the simulated X-56 stick has no axis \"JOY_BTN1\""},
      {Move("x56-stick", "JOY_X", 1.5),
       "error: an axis moves from -1 to 1, not to 1.5"},
      {Call("demo.move", {{"layoutId", "x56-stick"}, {"control", "JOY_X"}}),
       "error: demo.move needs the argument value (a number)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected);
}

TEST(ControllerAccessTest, DemoCommandsOnlyInDemoMode) {
  CommandTable plain;
  ControllerAccess real(false);
  real.RegisterCommands(plain);
  EXPECT_TRUE(plain.Contains("hid_list"));
  EXPECT_FALSE(plain.Contains("demo.press"));
  EXPECT_EQ(real.simulated(), nullptr);

  CommandTable demo;
  ControllerAccess simulated(true);
  simulated.RegisterCommands(demo);
  EXPECT_TRUE(demo.Contains("demo.press"));
  EXPECT_TRUE(demo.Contains("demo.move"));
  Result<std::vector<HidDeviceInfo>> list = simulated.hid().List();
  ASSERT_TRUE(list.ok());
  // At least two, not exactly two: this list also goes to the real back end, so controllers
  // plugged into the machine can add rows.
  ASSERT_GE(list->size(), 2u);
  EXPECT_EQ((*list)[0].path, kSimulatedStickPath);
}

}  // namespace
}  // namespace stickwise
