#include "data/settings_recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/temp_saved_games.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kNow = 1'786'373'101'000;  // 2026-08-10 14:45:01 UTC

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SettingsRecoveryTest, DamagedNameCarriesTheDate) {
  EXPECT_EQ(DamagedSettingsName("/d/settings.sqlite3", kNow),
            "/d/settings.sqlite3.damaged-2026-08-10-144501");
}

TEST(SettingsRecoveryTest, AHealthyDatabaseIsKept) {
  TempSavedGames dir;
  const std::string file = dir / "settings.sqlite3";
  {
    OpenedSettings first = OpenSettingsWithRecovery(file, kNow);
    EXPECT_EQ(first.warning, std::nullopt);
    ASSERT_TRUE(first.store->Set("stickwise.selection", "kept"));
  }
  OpenedSettings again = OpenSettingsWithRecovery(file, kNow);
  EXPECT_EQ(again.warning, std::nullopt);
  EXPECT_EQ(again.store->Get("stickwise.selection"), "kept");
  EXPECT_FALSE(fs::exists(DamagedSettingsName(file, kNow)));
}

TEST(SettingsRecoveryTest, AnUnusableFolderKeepsSettingsInMemoryAndSaysWhy) {
  TempSavedGames dir;
  const std::string blocker = dir / "data";
  std::ofstream(blocker) << "a file where the data folder belongs";
  const std::string file = blocker + "/settings.sqlite3";
  OpenedSettings opened = OpenSettingsWithRecovery(file, kNow);
  ASSERT_TRUE(opened.warning);
  EXPECT_NE(opened.warning->find("cannot store its settings"),
            std::string::npos);
  EXPECT_NE(opened.warning->find(blocker), std::string::npos)
      << *opened.warning;
  EXPECT_TRUE(opened.store->Set("stickwise.selection", "in memory"));
  EXPECT_EQ(opened.store->Get("stickwise.selection"), "in memory");
  EXPECT_EQ(Slurp(blocker), "a file where the data folder belongs");
}

TEST(SettingsRecoveryTest, ADamagedDatabaseIsMovedAsideAndNamed) {
  struct Case {
    const char* what;
    std::string contents;
  };
  // A real database whose pages were overwritten in the middle.
  TempSavedGames dir;
  const std::string good = dir / "good.sqlite3";
  {
    auto store = SqliteSettingsStore::Open(good);
    ASSERT_TRUE(store);
    for (int i = 0; i < 200; ++i) {
      (*store)->Set("stickwise.work.k" + std::to_string(i),
                    std::string(500, 'x'));
    }
  }
  std::string torn = Slurp(good);
  ASSERT_GT(torn.size(), 8192u);
  for (size_t i = 4096; i < torn.size() - 1024; i += 7) torn[i] = '\x5a';
  const Case cases[] = {
      {"not a database", "this is not a database file, but text"},
      {"torn pages", torn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempSavedGames data;
    const std::string file = data / "settings.sqlite3";
    data.Put("settings.sqlite3", c.contents);
    OpenedSettings opened = OpenSettingsWithRecovery(file, kNow);
    const std::string moved = DamagedSettingsName(file, kNow);
    ASSERT_TRUE(opened.warning);
    EXPECT_NE(opened.warning->find(moved), std::string::npos)
        << *opened.warning;
    EXPECT_EQ(Slurp(moved), c.contents);  // nothing is lost
    // The fresh database works and persists.
    ASSERT_TRUE(opened.store->Set("stickwise.selection", "fresh"));
    opened.store.reset();
    OpenedSettings again = OpenSettingsWithRecovery(file, kNow);
    EXPECT_EQ(again.warning, std::nullopt);
    EXPECT_EQ(again.store->Get("stickwise.selection"), "fresh");
  }
}

TEST(SettingsRecoveryTest, AnEarlierMovedFileIsNeverReplaced) {
  TempSavedGames data;
  const std::string file = data / "settings.sqlite3";
  const std::string moved = DamagedSettingsName(file, kNow);
  data.Put("settings.sqlite3.damaged-2026-08-10-144501", "first damage");
  data.Put("settings.sqlite3", "second damage, same second");
  OpenedSettings opened = OpenSettingsWithRecovery(file, kNow);
  EXPECT_EQ(Slurp(moved), "first damage");
  EXPECT_EQ(Slurp(moved + "-2"), "second damage, same second");
  ASSERT_TRUE(opened.warning);
  EXPECT_NE(opened.warning->find(moved + "-2"), std::string::npos);
}

TEST(OneTimeNoteTest, AnswersOnce) {
  OneTimeNote note(std::string("moved"));
  EXPECT_EQ(note.Take(), "moved");
  EXPECT_EQ(note.Take(), std::nullopt);
  OneTimeNote none(std::nullopt);
  EXPECT_EQ(none.Take(), std::nullopt);
}

}  // namespace
}  // namespace stickwise
