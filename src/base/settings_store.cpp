#include "base/settings_store.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// A prepared statement owner: finalised however the scope ends.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  bool Bind(int index, const std::string& text) {
    return sqlite3_bind_text(stmt_, index, text.data(),
                             static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

std::optional<std::string> MemorySettingsStore::Get(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemorySettingsStore::Set(const std::string& key,
                              const std::string& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
  return true;
}

bool MemorySettingsStore::Remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
  return true;
}

Result<std::unique_ptr<SqliteSettingsStore>> SqliteSettingsStore::Open(
    const std::string& file) {
  std::error_code ec;
  fs::path parent = fs::path(file).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) return Error(parent.string() + ": " + ec.message());
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      file.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
      nullptr);
  if (rc != SQLITE_OK) {
    std::string message =
        file + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return Error(message);
  }
  sqlite3_busy_timeout(db, 2000);
  const char* kSetup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS settings("
      "  key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);";
  char* error = nullptr;
  if (sqlite3_exec(db, kSetup, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = file + ": " + (error ? error : "cannot set up");
    sqlite3_free(error);
    sqlite3_close(db);
    return Error(message);
  }
  return std::unique_ptr<SqliteSettingsStore>(new SqliteSettingsStore(db));
}

SqliteSettingsStore::~SqliteSettingsStore() { sqlite3_close(db_); }

std::optional<std::string> SqliteSettingsStore::Get(const std::string& key) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_, "SELECT value FROM settings WHERE key = ?1");
  if (!stmt.get() || !stmt.Bind(1, key)) return std::nullopt;
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
  int size = sqlite3_column_bytes(stmt.get(), 0);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(size));
}

bool SqliteSettingsStore::Set(const std::string& key,
                              const std::string& value) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_,
                 "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  return stmt.get() && stmt.Bind(1, key) && stmt.Bind(2, value) &&
         sqlite3_step(stmt.get()) == SQLITE_DONE;
}

bool SqliteSettingsStore::Remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_, "DELETE FROM settings WHERE key = ?1");
  return stmt.get() && stmt.Bind(1, key) &&
         sqlite3_step(stmt.get()) == SQLITE_DONE;
}

std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return (fs::path(xdg) / "stickwise").string();
  const char* home = std::getenv("HOME");
  fs::path base = (home && *home) ? fs::path(home) : fs::temp_directory_path();
  return (base / ".local" / "share" / "stickwise").string();
}

std::string SettingsFileIn(const std::string& data_dir) {
  return (fs::path(data_dir) / "settings.sqlite3").string();
}

}  // namespace stickwise
