/*
 * Checks the settings stores, the messages they give on failure, and the choice of the data
 * folder. A typed suite puts the memory and SQLite stores through the same contract; further tests
 * cover what only SQLite does, such as surviving a reopen, syncing its log and reporting a full
 * disk. A store that fails on demand drives the watching store through its changes of state. The
 * sync counter replaces SQLite's default file system and the data folder tests change environment
 * variables, both shared by the whole process, so each puts the former state back.
 */
#include "base/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/platform.h"
#include "base/small_disk.h"
#include "base/temp_dir.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// ---- The contract every store keeps ----------------------------------------

// Makes the store under test and owns what it needs.
class MemoryStoreMaker {
 public:
  SettingsStore* store() { return &store_; }

 private:
  MemorySettingsStore store_;
};

class SqliteStoreMaker {
 public:
  // A constructor cannot use the ASSERT macros, which return from the function. A failed open is
  // recorded here and leaves store_ null, for the fixture's SetUp to catch.
  SqliteStoreMaker() {
    auto opened = SqliteSettingsStore::Open(SettingsFileIn(dir_.path()));
    if (opened) {
      store_ = std::move(*opened);
    } else {
      ADD_FAILURE() << opened.error();
    }
  }
  SettingsStore* store() { return store_.get(); }

 private:
  TempDir dir_;  // outlives the store
  std::unique_ptr<SqliteSettingsStore> store_;
};

template <class Maker>
class SettingsStoreContractTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so store() can dereference the
  // pointer unchecked.
  void SetUp() override { ASSERT_NE(maker_.store(), nullptr); }
  SettingsStore& store() { return *maker_.store(); }

 private:
  Maker maker_;
};

using Stores = ::testing::Types<MemoryStoreMaker, SqliteStoreMaker>;
class StoreNames {
 public:
  // The suffix replaces the type's index in the test name, as in SettingsStoreContractTest/Memory.
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, MemoryStoreMaker> ? "Memory" : "Sqlite";
  }
};
TYPED_TEST_SUITE(SettingsStoreContractTest, Stores, StoreNames);

TYPED_TEST(SettingsStoreContractTest, SetGetRemove) {
  // The fixture is a dependent base class in a typed test, so its members are reached through
  // this.
  SettingsStore& store = this->store();
  // All steps run before anything is read back, so a step that damaged another key would show. The
  // order matters: "stickwise.x" must end with its second value. The NUL case passes length 3
  // because a plain literal would stop after "a".
  struct Step {
    const char* what;
    enum { kSet, kRemove } op;
    std::string key;
    std::string value;  // for kSet
  } steps[] = {
      {"a value", Step::kSet, "stickwise.x", "1"},
      {"replaced", Step::kSet, "stickwise.x", "{\"a\":\"é\"}"},
      {"empty, not absent", Step::kSet, "stickwise.empty", ""},
      {"keys differ by case", Step::kSet, "stickwise.X", "upper"},
      {"a byte that ends C strings", Step::kSet, "stickwise.nul",
       std::string("a\0b", 3)},
      {"a large value", Step::kSet, "stickwise.large",
       std::string(1 << 20, 'v')},
      {"set, then removed", Step::kSet, "stickwise.gone", "x"},
      {"removed", Step::kRemove, "stickwise.gone", ""},
      {"removing what is absent", Step::kRemove, "stickwise.never", ""},
  };
  for (const Step& step : steps) {
    bool done = step.op == Step::kSet ? store.Set(step.key, step.value)
                                      : store.Remove(step.key);
    EXPECT_TRUE(done) << step.what;
  }
  // nullopt and "" are different answers here: a removed key must read as absent, a key set to
  // empty text as present.
  struct Want {
    const char* key;
    std::optional<std::string> value;
  } wants[] = {
      {"stickwise.x", "{\"a\":\"é\"}"},
      {"stickwise.X", "upper"},
      {"stickwise.empty", ""},
      {"stickwise.nul", std::string("a\0b", 3)},
      {"stickwise.large", std::string(1 << 20, 'v')},
      {"stickwise.gone", std::nullopt},
      {"stickwise.never", std::nullopt},
  };
  for (const Want& want : wants) {
    EXPECT_EQ(store.Get(want.key), want.value) << want.key;
  }
}

