/*
 * Checks the row rules, the request mail, the activity window and the dialog as a whole. The first
 * three are plain functions or a plain class, run through tables of cases. The dialog runs against
 * a fake HID backend and a fake clock, with a monitor that has no polling thread, so reports
 * arrive and time passes only when a test says so. Steps within a table that share a tracker or
 * dialog build on each other and must keep their order.
 */
#include "views/detect_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "controllers/fake_hid_backend.h"
#include "controllers/hid.h"
#include "controllers/input_monitor.h"
#include "controllers/test_devices.h"

namespace stickwise {
namespace {

using test::Joystick;
using test::TinyReport;
using test::TinyStickDescriptor;
using ::testing::HasSubstr;

// Leaves layout_id unset, so these rows count as having no diagram whatever their name.
DetectedDevice Row(std::string name, std::optional<std::string> vendor,
                   std::optional<std::string> product, bool active = false) {
  DetectedDevice row;
  row.name = std::move(name);
  row.vendor_id = std::move(vendor);
  row.product_id = std::move(product);
  row.source = "hid";
  row.active = active;
  return row;
}

// "name*" per row, * marking an active one.
std::string Names(const std::vector<DetectedDevice>& rows) {
  std::string out;
  for (const DetectedDevice& row : rows) {
    if (!out.empty()) out += " | ";
    out += row.name + (row.active ? "*" : "");
  }
  return out;
}

// The same notation for the JSON answers, so that one expected string fits both forms.
std::string Names(const Json& state) {
  std::string out;
  for (const Json& row : state["rows"]) {
    if (!out.empty()) out += " | ";
    out +=
        row["name"].get<std::string>() + (row["active"].get<bool>() ? "*" : "");
  }
  return out;
}

// Reverses EncodeUriComponent, so the mail can be compared as readable text. "%20" is read as hex
// 20 and gives a space; a '%' without two characters after it is copied as it stands.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(
          std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      // Together with the loop's own step this passes all three characters of the escape.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(DetectRowsTest, RowsFromTheHidList) {
  struct Case {
    HidDeviceInfo info;
    std::string json;
  };
  // The ids show the formatting: 0x738 is padded to "0738" and 0xC215 becomes lower case. The
  // second device has no product name, so it takes the placeholder name and finds no layout.
  const Case cases[] = {
      {Joystick("/a", "Saitek Pro Flight X-56 Rhino Throttle", 0x738, 0xa221),
       R"({"name":"Saitek Pro Flight X-56 Rhino Throttle","vendorId":"0738",)"
       R"("productId":"a221","source":"hid","layoutId":"x56-throttle",)"
       R"("active":false,"key":"0738:a221",)"
       R"("detail":"diagram available · 0738:a221"})"},
      {Joystick("/b", "", 0x46d, 0xC215),
       R"({"name":"Unnamed HID device","vendorId":"046d","productId":"c215",)"
       R"("source":"hid","layoutId":null,"active":false,"key":"046d:c215",)"
       R"("detail":"not supported yet · 046d:c215"})"},
  };
  for (const Case& c : cases) {
    // Compared as text, so the order of the JSON members is checked as well as their values.
    EXPECT_EQ(ToJson(RowOf(DetectedFromHid(c.info))).dump(), c.json);
  }
  // Without ids: keyed by the normalised name, no ids in the detail.
  DetectedDevice bare = Row("My Stick-Pad", std::nullopt, std::nullopt);
  // Case, the space and the hyphen all drop out of the key.
  EXPECT_EQ(DetectedDeviceKey(bare), "mystickpad");
  EXPECT_EQ(DetectedDeviceDetail(bare), "not supported yet");
}

TEST(DetectRowsTest, DuplicatesAndTheRefreshRule) {
  const DetectedDevice a = Row("Alpha", "0001", "0002");
  const DetectedDevice a_again = Row("Alpha second collection", "0001", "0002");
  // One id alone does not make a USB key, so this row is keyed by its name, and so is the
  // differently spelled one below. Both names normalise to the same key, which makes them
  // duplicates.
  const DetectedDevice b = Row("Bravo Pad", std::nullopt, "0003");
  const DetectedDevice b_spelled = Row("bravo_pad", std::nullopt, std::nullopt);
  const DetectedDevice c = Row("Charlie", "0004", "0005");

  // Alpha's second collection goes because it shares 0001:0002 with the first, although the names
  // differ.
  EXPECT_EQ(Names(UniqueDevices({a, b, a_again, b_spelled, c})),
            "Alpha | Bravo Pad | Charlie");

  struct Case {
    const char* what;
    std::vector<DetectedDevice> shown;
    std::vector<DetectedDevice> fresh;
    const char* merged;  // nullptr: the list shown stays as it is
  };
  // Same key as `a` but another activity, to show that activity alone replaces the list and that
  // the fresh row's value is the one kept.
  DetectedDevice a_active = a;
  a_active.active = true;
  const Case cases[] = {
      {"first refresh", {}, {a, c}, "Alpha | Charlie"},
      {"nothing changed", {a, c}, {a, c}, nullptr},
      {"a row gone from the list stays, behind the fresh ones",
       {a, c},
       {c},
       "Charlie | Alpha"},
      {"a row gone from the list, already behind", {c, a}, {c}, nullptr},
      {"fresh rows go in front", {a}, {c}, "Charlie | Alpha"},
      {"activity changes the list", {a, c}, {a_active}, "Alpha* | Charlie"},
      {"the fresh version of a row wins",
       {a_active, c},
       {a, c},
       "Alpha | Charlie"},
      {"no fresh rows at all", {a}, {}, nullptr},
  };
  for (const Case& c_ : cases) {
    SCOPED_TRACE(c_.what);
    auto merged = MergeFreshRows(c_.shown, c_.fresh);
    if (c_.merged == nullptr) {
      // The streamed text is evaluated only when the expectation fails, that is, when `merged`
      // does hold a list.
      EXPECT_FALSE(merged.has_value()) << Names(*merged);
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences the optional.
      ASSERT_TRUE(merged.has_value());
      EXPECT_EQ(Names(*merged), c_.merged);
    }
  }
}

TEST(UnsupportedDialogTest, EncodesLikeEncodeUriComponent) {
  // The marks in the second case stay as they are; the others are escaped byte by byte. In the
  // last case the dash takes three UTF-8 bytes and the other two characters two each, hence seven
  // escapes.
  const std::pair<std::string, std::string> cases[] = {
      {"Stick 3", "Stick%203"},
      {"-_.!~*'()", "-_.!~*'()"},
      {"&=?/:#+,;@$", "%26%3D%3F%2F%3A%23%2B%2C%3B%40%24"},
      {"a\nb", "a%0Ab"},
      {"—·é", "%E2%80%94%C2%B7%C3%A9"},
  };
  for (const auto& [text, encoded] : cases) {
    EXPECT_EQ(EncodeUriComponent(text), encoded);
  }
}

TEST(UnsupportedDialogTest, MailNamesTheDeviceItsIdsAndWhereItWasSeen) {
  struct Case {
    DetectedDevice device;
    std::string id_line;
    std::string seen_line;
  };
  // The name holds an ampersand and spaces, which would break the link if they reached it
  // unencoded.
  DetectedDevice gamepad = Row("Pad & Co", std::nullopt, std::nullopt);
  gamepad.source = "gamepad";
  // An id line needs both ids, so a device with only a vendor id reads "not reported", just like
  // one with none.
  const Case cases[] = {
      {Row("T.16000M", "044f", "b10a"), "USB id: 044f:b10a",
       "Seen via: browser device list"},
      {Row("Half known", "044f", std::nullopt), "USB id: not reported",
       "Seen via: browser device list"},
      {gamepad, "USB id: not reported", "Seen via: gamepad detection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device.name);
    const std::string mailto =
        DeviceRequestMailto(c.device, "help@example.org");
    const std::string head = "mailto:help@example.org?subject=";
    ASSERT_EQ(mailto.substr(0, head.size()), head);
    // The first match is the real separator, since an ampersand in the device name has been
    // escaped by then.
    const size_t body_at = mailto.find("&body=");
    ASSERT_NE(body_at, std::string::npos);
    const std::string subject =
        mailto.substr(head.size(), body_at - head.size());
    // Skips the six characters of "&body=".
    const std::string body = mailto.substr(body_at + 6);
    // Nothing in either part may end the part or the address early.
    EXPECT_EQ(subject.find_first_of("&?# \n"), std::string::npos);
    EXPECT_EQ(body.find_first_of("&?# \n"), std::string::npos);
    EXPECT_EQ(PercentDecoded(subject),
              "Stickwise device request: " + c.device.name);
    EXPECT_EQ(PercentDecoded(body),
              "Please add support for this controller:\n"
              "\n"
              "Device: " +
                  c.device.name + "\n" + c.id_line + "\n" + c.seen_line +
                  "\n"
                  "\n"
                  "(A photo of the device, and a diagram or the manual page "
                  "naming its buttons,\n"
                  "helps a lot — attach one if you have it.)");
  }
  UnsupportedDevice dialog =
      UnsupportedDeviceOf(Row("T.16000M", "044f", "b10a"));
  EXPECT_EQ(dialog.usb_id, "044f:b10a");
  EXPECT_EQ(dialog.request_label, "Request T.16000M");
  EXPECT_EQ(dialog.support_address, "support@stickwise.app");
  EXPECT_THAT(dialog.mailto,
              HasSubstr("mailto:support@stickwise.app?subject="));
  // With only a product id there is no USB id to show.
  EXPECT_EQ(UnsupportedDeviceOf(Row("x", std::nullopt, "1")).usb_id,
            std::nullopt);
}

TEST(ActivityTrackerTest, ActiveForSevenHundredMillisecondsAfterAChange) {
  // JOY_Y rests at zero throughout, so only the buttons and JOY_X can cause a change.
  auto state = [](std::vector<std::string> buttons, double x) {
    ControlState s;
    s.buttons = std::move(buttons);
    s.axes = {{"JOY_X", x}, {"JOY_Y", 0.0}};
    return s;
  };
  ControlState other_axes;
  other_axes.axes = {{"JOY_Z", 0.0}};
  struct Step {
    int64_t at;
    ControlState state;
    bool active;
  };
  // Each step is compared with the one before it. At 1800 the release is 740 ms old, so only the
  // move to 0.08 could make the device active, and it does not exceed the threshold. At 2040 the
  // move is just 120 ms old, yet the new set of axes discards that history.
  const Step steps[] = {
      {0, state({}, 0.0), false},               // first sample
      {120, state({}, 0.0), false},             // unchanged
      {240, state({"JOY_BTN3"}, 0.0), true},    // a press
      {939, state({"JOY_BTN3"}, 0.0), true},    // 699 ms later
      {940, state({"JOY_BTN3"}, 0.0), false},   // 700 ms later
      {1060, state({}, 0.0), true},             // a release
      {1800, state({}, 0.08), false},           // exactly 0.08
      {1920, state({}, 0.17), true},            // 0.09 from the last
      {2040, other_axes, false},                // other axes: afresh
      {2160, state({"JOY_BTN1"}, 0.0), false},  // afresh again
  };
  ActivityTracker tracker;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    EXPECT_EQ(tracker.Sample("/a", step.state, step.at), step.active);
  }
  // Each device has its own history.
  EXPECT_FALSE(tracker.Sample("/b", state({"JOY_BTN1"}, 0.5), 2200));
}

class DetectDialogTest : public ::testing::Test {
 protected:
  DetectDialogTest() {
    // The raw pointer is taken before ownership moves into Hid, so the tests can still plug
    // devices and send reports.
    auto backend = std::make_unique<FakeHidBackend>();
    fake_ = backend.get();
    hid_ = std::make_unique<Hid>(std::move(backend));
    monitor_ = std::make_unique<InputMonitor>(
        *hid_, clock_, InputMonitor::Options{.poll_thread = false});
    dialog_ = std::make_unique<DetectDialog>(*hid_, *monitor_, clock_,
                                             [this] { reported_ = true; });
  }

