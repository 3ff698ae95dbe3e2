/*
 * Tests axis identification from the inside out: the walk alone with hand-made samples, the stored
 * map with broken values, and the dialog over a fake device, clock and store. The walk tests
 * compare a one-line rendering of the state after each action. The dialog tests send a report, let
 * the monitor read it with Tick, and then sample through Poll or by moving the clock; without the
 * Tick a sample would still see the old values.
 */
#include "views/axis_identification.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/settings_store.h"
#include "controllers/fake_hid_backend.h"
#include "controllers/hid.h"
#include "controllers/input_monitor.h"
#include "controllers/test_devices.h"

namespace stickwise {
namespace {

using test::Joystick;
using test::TinyReport;
using test::TinyStickDescriptor;

// Builds axis controls whose label is derived from the id, so that a test can tell which of the
// two a text uses.
std::vector<DeviceControl> Axes(std::initializer_list<const char*> ids) {
  std::vector<DeviceControl> controls;
  for (const char* id : ids) {
    controls.push_back(
        {id, std::string("Label of ") + id, "Axes", ControlKind::kAxis});
  }
  return controls;
}

// The walk's visible state in one line: "step 2/3 caught 1 | note".
std::string Show(const AxisWalk& walk) {
  Json json = ToJson(walk.State());
  // Stays "-" when no axis carries the caught flag.
  std::string caught = "-";
  for (const Json& axis : json["axes"]) {
    if (axis["caught"].get<bool>())
      caught = std::to_string(axis["index"].get<int>());
  }
  std::string out = "step " + std::to_string(json["step"].get<int>()) + "/" +
                    std::to_string(json["total"].get<int>()) + " caught " +
                    caught;
  // Once the walk is done its note is null and the summary has the text; before that it is the
  // other way round.
  if (json["done"].get<bool>())
    return out + " | " + json["summary"].get<std::string>();
  return out + " | " + json["note"].get<std::string>();
}

constexpr char kWaiting[] = "Waiting…";
constexpr char kNoController[] =
    "No controller seen yet. Press a button on it first — a controller stays "
    "hidden until it has been used once.";

TEST(AxisWalkTest, CatchesTheAxisThatMovesMostAndNotOneAlreadyTaken) {
  enum Action { kSample, kNothing, kAccept, kSkip, kRetry };
  struct Step {
    Action action;
    std::vector<double> axes;
    std::string shown;
  };
  const std::string catch1 =
      "Caught axis 1. If that was the wrong control, move the right one "
      "instead.";
  const std::string catch0 =
      "Caught axis 0. If that was the wrong control, move the right one "
      "instead.";
  // Rows run in order on one walk, so each depends on those above it. The axes of a row matter for
  // kSample alone, and `shown` is the state after the action. Axis 1 goes to the first control and
  // axis 2 to the second, which leaves axis 0 free for the third.
  const Step steps[] = {
      {kNothing, {}, "step 1/3 caught - | " + std::string(kNoController)},
      {kSample, {}, "step 1/3 caught - | " + std::string(kNoController)},
      {kSample, {0, 0, 0}, "step 1/3 caught - | Waiting…"},     // the reference
      {kSample, {0.35, 0, 0}, "step 1/3 caught - | Waiting…"},  // not beyond
      {kSample, {0.5, -0.6, 0}, "step 1/3 caught 1 | " + catch1},
      {kSample, {0.9, 0, 0}, "step 1/3 caught 1 | " + catch1},  // held
      {kAccept, {}, "step 2/3 caught - | Waiting…"},  // the wrong one, kept
      {kSample, {0, 0.9, 0}, "step 2/3 caught - | Waiting…"},      // reference
      {kSample, {0, 0, 0}, "step 2/3 caught - | Waiting…"},        // 1 is taken
      {kSample, {0.4, 0, -0.4}, "step 2/3 caught 0 | " + catch0},  // tie
      {kRetry, {}, "step 2/3 caught - | Waiting…"},
      {kSample,
       {0, 0, 0.5},
       "step 2/3 caught 2 | Caught axis 2. If that was "
       "the wrong control, move the right one instead."},
      {kAccept, {}, "step 3/3 caught - | Waiting…"},
      {kSample, {0, 0}, "step 3/3 caught - | Waiting…"},      // a new reference
      {kSample, {0.2, 0.9}, "step 3/3 caught - | Waiting…"},  // taken / small
      {kSample, {0.2, 0.9, 0}, "step 3/3 caught - | Waiting…"},  // size changed
      {kSample, {0.9, 0.9, 0.9}, "step 3/3 caught 0 | " + catch0},
      {kSkip,
       {},
       "step 3/3 caught - | Done — 2 of 3 identified. The live dot "
       "on the tuning graph now follows the real thing."},
  };
  AxisWalk walk("x56-stick", Axes({"JOY_X", "JOY_Y", "JOY_RZ"}));
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    switch (step.action) {
      case kSample:
        // The buttons are the same in every sample, so they play no part in what is caught.
        walk.Sample(AxisSample{step.axes, {false, true}});
        break;
      case kNothing:
        walk.Sample(std::nullopt);
        break;
      case kAccept:
        walk.Accept();
        break;
      case kSkip:
        walk.Skip();
        break;
      case kRetry:
        walk.Retry();
        break;
    }
    EXPECT_EQ(Show(walk), step.shown);
  }
  // The third control had caught axis 0 but was skipped, so the catch was dropped and it has no
  // key here.
  EXPECT_EQ(walk.Result().dump(), R"({"JOY_X":1,"JOY_Y":2})");
  walk.StartOver();
  EXPECT_EQ(walk.Result().dump(), "{}");
  // Starting over keeps the last sample on show, so the note waits for movement instead of saying
  // that no controller was seen.
  EXPECT_EQ(Show(walk), "step 1/3 caught - | Waiting…");
}

TEST(AxisWalkTest, TextsOfAStep) {
  AxisWalk walk("x56-stick", Axes({"JOY_X", "JOY_Y"}));
  walk.Sample(AxisSample{{0, 0}, {false, true, false}});
  // The first sample was the reference. This one departs by 0.456, more than 0.35, so axis 0 is
  // caught, which the chip and canAccept below rely on.
  walk.Sample(AxisSample{{-0.456, 0}, {false, true, false}});
  Json json = ToJson(walk.State());
  EXPECT_EQ(json["prompt"], "Move Label of JOY_X — all the way, then back.");
  EXPECT_EQ(json["progress"],
            "1 of 2 · anything you skip keeps its guessed position");
  EXPECT_EQ(json["visible"],
            "2 axes and 3 buttons are visible on this device. A control that "
            "moves neither is one it cannot report.");
  EXPECT_EQ(json["axes"].dump(),
            R"([{"index":0,"value":-0.456,"text":"0: -0.46","caught":true,)"
            R"("taken":false},{"index":1,"value":0.0,"text":"1: 0.00",)"
            R"("caught":false,"taken":false}])");
  EXPECT_EQ(json["buttons"].dump(),
            R"([{"number":1,"pressed":false},{"number":2,"pressed":true},)"
            R"({"number":3,"pressed":false}])");
  EXPECT_EQ(json["canAccept"], true);

  // One axis and one button check the singular words.
  walk.Sample(AxisSample{{0}, {true}});
  EXPECT_EQ(ToJson(walk.State())["visible"],
            "1 axis and 1 button are visible on this device. A control that "
            "moves neither is one it cannot report.");

  // With no controls, step 0 is already past the end, so the walk is done before any sample.
  AxisWalk none("x56-stick", {});
  EXPECT_TRUE(none.done());
  EXPECT_EQ(ToJson(none.State())["summary"],
            "Done — 0 of 0 identified. The live dot on the tuning graph now "
            "follows the real thing.");
}

TEST(AxisWalkTest, ChipsShowTwoDecimalsAsThePageWould) {
  // 0.015 and 0.145 lie just below a half in binary, though 0.015 * 100
  // rounds to 1.5.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.125, "0.13"},   {-0.125, "-0.13"}, {-0.001, "-0.00"}, {-0.0, "0.00"},
      {0.456, "0.46"},   {1.0, "1.00"},     {-1.0, "-1.00"},   {0.994, "0.99"},
      {-0.375, "-0.38"}, {0.015, "0.01"},   {-0.015, "-0.01"}, {0.145, "0.14"},
  };
  std::vector<double> axes;
  // Each case becomes an axis of its own in a single sample, so chip i shows case i. The texts
  // need no catch, and the reference sample is enough.
  for (const auto& [value, text] : cases) axes.push_back(value);
  AxisWalk walk("x56-stick", Axes({"JOY_X"}));
  walk.Sample(AxisSample{axes, {}});
  const Json chips = ToJson(walk.State())["axes"];
  ASSERT_EQ(chips.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(chips[i]["text"], std::to_string(i) + ": " + cases[i].second);
  }
}

