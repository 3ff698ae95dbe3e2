#include "data/settings_recovery.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/platform.h"

namespace stickwise {
namespace {

enum class Health { kHealthy, kDamaged, kUnusable };

struct Checked {
  Health health;
  std::string why;  // for kUnusable: the file and the reason
};

// What a failed SQLite call says about the file: corruption means damage;
// anything else (a full disk, a read-only file or folder, a lock held by
// another program) says nothing about the file, which must then be left
// alone.
Checked Classify(const std::string& file, sqlite3* db, int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return {Health::kDamaged, ""};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {Health::kUnusable, file + " is in use by another program"};
    default:
      return {Health::kUnusable, file + ": " + DescribeSqliteFailure(db, rc)};
  }
}

// Opens the existing database on its own connection and runs SQLite's
// quick check.
Checked CheckDatabase(const std::string& file) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    Checked checked = Classify(file, db, rc);
    sqlite3_close(db);
    return checked;
  }
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* stmt = nullptr;
  Checked checked{Health::kHealthy, ""};
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    if (!text || std::string(reinterpret_cast<const char*>(text)) != "ok") {
      checked = {Health::kDamaged, ""};
    }
  } else {
    checked = Classify(file, db, rc);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return checked;
}

// A SQLite URI for `file`, with `query` after it.
std::string SqliteUri(const std::string& file, const char* query) {
  std::string uri = "file:";
  for (char c : file) {
    switch (c) {
      case '%':
        uri += "%25";
        break;
      case '?':
        uri += "%3f";
        break;
      case '#':
        uri += "%23";
        break;
      default:
        uri += c;
    }
  }
  return uri + query;
}

using Rows = std::map<std::string, std::string>;

// The rows of the settings table of the database SQLite opens at `uri` (as
// many as can be read: a damaged page ends the reading, not the rows
// before it), or nullopt when the table cannot be read at all.
std::optional<Rows> ReadRows(const std::string& uri, int flags) {
  sqlite3* db = nullptr;
  std::optional<Rows> rows;
  if (sqlite3_open_v2(uri.c_str(), &db, flags | SQLITE_OPEN_URI, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &stmt,
                           nullptr) == SQLITE_OK) {
      Rows read;
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int column) {
          const unsigned char* bytes = sqlite3_column_text(stmt, column);
          int size = sqlite3_column_bytes(stmt, column);
          return bytes ? std::string(reinterpret_cast<const char*>(bytes),
                                     static_cast<size_t>(size))
                       : std::string();
        };
        read.insert_or_assign(text(0), text(1));
      }
      rows = std::move(read);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

// Reads `file` together with its write-ahead log, where the last run's
// latest writes may still wait after a crash: both are copied into a
// folder of our own under the system's temporary folder, and SQLite opens
// the copy, which replays the log; the copy is removed after.
std::optional<Rows> ReadRowsWithLog(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  unsigned char bytes[8];
  FillRandom(bytes);
  std::string unique = "stickwise-settings-";
  for (unsigned char b : bytes) unique += "0123456789abcdef"[b % 16];
  const fs::path folder = base / unique;
  if (!fs::create_directory(folder, ec) || ec) return std::nullopt;
  const fs::path copy = folder / "settings.sqlite3";
  std::optional<Rows> rows;
  if (fs::copy_file(PathFromUtf8(file), copy, ec) && !ec &&
      fs::copy_file(PathFromUtf8(file + "-wal"),
                    folder / "settings.sqlite3-wal", ec) &&
      !ec) {
    rows = ReadRows(SqliteUri(Utf8FromPath(copy), ""), SQLITE_OPEN_READWRITE);
  }
  fs::remove_all(folder, ec);
  return rows;
}

// Copies what can be read of `file` into `store` without writing anything
// beside it: the file alone is opened as immutable, so SQLite neither
// creates its journal companions nor takes locks; with a write-ahead log
// beside it, the file is read with its log as well (ReadRowsWithLog), and
// that reading wins. Work written last run is then on offer even while the
// file cannot be used. Answers whether the log held writes the file alone
// lacks.
bool CopyReadableSettings(const std::string& file, SettingsStore& store) {
  std::optional<Rows> rows =
      ReadRows(SqliteUri(file, "?immutable=1"), SQLITE_OPEN_READONLY);
  bool from_log = false;
  if (KindOf(file + "-wal") == FileKind::kFile) {
    if (std::optional<Rows> logged = ReadRowsWithLog(file)) {
      from_log = logged != rows;
      rows = std::move(logged);
    }
  }
  if (rows) {
    for (const auto& [key, value] : *rows) store.Set(key, value);
  }
  return from_log;
}

// Added to the note when the last run's latest writes were found in the
// database's log and are on offer too.
constexpr char kReadWithLogNote[] =
    " What the last run wrote just before it ended was read from the "
    "database's log and is on offer.";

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
  using namespace std::chrono;
  const sys_time<seconds> moment =
      floor<seconds>(sys_time<milliseconds>(milliseconds(now_ms)));
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss time{moment - day};
  char stamp[48];
  std::snprintf(
      stamp, sizeof stamp, "%04d-%02u-%02u-%02d%02d%02d",
      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
      static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
      static_cast<int>(time.minutes().count()),
      static_cast<int>(time.seconds().count()));
  return file + ".damaged-" + stamp;
}

OpenedSettings OpenSettingsWithRecovery(const std::string& file,
                                        int64_t now_ms) {
  OpenedSettings opened;
  // Settings kept in memory for this run, starting from what can still be
  // read of the file, which stays as it is.
  auto in_memory = [&](const std::string& why) {
    auto memory = std::make_unique<MemorySettingsStore>();
    bool with_log =
        KindOf(file) == FileKind::kFile && CopyReadableSettings(file, *memory);
    opened.store = std::move(memory);
    opened.warning = NotKeptNote(why);
    if (with_log) *opened.warning += kReadWithLogNote;
    return std::move(opened);
  };
  std::optional<std::string> moved_to;
  if (KindOf(file) == FileKind::kFile) {
    Checked checked = CheckDatabase(file);
    if (checked.health == Health::kUnusable) return in_memory(checked.why);
    if (checked.health == Health::kDamaged) {
      std::string target = DamagedSettingsName(file, now_ms);
      // Never replace an earlier moved file that happens to share the name.
      for (int n = 2; EntryExists(target); ++n) {
        target = DamagedSettingsName(file, now_ms) + "-" + std::to_string(n);
      }
      if (Status moved = RenameReplacing(file, target); !moved.ok()) {
        opened.store = std::make_unique<MemorySettingsStore>();
        opened.warning = NotKeptNote(
            file + " is damaged and cannot be moved aside: " + moved.error());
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
  if (!store) return in_memory(store.error());
  opened.store = std::move(store).value();
  if (moved_to) opened.warning = MovedAsideNote(*moved_to);
  return opened;
}

std::string WorkNotStoredNote(const std::string& reason) {
  std::string note = "Your unfinished work cannot be stored right now";
  if (!reason.empty()) note += " (" + reason + ")";
  return note + ". Export your profile to keep it.";
}

std::optional<std::string> OneTimeNote::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<std::string> text = std::move(text_);
  text_.reset();
  return text;
}

}  // namespace stickwise
