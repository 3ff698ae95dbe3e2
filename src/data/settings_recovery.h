// Opening the settings database so that a damaged one never costs the user
// their work silently: a database that cannot be opened, or whose integrity
// check fails, is moved aside under a dated name, a fresh one is started,
// and a warning naming the moved file is handed to the next window once.
// Nothing is deleted.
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

// Opens `file` as the settings database. When it exists but cannot be
// opened or fails SQLite's quick check, it is renamed (with its "-wal" and
// "-shm" companions) to DamagedSettingsName and a fresh database is opened
// in its place; the warning names the moved file. When even a fresh
// database cannot be opened, the store is a MemorySettingsStore and the
// warning says that settings are not kept this run.
OpenedSettings OpenSettingsWithRecovery(const std::string& file,
                                        int64_t now_ms);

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
