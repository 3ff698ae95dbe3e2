/*
 * Drives the monitor, detect and identify commands through a CommandTable and compares their JSON
 * answers. A fake HID backend supplies the devices and reports, and a fake clock the time. The
 * monitor runs without its polling thread, so a report shows in the answers after the test has
 * sent it and called Tick itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/clock.h"
#include "base/settings_store.h"
#include "bridge/controller_commands.h"
#include "bridge/dispatch.h"
#include "controllers/fake_hid_backend.h"
#include "controllers/hid.h"
#include "controllers/test_devices.h"
#include "views/live_controllers.h"

namespace stickwise {
namespace {

using test::Joystick;
using test::TinyReport;
using test::TinyStickDescriptor;
using ::testing::HasSubstr;

// The members are declared in dependency order. Destruction runs backwards, so the table goes
// first, then live_, then the hid_, store_ and clock_ that live_ was built on.
class MonitorCommandsTest : public ::testing::Test {
 protected:
  MonitorCommandsTest() {
    auto backend = std::make_unique<FakeHidBackend>();
    // The raw pointer is taken before the move, as `backend` is null afterwards. It stays valid
    // while hid_ owns the backend.
    fake_ = backend.get();
    hid_ = std::make_unique<Hid>(std::move(backend));
    // With poll_thread off no reports are read behind the test's back, which is also why the
    // answers below say "polling":false.
    live_ = std::make_unique<LiveControllers>(
        *hid_, clock_, store_, InputMonitor::Options{.poll_thread = false});
    RegisterMonitorCommands(table_, *live_);
  }

  // The command's JSON answer, or "error: <message>".
  std::string Call(const char* name, const Json& args = Json::object()) {
    // Success and failure both become one string, so a test can compare either with a single
    // EXPECT.
    Result<Json> result = table_.Invoke(name, args);
    return result ? result->dump() : "error: " + result.error();
  }

  FakeClock clock_;
  MemorySettingsStore store_;
  FakeHidBackend* fake_;  // owned by hid_
  std::unique_ptr<Hid> hid_;
  std::unique_ptr<LiveControllers> live_;
  CommandTable table_;
};

TEST_F(MonitorCommandsTest, TheOpenSetAndTheLiveHighlight) {
  const Json stick = {{"layoutId", "x56-stick"}};
  EXPECT_EQ(Call("monitor.open"), R"({"devices":[],"polling":false})");
  fake_->Plug(Joystick("/stick", "Saitek Pro Flight X-56 Rhino Stick"),
              TinyStickDescriptor());
  // The device is listed as soon as it is plugged in, with its layout already matched, but
  // hasReport stays false until a report has been read.
  EXPECT_EQ(Call("monitor.open"),
            R"({"devices":[{"path":"/stick","layoutId":"x56-stick",)"
            R"("hasReport":false}],"polling":false})");
  EXPECT_EQ(Call("monitor.watch", stick),
            R"({"layoutId":"x56-stick","controls":[],"key":""})");

  // A pressed button and a moving axis light up; the other device shows
  // nothing.
  fake_->SendReport("/stick", TinyReport(100, 100));
  // This tick takes in the first report, the resting position that the next one is compared with.
  live_->monitor().Tick();
  clock_.Advance(40);
  // The first axis goes from 100 to 150 while the second stays at 100, so JOY_X lights up and no
  // second axis does. The last argument accounts for JOY_BTN2.
  fake_->SendReport("/stick", TinyReport(150, 100, 2));
  live_->monitor().Tick();
  EXPECT_EQ(Call("monitor.highlight", stick),
            R"({"layoutId":"x56-stick","controls":["JOY_BTN2","JOY_X"],)"
            R"("key":"JOY_BTN2,JOY_X"})");
  EXPECT_EQ(Call("monitor.highlight", {{"layoutId", "x56-throttle"}}),
            R"({"layoutId":"x56-throttle","controls":[],"key":""})");
  EXPECT_EQ(Call("monitor.open"),
            R"({"devices":[{"path":"/stick","layoutId":"x56-stick",)"
            R"("hasReport":true}],"polling":false})");
}

TEST_F(MonitorCommandsTest, DialogsOnTheBridge) {
  fake_->Plug(Joystick("/pad", "Gamepad F310", 0x46d, 0xc216),
              TinyStickDescriptor());
  EXPECT_THAT(Call("detect.open"), HasSubstr(R"("name":"Gamepad F310")"));
  // One device is plugged in, so 0 is the only valid index and 3 is refused with a message naming
  // it.
  EXPECT_EQ(Call("detect.choose", {{"index", 3}}),
            "error: there is no detected device 3");
  const std::string chosen = Call("detect.choose", {{"index", 0}});
  EXPECT_THAT(chosen, HasSubstr(R"("layoutId":null,"unsupported":{)"));
  EXPECT_THAT(chosen, HasSubstr(R"("requestLabel":"Request Gamepad F310")"));
  // Choosing a device also closes the detect dialog and empties its rows, and the same answer
  // reports it.
  EXPECT_THAT(chosen, HasSubstr(R"("detect":{"open":false,"rows":[])"));

  EXPECT_EQ(Call("identify.open", {{"layoutId", "nope"}}),
            "error: unknown layout nope");
  // No throttle is plugged in here: identify.open needs a known layout id, not a connected device.
  EXPECT_THAT(Call("identify.open", {{"layoutId", "x56-throttle"}}),
              HasSubstr(R"("open":true,"layoutId":"x56-throttle","step":1)"));
  EXPECT_THAT(Call("identify.skip"), HasSubstr(R"("step":2)"));
  EXPECT_EQ(Call("identify.close"), R"({"open":false})");
}

}  // namespace
}  // namespace stickwise