TEST(AxisMapTest, ReadsMissingOrBrokenValuesAsEmpty) {
  MemorySettingsStore store;
  EXPECT_EQ(LoadAxisMap(store).dump(), "{}");
  // "not json" fails to parse, while "[1,2]", "7" and "null" parse but are not objects; both ways
  // must end in an empty map.
  for (const char* bad : {"", "not json", "[1,2]", "7", "null"}) {
    ASSERT_TRUE(store.Set(kAxisMapKey, bad));
    EXPECT_EQ(LoadAxisMap(store).dump(), "{}") << bad;
  }
  // Saving over a broken value starts a fresh map.
  EXPECT_TRUE(SaveAxisMapEntry(store, "x56-stick", Json{{"JOY_X", 0}}));
  EXPECT_EQ(*store.Get(kAxisMapKey), R"({"x56-stick":{"JOY_X":0}})");
}

// Puts a dialog over a real monitor whose device is fake. Nothing moves by itself: reports are
// read on Tick and time passes on Advance, so each test decides exactly what a sample sees.
class IdentifyDialogTest : public ::testing::Test {
 protected:
  IdentifyDialogTest() {
    auto backend = std::make_unique<FakeHidBackend>();
    // Kept as a raw pointer because the backend itself moves into hid_ on the next line; it is
    // valid as long as hid_ lives.
    fake_ = backend.get();
    hid_ = std::make_unique<Hid>(std::move(backend));
    monitor_ = std::make_unique<InputMonitor>(
        *hid_, clock_, InputMonitor::Options{.poll_thread = false});
    dialog_ = std::make_unique<AxisIdentifyDialog>(
        *monitor_, store_, clock_, [this] { reported_ = true; });
  }

