/*
 * Stores key-value settings in a map or in one SQLite table, and turns SQLite failures into text
 * fit for the user. In the SQLite store, each operation holds the mutex and runs one scoped
 * Statement; writes end in FinishWrite, which gives the bool answer and keeps the reason for
 * LastWriteError. The watching store forwards to another store, records under its own mutex
 * whether the latest write worked, and calls its listener once that mutex is released. Opening
 * readies folder, connection and table first, so a store object exists only when all of them
 * succeeded.
 */
#include "base/settings_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/platform.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// SQLite fails on a file system mounted read-only at whichever of its side
// files it reaches first, with that file's own error ("No such file or
// directory" for a missing log); the mount is the reason worth telling.
bool OnReadOnlyFileSystem(const fs::path& folder) {
  return OnReadOnlyVolume(Utf8FromPath(folder));
}

// A prepared statement owner: finalised however the scope ends.
class Statement {
 public:
  // A failed prepare leaves a null statement, so callers test get() before they bind or step.
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      stmt_ = nullptr;
    }
  }
  // Finalising a null statement is a harmless no-op, so a failed prepare needs no special case.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  bool Bind(int index, const std::string& text) {
    // The explicit length keeps bytes after an embedded NUL, and SQLITE_TRANSIENT makes SQLite
    // copy the text, which therefore need not outlive the call.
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

std::optional<std::string> WatchedSettingsStore::Get(const std::string& key) {
  return inner_.Get(key);
}

// Answers whether the state flipped, not whether the write worked: success, failure, failure,
// success gives false, true, false, true.
bool WatchedSettingsStore::Record(bool done) {
  bool was_failing = trouble_.has_value();
  if (done) {
    trouble_.reset();
  } else {
    // Read under the same lock as the write, so another write through this store cannot replace
    // the reason first. An empty reason still counts as trouble, because the optional is engaged.
    trouble_ = inner_.LastWriteError();
  }
  return was_failing != trouble_.has_value();
}

// Runs after the caller's lock scope ends: a listener that calls WriteTrouble would otherwise lock
// the same non-recursive mutex twice.
void WatchedSettingsStore::Notify(bool turned) {
  if (turned && listener_) listener_();
}

bool WatchedSettingsStore::Set(const std::string& key,
                               const std::string& value) {
  bool done, turned;
  {
    std::lock_guard lock(mutex_);
    done = inner_.Set(key, value);
    turned = Record(done);
  }
  Notify(turned);
  return done;
}

bool WatchedSettingsStore::Remove(const std::string& key) {
  bool done, turned;
  {
    std::lock_guard lock(mutex_);
    done = inner_.Remove(key);
    turned = Record(done);
  }
  Notify(turned);
  return done;
}

std::string WatchedSettingsStore::LastWriteError() {
  std::lock_guard lock(mutex_);
  return trouble_.value_or(std::string());
}

std::optional<std::string> WatchedSettingsStore::WriteTrouble() const {
  std::lock_guard lock(mutex_);
  return trouble_;
}

std::string DescribeSqliteFailure(sqlite3* db, int rc) {
  // Extended codes keep the primary code in the low byte: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff is 10, SQLITE_IOERR.
  int primary = rc & 0xff;
  bool from_files = primary == SQLITE_IOERR || primary == SQLITE_FULL ||
                    primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
                    primary == SQLITE_READONLY;
  if (db != nullptr && from_files) {
    const char* name = sqlite3_db_filename(db, "main");
    if (name != nullptr && *name != '\0' &&
        OnReadOnlyFileSystem(PathFromUtf8(name).parent_path())) {
      return std::strerror(EROFS);
    }
    int error = sqlite3_system_errno(db);
    if (error != 0) return DescribeSystemError(error);
  }
  // SQLite keeps no system error for a full disk.
  if (primary == SQLITE_FULL) return std::strerror(ENOSPC);
  // sqlite3_errmsg speaks of the connection's latest error, so it is used only when that error is
  // this rc; otherwise the general text for the code is given.
  if (db != nullptr && sqlite3_errcode(db) == rc) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

Result<std::unique_ptr<SqliteSettingsStore>> SqliteSettingsStore::Open(
    const std::string& file) {
  std::error_code ec;
  fs::path parent = PathFromUtf8(file).parent_path();
  // A bare file name has no parent to create, and a folder that already exists is no error.
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) return Error(Utf8FromPath(parent) + ": " + ec.message());
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      file.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
      nullptr);
  // The message must be built before the close, since it reads the error from the handle. A failed
  // open usually still yields a handle that has to be closed.
  auto fail = [&](int rc) -> Error {
    std::string message = file + ": " + DescribeSqliteFailure(db, rc);
    sqlite3_close(db);
    return Error(message);
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_busy_timeout(db, 2000);
  const char* kSetup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS settings("
      "  key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);";
  // Runs at every open: the sync level belongs to the connection, while IF NOT EXISTS leaves an
  // existing table alone.
  rc = sqlite3_exec(db, kSetup, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  if (OnReadOnlyFileSystem(parent)) return fail(SQLITE_READONLY);
  // SQLite opens a file it may not write read-only without a word; every
  // write would then fail.
  if (sqlite3_db_readonly(db, "main") == 1) {
    sqlite3_close(db);
    return Error(file + " is read-only");
  }
  return std::unique_ptr<SqliteSettingsStore>(new SqliteSettingsStore(db));
}

SqliteSettingsStore::~SqliteSettingsStore() { sqlite3_close(db_); }

std::optional<std::string> SqliteSettingsStore::Get(const std::string& key) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_, "SELECT value FROM settings WHERE key = ?1");
  if (!stmt.get() || !stmt.Bind(1, key)) return std::nullopt;
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  // Text is fetched before its size, so that the byte count refers to the UTF-8 form.
  const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
  int size = sqlite3_column_bytes(stmt.get(), 0);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(size));
}

// Needs mutex_ held from the write onwards, as another call on the connection could replace its
// error code.
bool SqliteSettingsStore::FinishWrite(bool done) {
  last_write_error_ =
      done ? std::string()
           : DescribeSqliteFailure(db_, sqlite3_extended_errcode(db_));
  return done;
}

bool SqliteSettingsStore::Set(const std::string& key,
                              const std::string& value) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_,
                 "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  // The chain stops at the first failing call, so the error FinishWrite reads is that call's.
  return FinishWrite(stmt.get() && stmt.Bind(1, key) && stmt.Bind(2, value) &&
                     sqlite3_step(stmt.get()) == SQLITE_DONE);
}

bool SqliteSettingsStore::Remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_, "DELETE FROM settings WHERE key = ?1");
  // Deleting an absent key also ends in SQLITE_DONE and so counts as success.
  return FinishWrite(stmt.get() && stmt.Bind(1, key) &&
                     sqlite3_step(stmt.get()) == SQLITE_DONE);
}

std::string SqliteSettingsStore::LastWriteError() {
  std::lock_guard lock(mutex_);
  return last_write_error_;
}

std::string SettingsFileIn(const std::string& data_dir) {
  return Utf8FromPath(PathFromUtf8(data_dir) / "settings.sqlite3");
}

}  // namespace stickwise
