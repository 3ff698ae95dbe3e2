/*
 * Checks the monitor and the live highlight against scripted HID devices and a clock the tests
 * advance by hand. A test plugs a device into the fake back end, runs an opening pass, queues
 * reports, ticks and then queries; the order matters, since a tick reads just what is open and a
 * query sees just what a tick decoded. With the poll thread off the test itself is the timer; one
 * test leaves it on and keeps step with it through the clock's sleepers.
 */
#include "controllers/input_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "controllers/fake_hid_backend.h"
#include "controllers/hid.h"
#include "controllers/test_devices.h"

namespace stickwise {
namespace {

using test::Bytes;
using test::Joystick;
using test::TinyReport;
using test::TinyStickDescriptor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kStick[] = "Saitek Pro Flight X-56 Rhino Stick";
constexpr char kThrottle[] = "Saitek Pro Flight X-56 Rhino Throttle";

// "path=layout path=layout": the open set in opening order.
std::string OpenSet(const InputMonitor& monitor) {
  std::string out;
  for (const MonitoredDeviceInfo& device : monitor.Devices()) {
    if (!out.empty()) out += ' ';
    out += device.path + "=" + device.layout_id;
  }
  return out;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

// Members are destroyed last to first, so monitor_ goes before the hid_ and clock_ it refers to.
// Tests with several cases build a monitor of their own for each and share just clock_.
class MonitorTest : public ::testing::Test {
 protected:
  MonitorTest() {
    auto backend = std::make_unique<FakeHidBackend>();
    fake_ = backend.get();
    hid_ = std::make_unique<Hid>(std::move(backend));
    monitor_ = std::make_unique<InputMonitor>(
        *hid_, clock_, InputMonitor::Options{.poll_thread = false});
  }

  // Plugs the tiny stick under a supported name and opens it.
  void OpenStick(const std::string& path = "/dev/stick") {
    // The device has to be plugged before the pass lists it. A failed ASSERT leaves just this
    // helper, and the calling test goes on.
    fake_->Plug(Joystick(path, kStick), TinyStickDescriptor());
    ASSERT_TRUE(monitor_->RunOpeningPass());
    ASSERT_EQ(OpenSet(*monitor_), path + "=x56-stick");
  }

  FakeClock clock_;
  FakeHidBackend* fake_;  // owned by hid_
  std::unique_ptr<Hid> hid_;
  std::unique_ptr<InputMonitor> monitor_;
};

// ---- Opening pass -------------------------------------------------------

struct Plugged {
  Plugged(std::string p, std::string name, bool can_decode = true,
          std::string open_error = "", std::string descriptor_error = "")
      : path(std::move(p)),
        product(std::move(name)),
        decodable(can_decode),
        fail_open(std::move(open_error)),
        fail_descriptor(std::move(descriptor_error)) {}
  std::string path;
  std::string product;
  bool decodable;
  std::string fail_open;
  std::string fail_descriptor;
};

struct PassCase {
  const char* what;
  std::vector<Plugged> devices;
  std::string open_set;
  std::string handles;  // paths with an open handle after the pass
};

// Each case has a fresh back end and monitor, so no layout is still taken from the case before.
// The first listed device that opens and decodes wins its layout: when /a fails at either, /b of
// the same name gets its turn in the same pass.
TEST_F(MonitorTest, OpeningPassOpensOneControllerPerSupportedLayout) {
  const PassCase cases[] = {
      {"stick and throttle by their real names",
       {{"/a", kThrottle}, {"/b", kStick}},
       "/a=x56-throttle /b=x56-stick",
       "/a /b"},
      {"two identical sticks: only the first listed",
       {{"/a", kStick}, {"/b", kStick}},
       "/a=x56-stick",
       "/a"},
      {"name variants in any case and spacing",
       {{"/a", "x56_THROTTLE"}, {"/b", "X-56 Rhino"}},
       "/a=x56-throttle /b=x56-stick",
       "/a /b"},
      {"unsupported controllers are never opened",
       {{"/a", "Logitech Extreme 3D Pro"}, {"/b", ""}, {"/c", kStick}},
       "/c=x56-stick",
       "/c"},
      {"nothing to decode: closed, and the next of that product opened",
       {{"/a", kStick, /*decodable=*/false}, {"/b", kStick}},
       "/b=x56-stick",
       "/b"},
      {"failing open: skipped silently",
       {{"/a", kStick, true, "Permission denied"}, {"/b", kStick}},
       "/b=x56-stick",
       "/b"},
      {"failing descriptor: skipped and closed",
       {{"/a", kStick, true, "", "broken pipe"}, {"/b", kStick}},
       "/b=x56-stick",
       "/b"},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto backend = std::make_unique<FakeHidBackend>();
    FakeHidBackend* fake = backend.get();
    Hid hid(std::move(backend));
    InputMonitor monitor(hid, clock_, {.poll_thread = false});
    for (const Plugged& d : c.devices) {
      fake->Plug(
          Joystick(d.path, d.product),
          d.decodable ? TinyStickDescriptor() : test::PaddingOnlyDescriptor());
      fake->Edit(d.path, [&](FakeHidBackend::Script& script) {
        script.fail_open = d.fail_open;
        script.fail_descriptor = d.fail_descriptor;
      });
    }
    EXPECT_TRUE(monitor.RunOpeningPass());
    EXPECT_EQ(OpenSet(monitor), c.open_set);
    std::string handles;
    // A device that was opened and then rejected is missing from the open set either way; the
    // handle count shows whether it was closed again. Paths are gathered in listing order, to
    // match the case's text.
    for (const Plugged& d : c.devices) {
      if (fake->open_handles(d.path) > 0) {
        handles += (handles.empty() ? "" : " ") + d.path;
      }
    }
    EXPECT_EQ(handles, c.handles);
    // A second pass changes nothing: every layout is taken.
    EXPECT_TRUE(monitor.RunOpeningPass());
    EXPECT_EQ(OpenSet(monitor), c.open_set);
  }
}

// The stick is plugged in, so the empty set comes from the failed listing and not from a lack of
// devices. The pass still answers true: it ran, and false is kept for a call that met another
// pass.
TEST_F(MonitorTest, AFailingListOpensNothing) {
  fake_->Plug(Joystick("/dev/stick", kStick), TinyStickDescriptor());
  fake_->FailEnumerate("no permission");
  EXPECT_TRUE(monitor_->RunOpeningPass());
  EXPECT_EQ(OpenSet(*monitor_), "");
  EXPECT_EQ(monitor_->CurrentState("x56-stick"), std::nullopt);
}

// A back end whose listing waits until the test lets it go on.
class SlowListBackend final : public HidBackend {
 public:
  explicit SlowListBackend(std::unique_ptr<FakeHidBackend> inner)
      : inner_(std::move(inner)) {}
  Status Init() override { return inner_->Init(); }
  Result<std::vector<HidDeviceInfo>> Enumerate() override {
    // A promise takes one value: a second listing would throw here, so this back end serves a
    // single pass.
    entered_.set_value();
    release_.wait();
    return inner_->Enumerate();
  }
  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    return inner_->Open(path);
  }
  std::future<void> Entered() { return entered_.get_future(); }
  void Release() { release_promise_.set_value(); }
  FakeHidBackend& inner() { return *inner_; }

 private:
  std::unique_ptr<FakeHidBackend> inner_;
  std::promise<void> entered_;
  std::promise<void> release_promise_;
  // Built from release_promise_, which must therefore be declared first: members are initialised
  // in the order of declaration.
  std::shared_future<void> release_ = release_promise_.get_future().share();
};

// The first pass is held inside its listing on another thread, so the second surely meets it
// there.
TEST(MonitorPassTest, APassDuringAnotherReturnsAtOnceAndDoesNothing) {
  auto backend =
      std::make_unique<SlowListBackend>(std::make_unique<FakeHidBackend>());
  SlowListBackend* slow = backend.get();
  slow->inner().Plug(Joystick("/dev/stick", kStick), TinyStickDescriptor());
  Hid hid(std::move(backend));
  FakeClock clock;
  InputMonitor monitor(hid, clock, {.poll_thread = false});
  std::future<void> entered = slow->Entered();
  auto first =
      std::async(std::launch::async, [&] { return monitor.RunOpeningPass(); });
  ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
  // Kept in a variable so that the first pass is let go before anything is checked; first.get()
  // would wait for ever without the release.
  const bool second_ran = monitor.RunOpeningPass();
  slow->Release();
  EXPECT_FALSE(second_ran);
  EXPECT_TRUE(first.get());
  EXPECT_EQ(slow->inner().enumerate_calls(), 1);
  EXPECT_EQ(OpenSet(monitor), "/dev/stick=x56-stick");
}

// ---- Poll tick and the timing rules ----------------------------------------

struct Step {
  int64_t advance_ms;
  int x;  // the stick's X in hundredths from -1 (0); -1 sends no report
  const char* moving;
  double value;
};

// Counted from the first step, the movement falls at 120 ms; the three steps without a report ask
// at 160, 469 and 470 ms, which makes it 40, 349 and 350 ms old. The reference is then 0.03, so
// 0.04 is too near and 0.06 is far enough.
TEST_F(MonitorTest, AnAxisMovesWhenItLeavesItsReferenceByMoreThanTheThreshold) {
  OpenStick();
  // X on 0 ... 200 gives -1 ... +1 in steps of 0.01; 100 is centred.
  const Step steps[] = {
      {0, 100, "", 0.0},         // the first reading only sets the reference
      {40, 101, "", 0.01},       // drifting by 0.01 ...
      {40, 102, "", 0.02},       // ... exactly 0.02 away is not more
      {40, 103, "JOY_X", 0.03},  // more than 0.02: moved at t=120
      {40, -1, "JOY_X", 0.03},   // nothing pending: state kept
      {309, -1, "JOY_X", 0.03},  // 349 ms after the movement
      {1, -1, "", 0.03},         // 350 ms: no longer moving
      {40, 104, "", 0.04},       // 0.01 from the new reference
      {40, 106, "JOY_X", 0.06},  // 0.03 from it
      {40, 100, "JOY_X", 0.0},   // a jump back moves it again
  };
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    clock_.Advance(step.advance_ms);
    if (step.x >= 0) fake_->SendReport("/dev/stick", TinyReport(step.x, 100));
    monitor_->Tick();
    EXPECT_EQ(Joined(monitor_->MovingAxes("x56-stick")), step.moving);
    // 99 lies outside -1 to 1, so a missing axis fails the check instead of passing for a reading.
    EXPECT_NEAR(monitor_->AxisValue("x56-stick", "JOY_X").value_or(99),
                step.value, 1e-9);
    // Y never moves from its first reading.
    EXPECT_NEAR(monitor_->AxisValue("x56-stick", "JOY_Y").value_or(99), 0.0,
                1e-9);
  }
}

TEST_F(MonitorTest, QueriesAnswerForTheLayoutOfTheOpenController) {
  EXPECT_EQ(monitor_->CurrentState("x56-stick"), std::nullopt);
  OpenStick();
  // Open, but no report yet: an empty state, and no axis.
  ASSERT_TRUE(monitor_->CurrentState("x56-stick").has_value());
  EXPECT_TRUE(monitor_->CurrentState("x56-stick")->Empty());
  EXPECT_EQ(monitor_->AxisValue("x56-stick", "JOY_X"), std::nullopt);

  // Three queued reports: only the newest counts.
  fake_->SendReport("/dev/stick", TinyReport(0, 0, 1));
  fake_->SendReport("/dev/stick", TinyReport(200, 0, 2));
  fake_->SendReport("/dev/stick", TinyReport(200, 200, 3));
  monitor_->Tick();
  std::optional<ControlState> state = monitor_->CurrentState("x56-stick");
  ASSERT_TRUE(state.has_value());
  // The newest mask is 3, which sets both buttons; the older masks 1 and 2 would each give one
  // name.
  EXPECT_THAT(state->buttons, ElementsAre("JOY_BTN1", "JOY_BTN2"));
  EXPECT_EQ(monitor_->AxisValue("x56-stick", "JOY_Y"), 1.0);
  EXPECT_EQ(monitor_->AxisValue("x56-stick", "JOY_RZ"), std::nullopt);
  // X went from -1 to 1 in the queue, but the single tick decoded just the last report, and a
  // first reading sets the reference without counting as movement.
  EXPECT_THAT(monitor_->MovingAxes("x56-stick"), IsEmpty());
  EXPECT_EQ(monitor_->CurrentState("x56-throttle"), std::nullopt);
  EXPECT_EQ(monitor_->AxisValue("x56-throttle", "JOY_X"), std::nullopt);
  EXPECT_EQ(monitor_->StateOfPath("/dev/stick"), state);
  EXPECT_EQ(monitor_->StateOfPath("/dev/other"), std::nullopt);
}

TEST_F(MonitorTest, AControllerWhoseReadFailsDropsOutUntilTheNextPass) {
  struct Case {
    const char* what;
    void (*fail)(FakeHidBackend&);
    void (*mend)(FakeHidBackend&);
  };
  const Case cases[] = {
      {"unplugged and plugged in again",
       [](FakeHidBackend& fake) { fake.Unplug("/dev/stick"); },
       [](FakeHidBackend& fake) {
         fake.Plug(Joystick("/dev/stick", kStick), TinyStickDescriptor());
       }},
      {"reads fail for a while",
       [](FakeHidBackend& fake) {
         fake.Edit("/dev/stick", [](FakeHidBackend::Script& s) {
           s.fail_read = "Input/output error";
         });
       },
       [](FakeHidBackend& fake) {
         fake.Edit("/dev/stick",
                   [](FakeHidBackend::Script& s) { s.fail_read.clear(); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto backend = std::make_unique<FakeHidBackend>();
    FakeHidBackend* fake = backend.get();
    Hid hid(std::move(backend));
    InputMonitor monitor(hid, clock_, {.poll_thread = false});
    fake->Plug(Joystick("/dev/stick", kStick), TinyStickDescriptor());
    ASSERT_TRUE(monitor.RunOpeningPass());
    fake->SendReport("/dev/stick", TinyReport(150, 100));
    monitor.Tick();
    // 150 on the scale of 0 to 200 is (150 - 100) / 100 = 0.5, which also becomes the reference
    // that the reopened controller must not inherit.
    ASSERT_EQ(monitor.AxisValue("x56-stick", "JOY_X"), 0.5);

    c.fail(*fake);
    monitor.Tick();
    EXPECT_EQ(OpenSet(monitor), "");
    EXPECT_EQ(monitor.CurrentState("x56-stick"), std::nullopt);
    EXPECT_EQ(monitor.AxisValue("x56-stick", "JOY_X"), std::nullopt);
    EXPECT_EQ(fake->open_handles("/dev/stick"), 0);
    monitor.Tick();  // nothing left to read

    c.mend(*fake);
    ASSERT_TRUE(monitor.RunOpeningPass());
    EXPECT_EQ(OpenSet(monitor), "/dev/stick=x56-stick");
    // Back with a fresh state: the first reading is a new reference.
    EXPECT_TRUE(monitor.CurrentState("x56-stick")->Empty());
    // 0 reads as -1.0, which is 1.5 away from the 0.5 seen before the failure. Had the old
    // reference survived, JOY_X would count as moving.
    fake->SendReport("/dev/stick", TinyReport(0, 100));
    monitor.Tick();
    EXPECT_EQ(monitor.AxisValue("x56-stick", "JOY_X"), -1.0);
    EXPECT_THAT(monitor.MovingAxes("x56-stick"), IsEmpty());
  }
}

TEST(MonitorThreadTest, PollsOnItsOwnOnceAControllerIsOpen) {
  auto backend = std::make_unique<FakeHidBackend>();
  FakeHidBackend* fake = backend.get();
  Hid hid(std::move(backend));
  FakeClock clock;
  // Default options let the poll thread start. Declared last, the monitor is destroyed first, and
  // its destructor joins the thread while hid and clock still exist.
  InputMonitor monitor(hid, clock);
  ASSERT_TRUE(monitor.RunOpeningPass());
  EXPECT_FALSE(monitor.polling()) << "nothing open, nothing to poll";

  fake->Plug(Joystick("/dev/stick", kStick), TinyStickDescriptor());
  ASSERT_TRUE(monitor.RunOpeningPass());
  EXPECT_TRUE(monitor.polling());
  fake->SendReport("/dev/stick", TinyReport(100, 100, 1));
  // The poll thread waits on the clock for its first tick.
  ASSERT_TRUE(clock.WaitForSleepers(1));
  // The thread sets its first deadline from the clock as it starts. Waiting until it sleeps pins
  // that at 40 ms; had the clock moved to 39 first, the deadline could have been 79.
  clock.Advance(kMonitorPollIntervalMs - 1);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  EXPECT_TRUE(monitor.CurrentState("x56-stick")->buttons.empty())
      << "read before its tick";
  clock.Advance(1);
  // Asleep again: the tick has been made.
  ASSERT_TRUE(clock.WaitForSleepers(1));
  EXPECT_THAT(monitor.CurrentState("x56-stick")->buttons,
              ElementsAre("JOY_BTN1"));
}

// ---- Live highlight -------------------------------------------------------

TEST_F(MonitorTest, HighlightLeavesOutWhatWasAlreadyOnWhenWatchingBegan) {
  OpenStick();
  LiveHighlight highlight;
  // Button 1 is latched on before the diagram is shown.
  fake_->SendReport("/dev/stick", TinyReport(100, 100, 0b01));
  monitor_->Tick();
  // Watch only clears the old baseline; the first Sample takes the new one, so the first row must
  // still hold button 1.
  highlight.Watch("x56-stick");

  struct Sample {
    int x;
    uint8_t buttons;
    const char* lit;
  };
  // The first row makes JOY_BTN1 the baseline. The third finds it off and drops it, so the fourth
  // lights it. X at 110 reads 0.10, well over the threshold from 0.00, and in the last row that
  // movement is 60 ms old, so JOY_X stays lit while both buttons go out.
  const Sample samples[] = {
      {100, 0b01, ""},                         // latched: not lit
      {100, 0b11, "JOY_BTN2"},                 // a new press lights
      {100, 0b10, "JOY_BTN2"},                 // the latch is released ...
      {100, 0b11, "JOY_BTN1,JOY_BTN2"},        // ... and lights when back on
      {110, 0b11, "JOY_BTN1,JOY_BTN2,JOY_X"},  // a moving axis lights
      {110, 0b00, "JOY_X"},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.lit);
    clock_.Advance(60);
    fake_->SendReport("/dev/stick", TinyReport(s.x, 100, s.buttons));
    monitor_->Tick();
    EXPECT_EQ(Joined(highlight.Sample(*monitor_, "x56-stick")), s.lit);
  }
  // JOY_X moved 460 ms ago by now, past the 350 ms window, so it goes out without a new report.
  clock_.Advance(400);
  EXPECT_EQ(Joined(highlight.Sample(*monitor_, "x56-stick")), "");

  // Another device starts afresh; with no controller for it nothing lights.
  fake_->SendReport("/dev/stick", TinyReport(100, 100, 0b01));
  // X falls from 0.10 back to 0.00, which counts as movement, so JOY_BTN1 and JOY_X are both on
  // when the stick is sampled again below, and both go into its new baseline.
  monitor_->Tick();
  // This switch of layout is what clears the stick's baseline, by then empty; sampled without it,
  // the stick would light JOY_BTN1 and JOY_X.
  EXPECT_EQ(Joined(highlight.Sample(*monitor_, "x56-throttle")), "");
  // Back on the stick: the button held when it came back is baseline.
  EXPECT_EQ(Joined(highlight.Sample(*monitor_, "x56-stick")), "");
}

}  // namespace
}  // namespace stickwise
