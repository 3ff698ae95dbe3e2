#include "data/settings_recovery.h"

#include <sqlite3.h>

#include <ctime>
#include <utility>

#include "base/platform.h"

namespace stickwise {
namespace {

enum class Health { kHealthy, kBusy, kDamaged };

// Opens the existing database on its own connection and runs SQLite's
// quick check. A database another process holds locked is busy, not
// damaged: moving it aside would take a healthy file from under its owner.
Health CheckDatabase(const std::string& file) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) ? Health::kBusy
                                                      : Health::kDamaged;
  }
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* stmt = nullptr;
  Health health = Health::kDamaged;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      if (text && std::string(reinterpret_cast<const char*>(text)) == "ok") {
        health = Health::kHealthy;
      }
    }
  }
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) health = Health::kBusy;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return health;
}

std::string MovedAsideNote(const std::string& moved_to) {
  return "Your saved settings and unfinished work could not be read, so "
         "Stickwise started afresh. The old file was kept as " +
         moved_to + ".";
}

// The note when settings live in memory only this run; `why` names the file
// and the reason, so the user can put it right.
std::string NotKeptNote(const std::string& why) {
  return "Stickwise cannot store its settings this time, so unfinished work "
         "will not survive closing the window: " +
         why + ".";
}

}  // namespace

std::string DamagedSettingsName(const std::string& file, int64_t now_ms) {
  std::time_t seconds = static_cast<std::time_t>(now_ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &utc);
  return file + ".damaged-" + stamp;
}

OpenedSettings OpenSettingsWithRecovery(const std::string& file,
                                        int64_t now_ms) {
  OpenedSettings opened;
  std::optional<std::string> moved_to;
  if (KindOf(file) == FileKind::kFile) {
    Health health = CheckDatabase(file);
    if (health == Health::kBusy) {
      opened.store = std::make_unique<MemorySettingsStore>();
      opened.warning = NotKeptNote(file + " is in use by another program");
      return opened;
    }
    if (health == Health::kDamaged) {
      std::string target = DamagedSettingsName(file, now_ms);
      // Never replace an earlier moved file that happens to share the name.
      for (int n = 2; EntryExists(target); ++n) {
        target = DamagedSettingsName(file, now_ms) + "-" + std::to_string(n);
      }
      if (!RenameReplacing(file, target)) {
        opened.store = std::make_unique<MemorySettingsStore>();
        opened.warning =
            NotKeptNote(file + " is damaged and cannot be moved aside");
        return opened;
      }
      // The journal belongs to the damaged file; keep it beside it.
      for (const char* suffix : {"-wal", "-shm"}) {
        if (EntryExists(file + suffix)) {
          (void)RenameReplacing(file + suffix, target + suffix);
        }
      }
      moved_to = target;
    }
  }
  auto store = SqliteSettingsStore::Open(file);
  if (!store) {
    opened.store = std::make_unique<MemorySettingsStore>();
    opened.warning = NotKeptNote(store.error());
    return opened;
  }
  opened.store = std::move(store).value();
  if (moved_to) opened.warning = MovedAsideNote(*moved_to);
  return opened;
}

std::optional<std::string> OneTimeNote::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<std::string> text = std::move(text_);
  text_.reset();
  return text;
}

}  // namespace stickwise
