#include "bridge/app_commands.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/settings_store.h"
#include "bridge/dispatch.h"
#include "views/app.h"

namespace stickwise {
namespace {

using std::chrono::milliseconds;

TEST(AppTest, WaitAnswersAtOnceWhenBehindAndTimesOutWhenCurrent) {
  MemorySettingsStore settings;
  App app(settings);
  uint64_t now = app.version();
  EXPECT_EQ(app.WaitForChange(now - 1, milliseconds(10000)), now);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(app.WaitForChange(now, milliseconds(30)), now);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(30));
}

TEST(AppTest, CloseReleasesWaitersAtOnce) {
  MemorySettingsStore settings;
  App app(settings);
  uint64_t now = app.version();
  std::thread closer([&] {
    std::this_thread::sleep_for(milliseconds(20));
    app.Close();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(app.WaitForChange(now, milliseconds(20000)), now);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
  closer.join();
  EXPECT_EQ(app.WaitForChange(now, milliseconds(20000)), now);
}

// The page's long poll through the bridge: a window intent's change wakes
// an app.wait that is behind, and the state it then fetches shows the change.
TEST(AppTest, AnIntentWakesTheBridgesWait) {
  MemorySettingsStore settings;
  App app(settings);
  CommandTable table;
  RegisterAppCommands(table, app);
  uint64_t before = (*table.Invoke("app.state", {}))["version"].get<uint64_t>();
  std::thread intent([&] {
    std::this_thread::sleep_for(milliseconds(20));
    ASSERT_TRUE(table.Invoke("window.set_authoring", {{"authoring", true}}));
  });
  Result<Json> waited = table.Invoke(
      "app.wait", {{"sinceVersion", before}, {"timeoutMs", 20000}});
  intent.join();
  ASSERT_TRUE(waited) << waited.error();
  EXPECT_GT((*waited)["version"].get<uint64_t>(), before);
  Json state = *table.Invoke("app.state", {});
  EXPECT_EQ(state["window"]["authoring"], true);
}

}  // namespace
// The bridge end to end on the generated demo installation, with the real
// threads: the page's intents answer the new state, and the background work
// reaches it.
TEST(AppWindowTest, DemoInstallationThroughTheBridge) {
  std::string demo = std::string(STICKWISE_FIXTURES) + "/demo";
  MemorySettingsStore settings;
  App app(settings);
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