  // Sends a report of the tiny stick, lets the monitor read it and samples.
  Json Move(int x, int y) {
    fake_->SendReport("/stick", TinyReport(x, y));
    // The order counts: the monitor has to read the report before the dialog samples the monitor's
    // state.
    monitor_->Tick();
    return dialog_->Poll();
  }

  // Whether the dialog reported a change since the last call.
  bool TakeReported() { return std::exchange(reported_, false); }

  FakeClock clock_;
  bool reported_ = false;
  MemorySettingsStore store_;
  FakeHidBackend* fake_;  // owned by hid_
  std::unique_ptr<Hid> hid_;
  std::unique_ptr<InputMonitor> monitor_;
  // Members go in reverse order, so the dialog goes before the monitor, and the monitor before the
  // device layer it reads from.
  std::unique_ptr<AxisIdentifyDialog> dialog_;
};

TEST_F(IdentifyDialogTest, WalksTheLayoutsAxesAndSavesTheRunWhole) {
  fake_->Plug(Joystick("/stick", "Saitek Pro Flight X-56 Rhino Stick"),
              TinyStickDescriptor());
  // The stick's old entry has two keys that the run must not keep, and the throttle's entry must
  // come through untouched.
  ASSERT_TRUE(store_.Set(
      kAxisMapKey,
      R"({"x56-throttle":{"JOY_Z":4},"x56-stick":{"JOY_RZ":7,"JOY_X":5}})"));

  Result<Json> unknown = dialog_->Open("nope");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "unknown layout nope");

  Result<Json> opened = dialog_->Open("x56-stick");  // opens the stick too
  ASSERT_TRUE(opened.ok());
  const DeviceLayout& stick = *LayoutById("x56-stick");
  // The number of axis controls and the first one's id come from the catalogue, so the test does
  // not depend on the layout's exact table.
  size_t axis_controls = 0;
  std::string first_axis;
  for (const DeviceControl& c : stick.controls) {
    if (!c.is_axis()) continue;
    if (axis_controls++ == 0) first_axis = c.id;
  }
  EXPECT_EQ((*opened)["total"], axis_controls);
  EXPECT_EQ((*opened)["control"]["id"], first_axis);
  // Open, but no report yet: not seen.
  EXPECT_EQ(dialog_->Poll()["note"], kNoController);

  Move(100, 100);               // the reference
  // Y goes from 100 to 180, which reads as 0.80 and lies more than 0.35 from the reference. The
  // walk goes by which axis moved, not by its name, so axis 1 is caught for the first control.
  Json state = Move(100, 180);  // Y moved for the X step
  EXPECT_EQ(state["note"],
            "Caught axis 1. If that was the wrong control, move the right one "
            "instead.");
  EXPECT_EQ(state["axes"][1]["text"], "1: 0.80");
  EXPECT_EQ(state["visible"],
            "2 axes and 2 buttons are visible on this device. A control that "
            "moves neither is one it cannot report.");
  dialog_->Accept();  // the first axis control is 1
  // Y has not moved back, but the new step takes this sample as its reference, so nothing is
  // caught.
  EXPECT_EQ(Move(100, 180)["note"], kWaiting);
  dialog_->Skip();
  // Starts at 2 because the Accept and the Skip above already used up two steps.
  for (size_t i = 2; i < axis_controls; ++i) dialog_->Skip();
  state = dialog_->State();
  ASSERT_EQ(state["done"], true);
  EXPECT_EQ(state["summary"],
            "Done — 1 of " + std::to_string(axis_controls) +
                " identified. The live dot on the tuning graph now follows "
                "the real thing.");

  state = dialog_->Save();
  EXPECT_EQ(state.dump(), R"({"open":false})");
  EXPECT_EQ(clock_.pending(), 0u) << "sampling after the dialog closed";
  // The entry was replaced whole: the old JOY_RZ key is gone, and the first control now has axis
  // 1.
  EXPECT_EQ(LoadAxisMap(store_).dump(),
            R"({"x56-throttle":{"JOY_Z":4},"x56-stick":{")" + first_axis +
                R"(":1}})");

  // Start over deletes the layout's entry at once.
  ASSERT_TRUE(dialog_->Open("x56-stick").ok());
  // Skipping all steps finishes the walk, which StartOver requires before it deletes anything.
  for (size_t i = 0; i < axis_controls; ++i) dialog_->Skip();
  state = dialog_->StartOver();
  EXPECT_EQ(state["step"], 1);
  EXPECT_EQ(LoadAxisMap(store_).dump(), R"({"x56-throttle":{"JOY_Z":4}})");
  // Closing mid-walk saves nothing.
  dialog_->Close();
  EXPECT_EQ(LoadAxisMap(store_).dump(), R"({"x56-throttle":{"JOY_Z":4}})");
  // Polling a closed dialog is allowed and just answers the closed state.
  EXPECT_EQ(dialog_->Poll().dump(), R"({"open":false})");
}

