// The persistent key-value store of the program's own settings and the
// user's unfinished work. Keys begin with "stickwise."; values are text
// (JSON for records). Reads that fail give the empty value; failed writes
// are reported by the return value and otherwise ignored by callers.
//
// Thread safety: every implementation may be used from several threads.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"

struct sqlite3;

namespace stickwise {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored value, or nullopt when absent or unreadable.
  virtual std::optional<std::string> Get(const std::string& key) = 0;
  // True once the value is durably stored.
  virtual bool Set(const std::string& key, const std::string& value) = 0;
  virtual bool Remove(const std::string& key) = 0;
  // Why the latest Set or Remove failed, in the system's words ("No space
  // left on device"); empty after a success or when the store cannot say.
  virtual std::string LastWriteError() { return std::string(); }
};

// For tests and for runs that must leave nothing behind.
class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<std::string> Get(const std::string& key) override;
  bool Set(const std::string& key, const std::string& value) override;
  bool Remove(const std::string& key) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

// Passes every call on to another store and keeps track of whether writes
// work, so that the user can be told when unfinished work is not being
// kept (a full disk, a database that turned read-only).
class WatchedSettingsStore : public SettingsStore {
 public:
  // `inner` must outlive this store.
  explicit WatchedSettingsStore(SettingsStore& inner) : inner_(inner) {}

  std::optional<std::string> Get(const std::string& key) override;
  bool Set(const std::string& key, const std::string& value) override;
  bool Remove(const std::string& key) override;
  std::string LastWriteError() override;

  // While writes fail: the reason the latest one gave (possibly empty).
  // nullopt before the first failure and after every successful write.
  std::optional<std::string> WriteTrouble() const;

  // `listener` is called whenever WriteTrouble turns on or off, on the
  // writing thread, with no lock of this store held. Set it before the
  // store is shared.
  void SetListener(std::function<void()> listener) {
    listener_ = std::move(listener);
  }

 private:
  bool Record(bool done);  // REQUIRES: mutex_ held
  void Notify(bool turned);
  SettingsStore& inner_;
  mutable std::mutex mutex_;
  std::optional<std::string> trouble_;  // guarded by mutex_
  std::function<void()> listener_;
};

// SQLite in WAL mode with synchronous=FULL: a write has reached the disk
// when Set answers true.
class SqliteSettingsStore : public SettingsStore {
 public:
  // Opens or creates the database file (and its folder).
  // Failure: `file`, ": " and DescribeSqliteFailure, or "<file> is
  // read-only" when the system lets it be read but not written.
  static Result<std::unique_ptr<SqliteSettingsStore>> Open(
      const std::string& file);
  ~SqliteSettingsStore() override;
  SqliteSettingsStore(const SqliteSettingsStore&) = delete;
  SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

  std::optional<std::string> Get(const std::string& key) override;
  bool Set(const std::string& key, const std::string& value) override;
  bool Remove(const std::string& key) override;
  std::string LastWriteError() override;

 private:
  explicit SqliteSettingsStore(sqlite3* db) : db_(db) {}
  // Runs a prepared write; keeps its failure for LastWriteError.
  bool FinishWrite(bool done);
  std::mutex mutex_;
  sqlite3* db_;
  std::string last_write_error_;  // guarded by mutex_
};

// A failed SQLite call in the user's words: the system's description when
// the failure came from the file system (a full disk, a denied or missing
// file), else SQLite's own message. `db` may be null.
std::string DescribeSqliteFailure(sqlite3* db, int rc);

// The user's data folder for the program. On Linux $XDG_DATA_HOME/stickwise,
// else ~/.local/share/stickwise, else (no HOME) .local/share/stickwise in
// the temporary folder; on Windows %LOCALAPPDATA%\Stickwise, else
// %USERPROFILE%\AppData\Local\Stickwise. (data_dir_posix.cpp,
// data_dir_windows.cpp)
// Failure: when none of these can be named, a message that says which
// variable or folder is missing.
Result<std::string> DefaultDataDir();

// The settings database inside a data folder.
std::string SettingsFileIn(const std::string& data_dir);

}  // namespace stickwise