  // Whether the dialog reported a change since the last call.
  bool TakeReported() { return std::exchange(reported_, false); }

  // Members are destroyed in reverse order: the dialog goes first, then the monitor, the Hid and
  // the clock, which it refers to.
  FakeClock clock_;
  bool reported_ = false;
  FakeHidBackend* fake_;  // owned by hid_
  std::unique_ptr<Hid> hid_;
  std::unique_ptr<InputMonitor> monitor_;
  std::unique_ptr<DetectDialog> dialog_;
};

TEST_F(DetectDialogTest, WatchesEveryListedDeviceWhileShown) {
  fake_->Plug(Joystick("/stick", "Saitek Pro Flight X-56 Rhino Stick"),
              TinyStickDescriptor());
  fake_->Plug(Joystick("/pad", "Gamepad F310", 0x46d, 0xc216),
              TinyStickDescriptor());
  // A second collection of the same pad: one row.
  fake_->Plug(Joystick("/pad-2", "Gamepad F310 (2)", 0x46d, 0xc216),
              TinyStickDescriptor());
  // Must come before Open, so that the dialog finds the stick already held and watches it through
  // the monitor.
  ASSERT_TRUE(monitor_->RunOpeningPass());  // the monitor holds the stick

  EXPECT_EQ(dialog_->State()["open"], false);
  Json state = dialog_->Open();
  EXPECT_TRUE(TakeReported());
  EXPECT_EQ(state["open"], true);
  EXPECT_EQ(state["pickFromSystemList"], false);
  // The first collection gives the row its name; "Gamepad F310 (2)" does not appear.
  EXPECT_EQ(Names(state), "Saitek Pro Flight X-56 Rhino Stick | Gamepad F310");
  EXPECT_EQ(state["rows"][0]["layoutId"], "x56-stick");
  EXPECT_EQ(state["rows"][1]["layoutId"], nullptr);
  // The dialog opened the pad's collections; the stick stays the monitor's.
  EXPECT_EQ(fake_->open_handles("/pad"), 1);
  EXPECT_EQ(fake_->open_handles("/pad-2"), 1);
  EXPECT_EQ(fake_->open_handles("/stick"), 1);

  // Each step sends its reports, then lets time pass: the dialog refreshes
  // itself every 120 ms and reports a change only when a row changed.
  struct Step {
    const char* what;
    std::vector<std::pair<std::string, test::Bytes>> reports;
    bool tick_monitor;
    int64_t advance;
    const char* rows;
    bool reported;
  };
  // Counted from Open, the press is seen at 240 ms. The refresh at 840 is 600 ms later and still
  // inside the window; the one at 960 is 720 ms later and ends it. The stick's move arrives after
  // the refresh at 1080, so nothing shows at 1199 and the row turns active at 1200.
  const Step steps[] = {
      {"resting reports only set references",
       {{"/pad", TinyReport(100, 100)}, {"/pad-2", TinyReport(100, 100)}},
       false,
       120,
       "Saitek Pro Flight X-56 Rhino Stick | Gamepad F310",
       false},
      {"a press on the second collection",
       {{"/pad-2", TinyReport(100, 100, 1)}},
       false,
       120,
       "Saitek Pro Flight X-56 Rhino Stick | Gamepad F310*",
       true},
      {"600 ms after the press: still active",
       {},
       false,
       600,
       "Saitek Pro Flight X-56 Rhino Stick | Gamepad F310*",
       false},
      {"720 ms after the press: no longer",
       {},
       false,
       120,
       "Saitek Pro Flight X-56 Rhino Stick | Gamepad F310",
       true},
      {"the stick's first report, read by the monitor",
       {{"/stick", TinyReport(100, 100)}},
       true,
       120,
       "Saitek Pro Flight X-56 Rhino Stick | Gamepad F310",
       false},
      {"the stick moves by more than 0.08",
       {{"/stick", TinyReport(110, 100)}},
       true,
       kDetectRefreshIntervalMs - 1,
       "Saitek Pro Flight X-56 Rhino Stick | Gamepad F310",
       false},
      {"... and the next refresh shows it",
       {},
       false,
       1,
       "Saitek Pro Flight X-56 Rhino Stick* | Gamepad F310",
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (const auto& [path, report] : step.reports) {
      fake_->SendReport(path, report);
    }
    // Ticked before the clock advances, so the monitor has decoded the report by the time the
    // dialog asks for its state.
    if (step.tick_monitor) monitor_->Tick();
    clock_.Advance(step.advance);
    EXPECT_EQ(Names(dialog_->State()), step.rows);
    // Taking the flag also clears it, so each step sees only its own reports.
    EXPECT_EQ(TakeReported(), step.reported);
  }
  // The monitor keeps its reports: the dialog never read the stick itself.
  EXPECT_NEAR(monitor_->AxisValue("x56-stick", "JOY_X").value_or(9), 0.1, 1e-9);

  // Unplugged rows stay listed while the dialog is shown; a refresh may
  // also be asked for.
  fake_->Unplug("/pad");
  fake_->Unplug("/pad-2");
  // The pads are no longer listed or sampled; their row comes from the list already shown, merged
  // behind the stick's fresh one.
  EXPECT_EQ(Names(dialog_->Refresh()),
            "Saitek Pro Flight X-56 Rhino Stick* | Gamepad F310");

  fake_->Plug(Joystick("/pad", "Gamepad F310", 0x46d, 0xc216),
              TinyStickDescriptor());
  state = dialog_->Close();
  EXPECT_TRUE(TakeReported());
  EXPECT_EQ(state["open"], false);
  EXPECT_EQ(state["rows"].size(), 0u);
  EXPECT_EQ(fake_->open_handles("/pad"), 0);
  // Closing the dialog must not close what the monitor holds.
  EXPECT_EQ(fake_->open_handles("/stick"), 1);
  EXPECT_EQ(monitor_->Devices().size(), 1u);
  // Closed, it does nothing, on its own or when asked.
  EXPECT_EQ(clock_.pending(), 0u);
  // The state is the same before and after, so the listener hears nothing, as checked below.
  EXPECT_EQ(Names(dialog_->Refresh()), "");
  EXPECT_EQ(fake_->open_handles("/pad"), 0);
  EXPECT_FALSE(TakeReported());
}

TEST_F(DetectDialogTest, ChoosingARowClosesTheDialog) {
  fake_->Plug(Joystick("/pad", "Gamepad F310", 0x46d, 0xc216),
              TinyStickDescriptor());
  dialog_->Open();
  // One past the only row: refused, and the dialog stays open and keeps refreshing.
  EXPECT_EQ(dialog_->Choose(1), std::nullopt);
  EXPECT_EQ(dialog_->State()["open"], true);
  EXPECT_EQ(clock_.pending(), 1u) << "still refreshing";
  std::optional<DetectedDevice> chosen = dialog_->Choose(0);
  EXPECT_EQ(clock_.pending(), 0u) << "refreshing after the choice";
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->name, "Gamepad F310");
  EXPECT_EQ(chosen->layout_id, std::nullopt);
  EXPECT_EQ(dialog_->State()["open"], false);
  // Choosing releases the device just as Close does.
  EXPECT_EQ(fake_->open_handles("/pad"), 0);
}

TEST_F(DetectDialogTest, AFailingListKeepsTheRowsItHas) {
  fake_->Plug(Joystick("/pad", "Gamepad F310", 0x46d, 0xc216),
              TinyStickDescriptor());
  dialog_->Open();
  fake_->FailEnumerate("gone");
  // The refresh gives up before it touches the rows, so the pad stays.
  EXPECT_EQ(Names(dialog_->Refresh()), "Gamepad F310");
  // Nothing listed at all: the empty dialog.
  DetectDialog empty(*hid_, *monitor_, clock_);
  Json state = empty.Open();
  EXPECT_EQ(state["open"], true);
  EXPECT_EQ(state["rows"].size(), 0u);
}

}  // namespace
}  // namespace stickwise