// Open, the dialog samples the device every 60 ms by itself and reports
// each change of its state, and only those.
TEST_F(IdentifyDialogTest, SamplesOnItsOwnWhileOpen) {
  fake_->Plug(Joystick("/stick", "Saitek Pro Flight X-56 Rhino Stick"),
              TinyStickDescriptor());
  ASSERT_TRUE(dialog_->Open("x56-stick").ok());
  // Opening is itself a change of state; taking the flag here keeps it out of the first step
  // below.
  EXPECT_TRUE(TakeReported());
  fake_->SendReport("/stick", TinyReport(100, 100));
  monitor_->Tick();

  struct Step {
    const char* what;
    int y;  // the stick's Y before the step, read by the monitor
    int64_t advance;
    const char* note;
    bool reported;
  };
  // The first step is reported because the note changes from no controller seen to waiting. The
  // second sample gives an identical state and stays silent. The last two steps split one interval
  // into 59 ms and 1 ms, to show that the catch comes with the timer and not with the report.
  const Step steps[] = {
      {"the first sample is the reference", 100, kIdentifySampleIntervalMs,
       kWaiting, true},
      {"nothing moves", 100, kIdentifySampleIntervalMs, kWaiting, false},
      {"Y moves, but no sample yet", 180, kIdentifySampleIntervalMs - 1,
       kWaiting, false},
      {"the next sample catches it", 180, 1,
       "Caught axis 1. If that was the wrong control, move the right one "
       "instead.",
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    fake_->SendReport("/stick", TinyReport(100, step.y));
    monitor_->Tick();
    clock_.Advance(step.advance);
    // Read through State() and not Poll(), which would take a sample of its own and hide whether
    // the timer did.
    EXPECT_EQ(dialog_->State()["note"], step.note);
    EXPECT_EQ(TakeReported(), step.reported);
  }

  dialog_->Close();
  EXPECT_TRUE(TakeReported());
  // No timer may be left waiting on the clock once the dialog is closed.
  EXPECT_EQ(clock_.pending(), 0u);
}

}  // namespace
}  // namespace stickwise
