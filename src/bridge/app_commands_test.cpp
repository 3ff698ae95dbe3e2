#include "bridge/app_commands.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/settings_store.h"
#include "bridge/dispatch.h"
#include "controllers/fake_hid_backend.h"
#include "controllers/hid.h"
#include "controllers/test_devices.h"
#include "views/app.h"
#include "views/live_controllers.h"

namespace stickwise {
namespace {

using std::chrono::milliseconds;
using test::Joystick;
using test::TinyStickDescriptor;

// An App on a fake clock, with no installation services, and the bridge's
// commands over it; live controllers on a fake HID back end, for the tests
// that attach them.
class AppTest : public ::testing::Test {
 protected:
  AppTest() { RegisterAppCommands(table_, app_); }

  static std::unique_ptr<Hid> FakeHid(FakeHidBackend*& fake) {
    auto backend = std::make_unique<FakeHidBackend>();
    fake = backend.get();
    return std::make_unique<Hid>(std::move(backend));
  }

  // WaitForChange on a thread of its own.
  std::future<uint64_t> WaitAside(uint64_t since, milliseconds timeout) {
    return std::async(std::launch::async, [this, since, timeout] {
      return app_.WaitForChange(since, timeout);
    });
  }
  // The bridge's app.wait on a thread of its own.
  std::future<Result<Json>> InvokeWaitAside(uint64_t since) {
    return std::async(std::launch::async, [this, since] {
      return table_.Invoke("app.wait",
                           {{"sinceVersion", since}, {"timeoutMs", 20000}});
    });
  }
  uint64_t StateVersion() {
    return (*table_.Invoke("app.state", {}))["version"].get<uint64_t>();
  }