// Each thread writes and reads back keys of its own while all of them compete for one shared key.
// Values are t * 1000 + k with k below 25, so no two threads write the same value: thread 3 ends
// with 3024.
TYPED_TEST(SettingsStoreContractTest, ServesSeveralThreadsAtOnce) {
  SettingsStore& store = this->store();
  constexpr int kThreads = 4;
  constexpr int kKeys = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference, which holds because the threads are joined before those variables go away.
    threads.emplace_back([&, t] {
      for (int k = 0; k < kKeys; ++k) {
        std::string key =
            "stickwise.t" + std::to_string(t) + "." + std::to_string(k);
        std::string value = std::to_string(t * 1000 + k);
        if (!store.Set(key, value) || store.Get(key) != value ||
            !store.Set("stickwise.shared", value)) {
          // Workers only count; the main thread judges the total after the joins.
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // Reads each thread's last key once more after the joins: "stickwise.t2.24" must hold "2024".
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(store.Get("stickwise.t" + std::to_string(t) + "." +
                        std::to_string(kKeys - 1)),
              std::to_string(t * 1000 + kKeys - 1));
  }
  // Which thread wrote last is not determined, so only the presence of a value can be checked.
  EXPECT_TRUE(store.Get("stickwise.shared").has_value());
}

// ---- The SQLite store ------------------------------------------------------

class SettingsStoreTest : public ::testing::Test {
 protected:
  TempDir temp_;
  // Initialised from temp_, which must therefore stay declared before it.
  fs::path dir_{temp_.path()};
};

TEST_F(SettingsStoreTest, ValuesSurviveReopening) {
  // Neither "nested" nor "data" exists yet, so Open has to create both levels.
  std::string file = SettingsFileIn((dir_ / "nested" / "data").string());
  {
    // The inner scope closes this connection, so the values read further down come from the file
    // through a new one.
    auto store = SqliteSettingsStore::Open(file);
    ASSERT_TRUE(store) << store.error();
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
}

// Wraps SQLite's default file system for as long as it lives, counting the
// syncs of write-ahead log files: with synchronous=FULL every commit syncs
// the log before it answers; with NORMAL commits leave that to checkpoints.
class LogSyncCounter {
 public:
  // The shim is a copy of the default file system with its own name and xOpen. Registering it as
  // the default routes connections that name no file system through it, so a counter must exist
  // before the store is opened.
  LogSyncCounter() {
    real_ = sqlite3_vfs_find(nullptr);
    shim_ = *real_;
    shim_.zName = "stickwise-log-sync-counter";
    shim_.xOpen = &Open;
    sqlite3_vfs_register(&shim_, /*makeDflt=*/1);
  }
  ~LogSyncCounter() {
    sqlite3_vfs_unregister(&shim_);
    sqlite3_vfs_register(real_, /*makeDflt=*/1);
  }
  LogSyncCounter(const LogSyncCounter&) = delete;
  LogSyncCounter& operator=(const LogSyncCounter&) = delete;

  // A running total that is never reset; callers compare readings from before and after a write.
  static int syncs() { return syncs_; }

 private:
  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file,
                  int flags, int* out_flags) {
    // The real file system fills the caller's file object directly. The size SQLite reserved for
    // it fits, because the shim copied that field too.
    int rc = real_->xOpen(real_, name, file, flags, out_flags);
    if (rc != SQLITE_OK || !(flags & SQLITE_OPEN_WAL) || !file->pMethods) {
      return rc;
    }
    // The first log file's method table is copied with only xSync replaced, and the original is
    // kept for forwarding.
    if (real_methods_ == nullptr) {
      real_methods_ = file->pMethods;
      methods_ = *real_methods_;
      methods_.xSync = &Sync;
    }
    // Sync forwards to the one saved table, so a file that came with a different table is left
    // uncounted rather than sent to the wrong function.
    if (file->pMethods == real_methods_) file->pMethods = &methods_;
    return rc;
  }
  static int Sync(sqlite3_file* file, int flags) {
    ++syncs_;
    return real_methods_->xSync(file, flags);
  }

  // Static because SQLite calls Open and Sync as plain functions with no counter object at hand.
  // It follows that only one counter may live at a time.
  static inline sqlite3_vfs* real_ = nullptr;
  static inline sqlite3_vfs shim_{};
  static inline const sqlite3_io_methods* real_methods_ = nullptr;
  static inline sqlite3_io_methods methods_{};
  static inline std::atomic<int> syncs_{0};
};

TEST_F(SettingsStoreTest, UsesWriteAheadLogWithFullSync) {
  std::string file = SettingsFileIn(dir_.string());
  // Declared before the store, so the store closes its files while the shim is still registered.
  LogSyncCounter counter;
  auto store = SqliteSettingsStore::Open(file);
  ASSERT_TRUE(store);

  // The journal mode is kept in the file, so another connection sees it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
               "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);

  // The sync level is the connection's own: seen in what a write does.
  for (const char* value : {"1", "2"}) {
    int before = LogSyncCounter::syncs();
    ASSERT_TRUE((*store)->Set("stickwise.x", value));
    EXPECT_GT(LogSyncCounter::syncs(), before)
        << "Set answered before the log reached the disk";
  }
  int before = LogSyncCounter::syncs();
  // The key exists at this point, so the removal really changes the table and has something to
  // commit.
  ASSERT_TRUE((*store)->Remove("stickwise.x"));
  EXPECT_GT(LogSyncCounter::syncs(), before)
      << "Remove answered before the log reached the disk";
}

TEST_F(SettingsStoreTest, OpenFailsWithAMessageWhereNoFileCanBe) {
  fs::create_directories(dir_ / "taken.sqlite3");  // a folder in the way
  auto store = SqliteSettingsStore::Open((dir_ / "taken.sqlite3").string());
  ASSERT_FALSE(store);
  // Only the file name is checked, as the words after it depend on the system.
  EXPECT_NE(store.error().find("taken.sqlite3"), std::string::npos);
}

// Windows user folders are often named outside ASCII (C:\Users\José): the
// store must be made under that very name, not a garbled twin of it.
TEST(SqliteSettingsStoreTest, OpensUnderAFolderNamedOutsideAscii) {
  TempDir dir;
  // Spelled as escaped bytes, so the encoding the compiler assumes for the source cannot alter the
  // name.
  const std::string user =
      "Jos\xC3\xA9 \xD0\x9F\xD0\xB8\xD0\xBB\xD0\xBE\xD1\x82";
  const std::string file =
      SettingsFileIn(JoinPath(JoinPath(dir.path(), user), "Stickwise"));
  {
    auto store = SqliteSettingsStore::Open(file);
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE((*store)->Set("stickwise.selection", "kept"));
  }
  // Reopening alone would also succeed if both opens garbled the name in the same way. Listing the
  // parent shows the name really on disk, and the count of one rules out a second folder beside
  // it.
  Result<std::vector<FolderEntry>> listed = ListFolder(dir.path());
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, user);
  auto again = SqliteSettingsStore::Open(file);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*again)->Get("stickwise.selection"), "kept");
}

