/*
 * Checks that waits on the App answer at once when behind, time out when current, and wake on
 * Close or on an intent sent through the command table. Generous time-outs let a missed wake-up
 * show as a failure.
 */
#include "views/app.h"

#include <gtest/gtest.h>

#include <thread>

#include "native/dispatch.h"
#include "native/settings_store.h"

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
  // The version alone would not show that the wait lasted its full 30 ms.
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
  // Half the time-out: ample for a closer that sleeps 20 ms, yet a wait that ran out would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
  closer.join();
  // Closing is lasting and does not bump the version, so a later wait still returns the same
  // number.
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
  // Joined before the assertions, since a failed ASSERT leaves the test and destroying a joinable
  // thread ends the process.
  intent.join();
  ASSERT_TRUE(waited) << waited.error();
  EXPECT_GT((*waited)["version"].get<uint64_t>(), before);
  Json state = *table.Invoke("app.state", {});
  EXPECT_EQ(state["window"]["authoring"], true);
}

}  // namespace
}  // namespace stickwise
