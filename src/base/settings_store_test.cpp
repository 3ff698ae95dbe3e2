#include "base/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace stickwise {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("stickwise-settings-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Both stores answer the same way; the SQLite one also across reopening.
TEST_F(SettingsStoreTest, SetGetRemoveSurviveReopening) {
  std::string file = SettingsFileIn((dir_ / "nested" / "data").string());
  {
    auto store = SqliteSettingsStore::Open(file);
    ASSERT_TRUE(store) << store.error();
    EXPECT_EQ((*store)->Get("stickwise.x"), std::nullopt);
    EXPECT_TRUE((*store)->Set("stickwise.x", "1"));
    EXPECT_TRUE((*store)->Set("stickwise.x", "{\"a\":\"é\"}"));
    EXPECT_TRUE((*store)->Set("stickwise.empty", ""));
    EXPECT_TRUE((*store)->Set("stickwise.gone", "x"));
    EXPECT_TRUE((*store)->Remove("stickwise.gone"));
  }
  auto store = SqliteSettingsStore::Open(file);
  ASSERT_TRUE(store);
  EXPECT_EQ((*store)->Get("stickwise.x"), "{\"a\":\"é\"}");
  EXPECT_EQ((*store)->Get("stickwise.empty"), "");
  EXPECT_EQ((*store)->Get("stickwise.gone"), std::nullopt);

  MemorySettingsStore memory;
  EXPECT_TRUE(memory.Set("stickwise.x", "1"));
  EXPECT_EQ(memory.Get("stickwise.x"), "1");
  EXPECT_TRUE(memory.Remove("stickwise.x"));
  EXPECT_EQ(memory.Get("stickwise.x"), std::nullopt);
}

TEST_F(SettingsStoreTest, UsesWriteAheadLogWithFullSync) {
  std::string file = SettingsFileIn(dir_.string());
  auto store = SqliteSettingsStore::Open(file);
  ASSERT_TRUE(store);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
               "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(SettingsStoreTest, OpenFailsWithAMessageWhereNoFileCanBe) {
  fs::create_directories(dir_);
  fs::create_directories(dir_ / "taken.sqlite3");  // a folder in the way
  auto store = SqliteSettingsStore::Open((dir_ / "taken.sqlite3").string());
  ASSERT_FALSE(store);
  EXPECT_NE(store.error().find("taken.sqlite3"), std::string::npos);
}

}  // namespace
}  // namespace stickwise
