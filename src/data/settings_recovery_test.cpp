/*
 * Opens real SQLite files with OpenSettingsWithRecovery in healthy, unusable, half-logged and
 * damaged states, then checks the returned store, the warning and the files left on disk. Most
 * tests prepare a file, open it under the fixed time kNow and compare what was stored with what
 * comes back. Where persistence matters, the first store is released and the same path opened
 * again, so the answer has to come from the file. Cases that need a full or read-only disk run on
 * a SmallDisk and are skipped when it cannot be mounted.
 */
#include "data/settings_recovery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/small_disk.h"
#include "data/temp_saved_games.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kNow = 1'786'373'101'000;  // 2026-08-10 14:45:01 UTC

// Binary mode keeps the bytes exact for comparisons. A file that cannot be opened gives an empty
// string rather than an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SettingsRecoveryTest, DamagedNameCarriesTheDate) {
  // kNow is 53,101 seconds past midnight UTC, which is 14 h 45 min 1 s, hence 144501.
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
  // Both opens used kNow, so a move by either would have produced exactly this name.
  EXPECT_FALSE(fs::exists(DamagedSettingsName(file, kNow)));
}

// A full disk, a read-only disk or a lock says nothing about the database:
// it stays exactly as it is, this run works in memory from what it holds,
// and the warning says why.
TEST(SettingsRecoveryTest, TroubleThatIsNotDamageLeavesTheFileAlone) {
  struct Case {
    const char* what;
    std::function<bool(SmallDisk&)> cause;
    std::function<void(SmallDisk&)> undo;
    std::string reason;  // after the file's path
  };
  // Declared outside the table because the locking case's cause and undo share it by reference.
  sqlite3* holder = nullptr;  // another program's connection
  const Case cases[] = {
      {"full disk", [](SmallDisk& disk) { return disk.Fill(); },
       [](SmallDisk& disk) { disk.Free(); }, ": No space left on device"},
      {"read-only disk", [](SmallDisk& disk) { return disk.SetReadOnly(true); },
       [](SmallDisk& disk) { disk.SetReadOnly(false); },
       ": Read-only file system"},
      {"locked by another program",
       [&holder](SmallDisk& disk) {
         // In write-ahead-log mode BEGIN EXCLUSIVE alone still admits readers; the exclusive
         // locking mode shuts them out too.
         return sqlite3_open((disk / "settings.sqlite3").c_str(), &holder) ==
                    SQLITE_OK &&
                sqlite3_exec(holder,
                             "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
       },
       [&holder](SmallDisk&) {
         // Closing the connection rolls back its open transaction and releases the lock.
         sqlite3_close(holder);
         holder = nullptr;
       },
       " is in use by another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallDisk disk;
    // Skipping leaves the whole test, not just this case.
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    const std::string file = disk / "settings.sqlite3";
    {
      OpenedSettings first = OpenSettingsWithRecovery(file, kNow);
      ASSERT_EQ(first.warning, std::nullopt);
      ASSERT_TRUE(first.store->Set("stickwise.selection", "before"));
    }
    // Taken after the first store is gone and before the trouble starts, as the baseline for the
    // untouched-file check below.
    const std::string bytes = Slurp(file);
    ASSERT_TRUE(c.cause(disk));

    OpenedSettings opened = OpenSettingsWithRecovery(file, kNow);
    EXPECT_EQ(opened.warning,
              "Stickwise cannot store its settings this time, so unfinished "
              "work will not survive closing the window: " +
                  file + c.reason + ".");
    EXPECT_EQ(opened.store->Get("stickwise.selection"), "before");
    // The write must succeed in memory, yet the reopen at the end still has to find "before".
    EXPECT_TRUE(opened.store->Set("stickwise.selection", "this run only"));
    EXPECT_EQ(Slurp(file), bytes);
    // Searching for the bare word also catches a moved file with a numbered name.
    for (const std::string& name : disk.Names()) {
      EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
    }

    c.undo(disk);
    opened.store.reset();
    OpenedSettings again = OpenSettingsWithRecovery(file, kNow);
    EXPECT_EQ(again.warning, std::nullopt);
    EXPECT_EQ(again.store->Get("stickwise.selection"), "before");
  }
}

// A crash can leave the last writes in the database's write-ahead log. On a
// read-only disk the log cannot be replayed in place, but what it holds is
// still offered, and the note says so.
TEST(SettingsRecoveryTest, WorkLeftInTheLogIsReadFromAReadOnlyDisk) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const std::string file = disk / "settings.sqlite3";
  {
    OpenedSettings first = OpenSettingsWithRecovery(file, kNow);
    // Creates the row that the UPDATE below changes; without it the statement would succeed and
    // change nothing.
    ASSERT_TRUE(first.store->Set("stickwise.selection", "checkpointed"));
  }
  // A run that wrote into the log and was killed before the log was folded
  // back: the files as they stood, taken while its connection is open.
  const std::string crashed = disk / "crashed";
  fs::create_directory(crashed);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // With automatic checkpoints off, the new value stays in the log and the main file keeps
  // "checkpointed", so the final Get can tell which of the two was read.
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA wal_autocheckpoint=0; UPDATE settings SET "
                         "value='only in the log' WHERE "
                         "key='stickwise.selection';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Copied before sqlite3_close, because closing the last connection normally folds the log back
  // and deletes both companion files.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::copy_file(file + suffix, crashed + "/settings.sqlite3" + suffix);
  }
  sqlite3_close(db);
  ASSERT_TRUE(fs::file_size(crashed + "/settings.sqlite3-wal") > 0);
  ASSERT_TRUE(disk.SetReadOnly(true));

  OpenedSettings opened =
      OpenSettingsWithRecovery(crashed + "/settings.sqlite3", kNow);
  disk.SetReadOnly(false);
  EXPECT_EQ(opened.store->Get("stickwise.selection"), "only in the log");
  ASSERT_TRUE(opened.warning);
  EXPECT_NE(opened.warning->find("read from the database's log"),
            std::string::npos)
      << *opened.warning;
}

