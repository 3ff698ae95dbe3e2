#include "views/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "native/dispatch.h"
#include "native/settings_store.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;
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

// A walk started from the page publishes its progress as versions: every
// 400 files, then once at the end, and a waiter sees each change.
TEST(AppTest, ScanProgressReachesWaiters) {
  fs::path root = fs::temp_directory_path() /
                  ("stickwise-app-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Mods" / "Liveries");
  for (int i = 0; i < 900; ++i) {
    std::ofstream(root / "Mods" / ("f" + std::to_string(i) + ".lua"));
  }
  std::ofstream(root / "Mods" / "Liveries" / "skip.lua");

  MemorySettingsStore settings;
  App app(settings);
  CommandTable table;
  RegisterAppCommands(table, app);
  Result<Json> started =
      table.Invoke("app.scan_folder", {{"root", root.string()}});
  ASSERT_TRUE(started) << started.error();

  std::set<int64_t> seen;
  uint64_t version = (*started)["version"].get<uint64_t>();
  Json state;
  for (int i = 0; i < 200; ++i) {
    Result<Json> waited = table.Invoke(
        "app.wait", {{"sinceVersion", version}, {"timeoutMs", 2000}});
    ASSERT_TRUE(waited);
    version = (*waited)["version"].get<uint64_t>();
    state = *table.Invoke("app.state", {});
    seen.insert(state["scan"]["scanned"].get<int64_t>());
    if (state["scan"]["done"].get<bool>()) break;
  }
  EXPECT_EQ(state["scan"]["scanned"], 900);
  EXPECT_EQ(state["scan"]["kept"], 900);
  EXPECT_EQ(state["scan"]["error"], nullptr);
  EXPECT_TRUE(seen.count(900));
  fs::remove_all(root);
}

TEST(AppTest, ScanOfAMissingFolderEndsWithItsMessage) {
  MemorySettingsStore settings;
  App app(settings);
  app.StartScan("/no/such/folder");
  Json state;
  for (int i = 0; i < 100; ++i) {
    app.WaitForChange(app.version() - 1, milliseconds(50));
    state = app.State();
    if (state["scan"]["done"].get<bool>()) break;
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(state["scan"]["error"], "/no/such/folder is not there");
}

}  // namespace
}  // namespace stickwise
