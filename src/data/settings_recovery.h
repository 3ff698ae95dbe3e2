// Opening the settings database so that trouble never costs the user their
// work silently. A database SQLite finds damaged is moved aside under a
// dated name, a fresh one is started, and a warning naming the moved file
// is handed to the next window once. A database that cannot be used for
// any other reason (a full disk, a read-only file or folder, a lock held by
// another program) is left exactly as it is: this run keeps its settings in
// memory, starting from what can be read of the file, and the warning says
// why. Nothing is deleted.
//
// Thread safety: OpenSettingsWithRecovery is meant for start-up, one call at
// a time per file; OneTimeNote may be shared by any threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/settings_store.h"

namespace stickwise {

struct OpenedSettings {
  std::unique_ptr<SettingsStore> store;  // never null
  // The note for the user when the old database was moved aside (or when
  // settings cannot be kept this run); nullopt when all went well.
  std::optional<std::string> warning;
};

// The dated name a damaged database is moved to, beside it:
// "<file>.damaged-2026-08-10-142501" (UTC date and time of `now_ms`).
std::string DamagedSettingsName(const std::string& file, int64_t now_ms);

// Opens `file` as the settings database. When SQLite reports it corrupt or
// not a database, or its quick check fails, it is renamed (with its "-wal"
// and "-shm" companions) to DamagedSettingsName and a fresh database is
// opened in its place; the warning names the moved file. When it cannot be
// opened or written for another reason, or a fresh one cannot be made, the
// store is a MemorySettingsStore holding what could be read of the file
// (with its write-ahead log, when one is left beside it), and the warning
// says that settings are not kept this run, and why, and whether the log
// was read.
OpenedSettings OpenSettingsWithRecovery(const std::string& file,
                                        int64_t now_ms);

// The note the page keeps up while settings writes fail: unfinished work
// is not being kept, so the user should export. `reason` is the store's
// (possibly empty) description of the failure.
std::string WorkNotStoredNote(const std::string& reason);

// The note shown once: Take answers it the first time and nullopt after.
class OneTimeNote {
 public:
  explicit OneTimeNote(std::optional<std::string> text)
      : text_(std::move(text)) {}
  std::optional<std::string> Take();

 private:
  std::mutex mutex_;
  std::optional<std::string> text_;
};

}  // namespace stickwise