  MemorySettingsStore settings_;
  FakeClock clock_;
  FakeHidBackend* fake_;  // owned by hid_
  std::unique_ptr<Hid> hid_ = FakeHid(fake_);
  LiveControllers live_{*hid_, clock_, settings_, {.poll_thread = false}};
  App app_{settings_, clock_, WindowServices{}};
  CommandTable table_;
};

TEST_F(AppTest, WaitAnswersAtOnceWhenBehindAndTimesOutOnTheClock) {
  const uint64_t now = app_.version();
  EXPECT_EQ(app_.WaitForChange(now - 1, milliseconds(10000)), now);

  std::future<uint64_t> waited = WaitAside(now, milliseconds(30));
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  clock_.Advance(29);
  ASSERT_TRUE(clock_.WaitForSleepers(1)) << "timed out early";
  clock_.Advance(1);
  ASSERT_TRUE(clock_.WaitForSleepers(0));
  EXPECT_EQ(waited.get(), now);
}

// A settings store whose writes fail while `failing` is set.
class FullDiskStore : public MemorySettingsStore {
 public:
  bool failing = false;
  bool Set(const std::string& key, const std::string& value) override {
    return !failing && MemorySettingsStore::Set(key, value);
  }
  std::string LastWriteError() override {
    return failing ? "No space left on device" : "";
  }
};

// The page hears of failing settings writes through the state, whether the
// write came from a view's change (under the App's lock) or from a command.
TEST(AppStorageTest, FailingSettingsWritesShowANoticeUntilOneWorks) {
  FullDiskStore settings;
  FakeClock clock;
  App app(settings, clock, WindowServices{});
  CommandTable table;
  RegisterAppCommands(table, app);
  auto notice = [&] { return (*table.Invoke("app.state", {}))["storage"]; };
  const Json kNotice = {
      {"notice",
       "Your unfinished work cannot be stored right now (No space left on "
       "device). Export your profile to keep it."}};
  const Json kNone = {{"notice", nullptr}};
  EXPECT_EQ(notice(), kNone);

  settings.failing = true;
  uint64_t before = app.version();
  ASSERT_TRUE(app.ChangeWindow([&](WindowModel&) {
    EXPECT_FALSE(app.settings().Set("stickwise.selection", "in a change"));
    return Ok();
  }));
  EXPECT_EQ(app.version(), before + 1);
  EXPECT_EQ(notice(), kNotice);

  struct Step {
    bool failing;
    Json notice;
  } steps[] = {{false, kNone}, {true, kNotice}};
  for (const Step& step : steps) {
    settings.failing = step.failing;
    before = app.version();
    app.settings().Set("stickwise.work.k", "from a command");
    EXPECT_GT(app.WaitForChange(before, milliseconds(0)), before);
    EXPECT_EQ(notice(), step.notice);
  }
}

TEST_F(AppTest, CloseReleasesWaitersAtOnce) {
  const uint64_t now = app_.version();
  std::future<uint64_t> waited = WaitAside(now, milliseconds(20000));
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  app_.Close();
  ASSERT_TRUE(clock_.WaitForSleepers(0));
  EXPECT_EQ(waited.get(), now);
  // Later waits answer at once, with no time passing.
  EXPECT_EQ(app_.WaitForChange(now, milliseconds(20000)), now);
}

// The page's long poll through the bridge: a window intent's change wakes
// an app.wait that is behind, and the state it then fetches shows the change.
TEST_F(AppTest, AnIntentWakesTheBridgesWait) {
  const uint64_t before = StateVersion();
  std::future<Result<Json>> waited = InvokeWaitAside(before);
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  ASSERT_TRUE(table_.Invoke("window.set_authoring", {{"authoring", true}}));
  ASSERT_TRUE(clock_.WaitForSleepers(0));
  Result<Json> answer = waited.get();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_GT((*answer)["version"].get<uint64_t>(), before);
  Json state = *table_.Invoke("app.state", {});
  EXPECT_EQ(state["window"]["authoring"], true);
}

// The page holds each slice at a version; an intent answers the slices it
// changed, and the long poll wakes with only the slices that passed the
// versions the page holds, or times out on the clock with none.
TEST_F(AppTest, IntentsAndTheLongPollCarryOnlyTheSlicesThatChanged) {
  const Json state = *table_.Invoke("app.state", {});
  const Json held = state["versions"];
  for (const char* slice :
       {"assign", "device", "dialogs", "seat", "sheet", "window"}) {
    EXPECT_TRUE(state.contains(slice)) << slice;
    EXPECT_TRUE(held.contains(slice)) << slice;
  }
  auto slices_of = [](const Json& answer) {
    std::string names;
    for (const auto& [name, value] : answer.items()) {
      if (name != "version" && name != "versions") names += name + " ";
    }
    return names;
  };

  auto wait_aside = [this](Json since) {
    return std::async(std::launch::async, [this, since] {
      return table_.Invoke("app.wait", {{"since", since}, {"timeoutMs", 500}});
    });
  };
  std::future<Result<Json>> waited = wait_aside(held);
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  Result<Json> changed =
      table_.Invoke("window.set_authoring", {{"authoring", true}});
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(slices_of(*changed), "window ");
  EXPECT_EQ((*changed)["window"]["authoring"], true);
  ASSERT_TRUE(clock_.WaitForSleepers(0));
  Result<Json> woken = waited.get();
  ASSERT_TRUE(woken) << woken.error();
  EXPECT_EQ(slices_of(*woken), "window ");
  EXPECT_GT((*woken)["versions"]["window"], held["window"]);
  EXPECT_EQ((*woken)["versions"]["seat"], held["seat"]);

  // Holding every slice at its newest version: the wait times out on the
  // clock and carries no slice.
  waited = wait_aside((*woken)["versions"]);
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  clock_.Advance(500);
  ASSERT_TRUE(clock_.WaitForSleepers(0));
  EXPECT_EQ(slices_of(*waited.get()), "");

  // A slice the page lacks comes at once.
  Json lacking = (*woken)["versions"];
  lacking.erase("seat");
  EXPECT_EQ(slices_of(*table_.Invoke("app.wait", {{"since", lacking}})),
            "seat ");
}

// The live controllers' dialogs are part of the App's state: their changes,
// also the ones they make on their own, wake the long poll, and app.state
// shows them.
TEST_F(AppTest, TheControllersDialogsAreUnderTheAppsVersion) {
  EXPECT_EQ((*table_.Invoke("app.state", {}))["dialogs"],
            (Json{{"detect", nullptr}, {"identify", nullptr}}));
  app_.AttachControllers(&live_);
  Json dialogs = (*table_.Invoke("app.state", {}))["dialogs"];
  EXPECT_EQ(dialogs["detect"]["open"], false);
  EXPECT_EQ(dialogs["identify"], (Json{{"open", false}}));

  // Opening the dialog is a change.
  uint64_t before = StateVersion();
  ASSERT_TRUE(live_.detect().Open()["open"] == true);
  EXPECT_GT(StateVersion(), before);

  // A device shows up between two refreshes; the next one, made by the
  // dialog itself, wakes the waiting page.
  before = StateVersion();
  std::future<Result<Json>> waited = InvokeWaitAside(before);
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  fake_->Plug(Joystick("/pad", "Gamepad F310", 0x46d, 0xc216),
              TinyStickDescriptor());
  clock_.Advance(kDetectRefreshIntervalMs);
  ASSERT_TRUE(clock_.WaitForSleepers(0));
  Result<Json> answer = waited.get();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_GT((*answer)["version"].get<uint64_t>(), before);
  dialogs = (*table_.Invoke("app.state", {}))["dialogs"];
  ASSERT_EQ(dialogs["detect"]["rows"].size(), 1u);
  EXPECT_EQ(dialogs["detect"]["rows"][0]["name"], "Gamepad F310");

  // A refresh that changes nothing is no change of the App.
  before = StateVersion();
  clock_.Advance(kDetectRefreshIntervalMs);
  EXPECT_EQ(StateVersion(), before);

  // Detached, the dialogs no longer count.
  app_.AttachControllers(nullptr);
  before = StateVersion();
  live_.detect().Close();
  EXPECT_EQ(StateVersion(), before);
}

}  // namespace
// The bridge end to end on the generated demo installation, with the real
// threads: the page's intents answer the new state, and the background work
// reaches it.
TEST(AppWindowTest, DemoInstallationThroughTheBridge) {
  std::string demo = std::string(STICKWISE_FIXTURES) + "/demo";
  MemorySettingsStore settings;
  SystemClock clock;
  App app(settings, clock);
  CommandTable table;
  RegisterAppCommands(table, app);
  Result<Json> opened = table.Invoke("window.open_install",
                                     {{"picker", "start"}, {"path", demo}});
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ((*opened)["window"]["pickers"]["start"]["scanning"], true);
  app.WaitForBackground();

  Json state = *table.Invoke("app.state", {});
  Json window = state["window"];
  ASSERT_EQ(window["screen"], "main") << window["startError"];
  EXPECT_EQ(window["aircraft"].size(), 8u);
  EXPECT_EQ(window["typeOptions"][3]["label"], "Helicopters (2)");
  ASSERT_FALSE(state["seat"].is_null()) << window["loadError"];
  EXPECT_FALSE(state["seat"]["commands"].empty());

  Result<Json> chosen =
      table.Invoke("window.select_aircraft", {{"moduleId", "F-4E"}});
  ASSERT_TRUE(chosen);
  EXPECT_EQ((*chosen)["window"]["loading"], true);
  EXPECT_EQ((*chosen)["window"]["showSeat"], true);
  app.WaitForBackground();
  EXPECT_EQ((*table.Invoke("app.state", {}))["seat"]["heading"],
            "F-4E Phantom II \u2014 Pilot");

  Result<Json> refused = table.Invoke("window.set_tab", {{"tab", "map"}});
  EXPECT_FALSE(refused);
  ASSERT_TRUE(table.Invoke("window.set_authoring", {{"authoring", true}}));
  EXPECT_TRUE(table.Invoke("window.set_tab", {{"tab", "map"}}));
}

}  // namespace stickwise
