// The persistent key-value store of the program's own settings and the
// user's unfinished work. Keys begin with "stickwise."; values are text
// (JSON for records). Reads that fail give the empty value; failed writes
// are reported by the return value and otherwise ignored by callers.
//
// Thread safety: every implementation may be used from several threads.
#pragma once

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

// SQLite in WAL mode with synchronous=FULL: a write has reached the disk
// when Set answers true.
class SqliteSettingsStore : public SettingsStore {
 public:
  // Opens or creates the database file (and its folder).
  static Result<std::unique_ptr<SqliteSettingsStore>> Open(
      const std::string& file);
  ~SqliteSettingsStore() override;
  SqliteSettingsStore(const SqliteSettingsStore&) = delete;
  SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

  std::optional<std::string> Get(const std::string& key) override;
  bool Set(const std::string& key, const std::string& value) override;
  bool Remove(const std::string& key) override;

 private:
  explicit SqliteSettingsStore(sqlite3* db) : db_(db) {}
  std::mutex mutex_;
  sqlite3* db_;
};

// $XDG_DATA_HOME/stickwise, else ~/.local/share/stickwise.
std::string DefaultDataDir();

// The settings database inside a data folder.
std::string SettingsFileIn(const std::string& data_dir);

}  // namespace stickwise
