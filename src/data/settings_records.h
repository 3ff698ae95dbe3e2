// The records the program keeps in its settings store: their keys, the
// shapes of their values, and the small texts built from them (the elapsed
// time of a restored piece of work, the release lines of the sidebar).
//
// Every key begins with "stickwise.". Values are JSON text except the
// stored profile folder, which is plain text, and the export-dialog flag,
// which is the text "1". A value that does not parse as expected reads as
// absent and is replaced by the next write; a store that refuses a write is
// ignored, so persistence never stops the user's work.
//
// Thread safety: the functions hold no state of their own; they are as safe
// as the store handed in (every SettingsStore may be shared).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/settings_store.h"
#include "data/profile_format.h"

namespace stickwise {

// ---- Keys -------------------------------------------------------------------

inline constexpr const char* kSelectionKey = "stickwise.selection";
inline constexpr const char* kExportDialogOffKey = "stickwise.exportDialog.off";
inline constexpr const char* kSaveDirKey = "stickwise.saveDir.v1";
inline constexpr const char* kAxisMapKey = "stickwise.axisMap.v1";
inline constexpr const char* kCommandMapKey = "stickwise.commandMap.v1";
inline constexpr const char* kRecentFoldersKey = "stickwise.recentFolders.v1";

// "stickwise.work.<module>::<seat>::<device>".
std::string WorkKey(std::string_view module_id, std::string_view seat_id,
                    std::string_view device_id);

// ---- Selection
// ----------------------------------------------------------------

struct SavedSelection {
  std::string module_id;
  std::optional<std::string> seat_id;
  // {"moduleId", "seatId" (null when none)}
  Json ToJson() const;
  bool operator==(const SavedSelection&) const = default;
};

// Key "stickwise.selection"; JSON {"moduleId", "seatId"}. Failures are silent.
void SaveSelection(SettingsStore& store, const SavedSelection& selection);
// nullopt when absent or malformed (no text moduleId, seatId neither text
// nor null).
std::optional<SavedSelection> LoadSelection(SettingsStore& store);

// ---- Remembered folders
// -------------------------------------------------------

// A folder the user opened, and how: scanned as an installation (an
// installation button) or walked as a folder chosen by hand.
struct OpenedFolder {
  std::string path;
  bool installation = false;
  bool operator==(const OpenedFolder&) const = default;
};

// A folder opened on the start screen, with the mod folders added to it,
// newest first.
struct RecentFolder {
  OpenedFolder folder;
  std::vector<OpenedFolder> mods;
  bool operator==(const RecentFolder&) const = default;
};

// How many start-screen folders are kept, and how many mod folders each.
inline constexpr size_t kMaxRecentFolders = 10;

// Key "stickwise.recentFolders.v1"; JSON [{"path", "installation", "mods":
// [{"path", "installation"}]}], newest first. Failures are silent.
void SaveRecentFolders(SettingsStore& store,
                       const std::vector<RecentFolder>& recent);
// Empty when absent or malformed; malformed elements are left out.
std::vector<RecentFolder> LoadRecentFolders(SettingsStore& store);

// `recent` with `opened` first (its mod folders kept when it was there
// already), at most kMaxRecentFolders.
std::vector<RecentFolder> RememberFolder(std::vector<RecentFolder> recent,
                                         const OpenedFolder& opened);
// `recent` with `mods` first among the mod folders of the start-screen
// folder at `under`, which moves first itself; unchanged when `under` is not
// remembered.
std::vector<RecentFolder> RememberMods(std::vector<RecentFolder> recent,
                                       const std::string& under,
                                       const OpenedFolder& mods);

// ---- Unfinished work
// ------------------------------------------------------------

// The unfinished bindings of one module, seat and device.
struct WorkRecord {
  std::vector<DiffEntry> entries;
  // The entries of the profile last loaded in this context, to learn from.
  std::optional<std::vector<DiffEntry>> learned_from;
  // The file name the bindings were loaded from, or "copied from <label>".
  std::optional<std::string> loaded_from;
  std::string device_id;
  int64_t saved_at = 0;  // milliseconds since 1970 (UTC)

  // {"entries", "learnedFrom", "loadedFrom", "deviceId", "savedAt"}
  Json ToJson() const;
  // nullopt unless `json` has that shape with at least one entry.
  static std::optional<WorkRecord> FromJson(const Json& json);
  bool operator==(const WorkRecord&) const = default;
};

// Writes the record under its context's key; false when the store refused.
bool SaveWork(SettingsStore& store, std::string_view module_id,
              std::string_view seat_id, std::string_view device_id,
              const WorkRecord& record);
// The stored record; nullopt when absent, malformed or without entries.
std::optional<WorkRecord> LoadWork(SettingsStore& store,
                                   std::string_view module_id,
                                   std::string_view seat_id,
                                   std::string_view device_id);
void ClearWork(SettingsStore& store, std::string_view module_id,
               std::string_view seat_id, std::string_view device_id);

// ---- Preferences ------------------------------------------------------------

// The folder profiles are saved to by default; nullopt when none is stored
// (an empty value counts as none).
std::optional<std::string> StoredSaveFolder(SettingsStore& store);
void StoreSaveFolder(SettingsStore& store, const std::string& folder);
// "Use DCS's folder": the folder of the user's own is forgotten, so saves
// go where the simulator reads them again.
void ForgetSaveFolder(SettingsStore& store);

// Whether the user asked not to see the confirmation after an export.
bool ExportDialogOff(SettingsStore& store);
void SetExportDialogOff(SettingsStore& store);

// ---- Texts ------------------------------------------------------------------

// The time from `then_ms` to `now_ms` in words: "moments ago",
// "1 minute ago", "5 minutes ago", "1 hour ago", "3 days ago". Minutes,
// then hours, then days are rounded to the nearest whole number, a half to
// the even neighbour (30 seconds is still "moments ago"). Times in the
// future read "moments ago".
std::string FormatElapsed(int64_t then_ms, int64_t now_ms);

std::string ReleaseVersionLine();  // "Stickwise v1.51"
std::string ReleaseDateLine();     // "Updated 10 August 2026"

}  // namespace stickwise