TEST(SettingsRecoveryTest, AnUnusableFolderKeepsSettingsInMemoryAndSaysWhy) {
  TempSavedGames dir;
  // A regular file in the folder's place blocks creation even for a privileged user, whom
  // permission bits would not stop.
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
    // About 100,000 bytes of values spread the table over many pages, leaving plenty to overwrite.
    for (int i = 0; i < 200; ++i) {
      (*store)->Set("stickwise.work.k" + std::to_string(i),
                    std::string(500, 'x'));
    }
  }
  std::string torn = Slurp(good);
  // Keeps the subtraction in the loop bound from wrapping and guarantees that some bytes are
  // overwritten.
  ASSERT_GT(torn.size(), 8192u);
  // The first 4096 bytes, with SQLite's file header, stay intact, so the file still looks like a
  // database and the damage lies further in. Every seventh byte after that becomes 'Z'.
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
    // Releases the fresh store first, so "fresh" must be read back from disk.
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
  // This literal must match the name derived from kNow, or the two moves would not collide.
  data.Put("settings.sqlite3.damaged-2026-08-10-144501", "first damage");
  data.Put("settings.sqlite3", "second damage, same second");
  OpenedSettings opened = OpenSettingsWithRecovery(file, kNow);
  EXPECT_EQ(Slurp(moved), "first damage");
  EXPECT_EQ(Slurp(moved + "-2"), "second damage, same second");
  ASSERT_TRUE(opened.warning);
  // The suffix matters here: searching for the plain name would also match a warning that pointed
  // at the earlier file.
  EXPECT_NE(opened.warning->find(moved + "-2"), std::string::npos);
}

TEST(OneTimeNoteTest, AnswersOnce) {
  OneTimeNote note(std::string("moved"));
  EXPECT_EQ(note.Take(), "moved");
  EXPECT_EQ(note.Take(), std::nullopt);
  // A start without trouble has no text, so even the first Take gives nothing.
  OneTimeNote none(std::nullopt);
  EXPECT_EQ(none.Take(), std::nullopt);
}

}  // namespace
}  // namespace stickwise