TEST(SqliteSettingsStoreTest, AFullDiskFailsWritesWithTheReasonUntilFreed) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  auto store = SqliteSettingsStore::Open(disk / "settings.sqlite3");
  ASSERT_TRUE(store) << store.error();
  ASSERT_TRUE((*store)->Set("stickwise.selection", "before"));
  ASSERT_TRUE(disk.Fill());
  // A value this large needs new space on the disk, which Fill has used up.
  EXPECT_FALSE((*store)->Set("stickwise.work.x", std::string(50000, 'w')));
  EXPECT_EQ((*store)->LastWriteError(), "No space left on device");
  // The failed write must leave earlier values readable through the same connection.
  EXPECT_EQ((*store)->Get("stickwise.selection"), "before");
  disk.Free();
  // The same write on the same open store now succeeds, so a failure does not outlast its cause,
  // and the success clears the stored reason.
  EXPECT_TRUE((*store)->Set("stickwise.work.x", std::string(50000, 'w')));
  EXPECT_EQ((*store)->LastWriteError(), "");
}

TEST(DefaultDataDirTest, SaysWhichFolderIsMissing) {
  if (kOnWindows) GTEST_SKIP() << "the XDG data folders are Linux's";
  // The variables are put back however the test ends.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"HOME", {}}, {"XDG_DATA_HOME", {}}, {"TMPDIR", {}}};
  // The values are copied because later changes to the environment may invalidate what getenv
  // returned. A variable that was not set stays nullopt and is unset again at the end.
  for (Saved& s : saved) {
    if (const char* v = std::getenv(s.name)) s.value = v;
  }
  // A destructor does the restoring, since a failed ASSERT returns from the test early. The bound
  // of 3 must match the length of saved.
  struct Restore {
    Saved* saved;
    ~Restore() {
      for (int i = 0; i < 3; ++i) {
        SetEnvironmentValue(saved[i].name, saved[i].value);
      }
    }
  } restore{saved};

  SetEnvironmentValue("HOME", std::nullopt);
  SetEnvironmentValue("XDG_DATA_HOME", std::nullopt);
  // With both variables gone the temporary folder is the last choice, and pointing it at a missing
  // path makes that fail as well.
  SetEnvironmentValue("TMPDIR", "/nonexistent");
  Result<std::string> dir = DefaultDataDir();
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error(),
            "no folder for settings: neither HOME nor XDG_DATA_HOME names "
            "one, and the temporary folder /nonexistent is not there (name "
            "one with --data-dir DIR)");
  // XDG_DATA_HOME is still unset, so the answer has to be built from HOME.
  SetEnvironmentValue("HOME", "/home/pilot");
  EXPECT_EQ(DefaultDataDir().value(), "/home/pilot/.local/share/stickwise");
}

