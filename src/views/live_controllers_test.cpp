#include "views/live_controllers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/settings_store.h"
#include "controllers/hid.h"
#include "controllers/simulated_x56.h"

namespace stickwise {
namespace {

// The diagram's live highlight as the page drives it: the simulated X-56 in
// front of no real devices, the monitor ticked by hand every 60 ms of a
// fake clock, and the highlight asked after each tick.
class LiveHighlightTest : public ::testing::Test {
 protected:
  LiveHighlightTest() {
    clock_.Advance(1000);
    auto simulated = std::make_unique<SimulatedX56>(nullptr);
    x56_ = simulated.get();
    hid_ = std::make_unique<Hid>(std::move(simulated));
    live_ = std::make_unique<LiveControllers>(
        *hid_, clock_, store_, InputMonitor::Options{.poll_thread = false});
    live_->monitor().RunOpeningPass();
    live_->monitor().Tick();
  }

  // monitor.watch: an opening pass, then the highlight starts afresh.
  std::string Watch(const std::string& layout) {
    live_->monitor().RunOpeningPass();
    live_->highlight().Watch(layout);
    return Lit(layout);
  }

  // One 60 ms tick of the page's timer.
  std::string Tick(const std::string& layout) {
    clock_.Advance(60);
    live_->monitor().Tick();
    return Lit(layout);
  }

  std::string Lit(const std::string& layout) {
    std::string text;
    for (const std::string& name :
         live_->highlight().Sample(live_->monitor(), layout)) {
      text += (text.empty() ? "" : ",") + name;
    }
    return text;
  }

  FakeClock clock_;
  MemorySettingsStore store_;
  SimulatedX56* x56_ = nullptr;
  std::unique_ptr<Hid> hid_;
  std::unique_ptr<LiveControllers> live_;
};

TEST_F(LiveHighlightTest, ASwitchLatchedBeforeWatchingLightsOnlyAfterRelease) {
  ASSERT_TRUE(x56_->Press("x56-throttle", "JOY_BTN12", true));  // TGL 1 up
  live_->monitor().Tick();
  EXPECT_EQ(Watch("x56-throttle"), "");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Tick("x56-throttle"), "");
  ASSERT_TRUE(x56_->Press("x56-throttle", "JOY_BTN1", true));
  EXPECT_EQ(Tick("x56-throttle"), "JOY_BTN1");
  ASSERT_TRUE(x56_->Press("x56-throttle", "JOY_BTN12", false));
  EXPECT_EQ(Tick("x56-throttle"), "JOY_BTN1");
  ASSERT_TRUE(x56_->Press("x56-throttle", "JOY_BTN12", true));
  EXPECT_EQ(Tick("x56-throttle"), "JOY_BTN1,JOY_BTN12");
}

TEST_F(LiveHighlightTest, AMovingAxisLightsWhileMovingAnd350MsAfter) {
  EXPECT_EQ(Watch("x56-stick"), "");
  EXPECT_EQ(Tick("x56-stick"), "");
  double value = 0;
  for (int i = 0; i < 5; ++i) {
    value += 0.1;
    ASSERT_TRUE(x56_->Move("x56-stick", "JOY_X", value));
    EXPECT_EQ(Tick("x56-stick"), "JOY_X");
  }
  // Still: lit until 350 ms after the last movement.
  struct Step {
    int64_t advance;
    const char* lit;
  };
  const Step steps[] = {{120, "JOY_X"}, {160, "JOY_X"}, {69, "JOY_X"}, {1, ""}};
  for (const Step& step : steps) {
    clock_.Advance(step.advance);
    live_->monitor().Tick();
    EXPECT_EQ(Lit("x56-stick"), step.lit) << step.advance;
  }
}

TEST_F(LiveHighlightTest, ChangingTheDeviceClearsTheHighlight) {
  EXPECT_EQ(Watch("x56-stick"), "");
  ASSERT_TRUE(x56_->Press("x56-stick", "JOY_BTN1", true));
  ASSERT_TRUE(x56_->Press("x56-throttle", "JOY_BTN5", true));
  EXPECT_EQ(Tick("x56-stick"), "JOY_BTN1");
  // The throttle's button was already held when its watch began.
  EXPECT_EQ(Watch("x56-throttle"), "");
  EXPECT_EQ(Tick("x56-throttle"), "");
  ASSERT_TRUE(x56_->Press("x56-throttle", "JOY_BTN4", true));
  EXPECT_EQ(Tick("x56-throttle"), "JOY_BTN4");
}

}  // namespace
}  // namespace stickwise