TEST(DefaultDataDirTest, OnWindowsTheLocalApplicationData) {
  if (!kOnWindows) GTEST_SKIP() << "Windows' own folders";
  const char* names[] = {"LOCALAPPDATA", "USERPROFILE"};
  std::optional<std::string> saved[2];
  // Copies both values up front; one that was not set is kept as nullopt and unset again by the
  // last loop.
  for (int i = 0; i < 2; ++i) saved[i] = SystemGetenv(names[i]);
  SetEnvironmentValue("LOCALAPPDATA", "C:\\Users\\P\\AppData\\Local");
  EXPECT_EQ(DefaultDataDir().value(),
            "C:\\Users\\P\\AppData\\Local\\Stickwise");
  // The sources are taken away one by one: first LOCALAPPDATA, so that USERPROFILE must serve,
  // then that too, so that nothing is left to name a folder.
  SetEnvironmentValue("LOCALAPPDATA", std::nullopt);
  SetEnvironmentValue("USERPROFILE", "D:\\Home");
  EXPECT_EQ(DefaultDataDir().value(), "D:\\Home\\AppData\\Local\\Stickwise");
  SetEnvironmentValue("USERPROFILE", std::nullopt);
  EXPECT_FALSE(DefaultDataDir().ok());
  // The checks above use EXPECT, which carries on after a mismatch, so this loop is still reached.
  for (int i = 0; i < 2; ++i) SetEnvironmentValue(names[i], saved[i]);
}

// A store whose writes fail, with a reason, while `failing` is set.
class FlakyStore : public MemorySettingsStore {
 public:
  bool failing = false;
  bool Set(const std::string& key, const std::string& value) override {
    // While failing, the map is not touched, so a refused write leaves the old value in place.
    return !failing && MemorySettingsStore::Set(key, value);
  }
  bool Remove(const std::string& key) override {
    return !failing && MemorySettingsStore::Remove(key);
  }
  std::string LastWriteError() override {
    // Follows the flag as it stands now, not the latest write, so a test sets the flag before it
    // writes.
    return failing ? "No space left on device" : "";
  }
};

TEST(WatchedSettingsStoreTest, TellsWhenWritesStartAndStopFailing) {
  FlakyStore inner;
  WatchedSettingsStore watched(inner);
  int told = 0;
  watched.SetListener([&] { ++told; });
  // The told column is cumulative and rises only when the state flips: it goes to 1 at the first
  // failure, stays there through two more, then reaches 2 on recovery and 3 on the next failure.
  struct Step {
    const char* what;
    bool failing;
    bool remove;
    std::optional<std::string> trouble;
    int told;  // listener calls so far
  } steps[] = {
      {"a write works", false, false, std::nullopt, 0},
      {"the disk fills", true, false, "No space left on device", 1},
      {"still full: told once", true, false, "No space left on device", 1},
      {"a removal fails too", true, true, "No space left on device", 1},
      {"space again", false, false, std::nullopt, 2},
      {"full once more", true, true, "No space left on device", 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    inner.failing = step.failing;
    bool done = step.remove ? watched.Remove("stickwise.work.k")
                            : watched.Set("stickwise.work.k", "v");
    // The watching store must pass the inner store's answer through unchanged, besides keeping
    // track of it.
    EXPECT_EQ(done, !step.failing);
    EXPECT_EQ(watched.WriteTrouble(), step.trouble);
    EXPECT_EQ(told, step.told);
  }
}

}  // namespace
}  // namespace stickwise
