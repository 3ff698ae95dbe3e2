/*
 * Turns saved state into text in a settings store and back, and words elapsed times and the
 * release lines. The JSON savers build a Json value and store its dump under one key; the matching
 * loaders go through ReadJson, which folds a missing key and unparsable text into one discarded
 * value, and then check the shape before they use it. The recent-folder edits work on lists in
 * memory and store nothing, so a caller loads, edits and saves in that order.
 */
#include "data/settings_records.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/json_parse.h"

namespace stickwise {
namespace {

constexpr const char* kWorkKeyPrefix = "stickwise.work.";
// The project version the build defines, so the About line never drifts
// from the program's --version.
constexpr const char* kVersionText = STICKWISE_VERSION;
constexpr int kReleaseYear = 2026;
constexpr int kReleaseMonth = 8;
constexpr int kReleaseDay = 10;

// The parsed value of `key`; a discarded Json when absent or not JSON.
Json ReadJson(SettingsStore& store, const std::string& key) {
  std::optional<std::string> text = store.Get(key);
  // A discarded value answers false to both is_object and is_array, so the callers' shape checks
  // cover a missing key without a test of their own.
  if (!text) return Json(Json::value_t::discarded);
  Result<Json> json = ParseJson(*text);
  return json ? std::move(json).value() : Json(Json::value_t::discarded);
}

// Rounds to the nearest whole number, halves to the even neighbour: half a
// minute still reads "moments ago".
int64_t RoundToNearest(double value) {
  // nearbyint follows the current rounding mode, by default half to even: 0.5 gives 0, 1.5 gives 2
  // and 2.5 gives 2. std::round would turn 0.5 into 1.
  return static_cast<int64_t>(std::nearbyint(value));
}

std::string Counted(int64_t n, const char* unit) {
  std::string text = std::to_string(n) + " " + unit;
  if (n != 1) text += "s";
  return text + " ago";
}

}  // namespace

// Saving, loading and clearing work all build their key here, so a record is found again under the
// same three ids in the same order. Changing the prefix or the separator orphans the records
// already stored.
std::string WorkKey(std::string_view module_id, std::string_view seat_id,
                    std::string_view device_id) {
  std::string key = kWorkKeyPrefix;
  key.append(module_id);
  key += "::";
  key.append(seat_id);
  key += "::";
  key.append(device_id);
  return key;
}

Json SavedSelection::ToJson() const {
  Json json = Json::object();
  json["moduleId"] = module_id;
  json["seatId"] = seat_id ? Json(*seat_id) : Json(nullptr);
  return json;
}

void SaveSelection(SettingsStore& store, const SavedSelection& selection) {
  store.Set(kSelectionKey, selection.ToJson().dump());
}

std::optional<SavedSelection> LoadSelection(SettingsStore& store) {
  Json json = ReadJson(store, kSelectionKey);
  if (!json.is_object()) return std::nullopt;
  auto module = json.find("moduleId");
  if (module == json.end() || !module->is_string()) return std::nullopt;
  SavedSelection selection;
  selection.module_id = module->get<std::string>();
  auto seat = json.find("seatId");
  // A missing seatId and a null one both mean no seat. A value of another type rejects the whole
  // selection instead of dropping just the seat.
  if (seat != json.end() && !seat->is_null()) {
    if (!seat->is_string()) return std::nullopt;
    selection.seat_id = seat->get<std::string>();
  }
  return selection;
}

namespace {

Json FolderJson(const OpenedFolder& folder) {
  Json json = Json::object();
  json["path"] = folder.path;
  json["installation"] = folder.installation;
  return json;
}

std::optional<OpenedFolder> FolderOf(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto path = json.find("path");
  auto installation = json.find("installation");
  // The order of these tests matters: the iterators must be compared with end() before they are
  // followed, and get_ref throws unless is_string has already held.
  if (path == json.end() || !path->is_string() ||
      path->get_ref<const std::string&>().empty() ||
      installation == json.end() || !installation->is_boolean()) {
    return std::nullopt;
  }
  return OpenedFolder{path->get<std::string>(), installation->get<bool>()};
}

// Moves the element `matches` picks to the front (or puts `fresh` there),
// keeping at most kMaxRecentFolders.
template <typename T, typename Match>
void MoveFirst(std::vector<T>& list, Match matches, T fresh) {
  auto found = std::find_if(list.begin(), list.end(), matches);
  if (found != list.end()) {
    // Rotating one element forward keeps the others in order: picking c in [a, b, c] gives [c, a,
    // b]. `fresh` is not used on this path, so both callers overwrite the front element afterwards
    // to bring in the new details.
    std::rotate(list.begin(), found, found + 1);
  } else {
    list.insert(list.begin(), std::move(fresh));
  }
  if (list.size() > kMaxRecentFolders) list.resize(kMaxRecentFolders);
}

}  // namespace

void SaveRecentFolders(SettingsStore& store,
                       const std::vector<RecentFolder>& recent) {
  Json json = Json::array();
  for (const RecentFolder& entry : recent) {
    Json item = FolderJson(entry.folder);
    Json mods = Json::array();
    for (const OpenedFolder& mod : entry.mods) mods.push_back(FolderJson(mod));
    item["mods"] = std::move(mods);
    json.push_back(std::move(item));
  }
  store.Set(kRecentFoldersKey, json.dump());
}

std::vector<RecentFolder> LoadRecentFolders(SettingsStore& store) {
  Json json = ReadJson(store, kRecentFoldersKey);
  std::vector<RecentFolder> recent;
  if (!json.is_array()) return recent;
  for (const Json& item : json) {
    std::optional<OpenedFolder> folder = FolderOf(item);
    if (!folder) continue;
    RecentFolder entry{*folder, {}};
    auto mods = item.find("mods");
    if (mods != item.end() && mods->is_array()) {
      for (const Json& mod : *mods) {
        std::optional<OpenedFolder> opened = FolderOf(mod);
        // Surplus mods are passed over while the folder itself stays; the cap applies to each
        // folder's own list.
        if (opened && entry.mods.size() < kMaxRecentFolders) {
          entry.mods.push_back(*opened);
        }
      }
    }
    recent.push_back(std::move(entry));
    // The count covers accepted folders, so malformed elements before this point do not use up
    // places.
    if (recent.size() == kMaxRecentFolders) break;
  }
  return recent;
}

// Works on its own copy of the list and matches by path alone. A known folder moves to the front
// with its mods, and the assignment below replaces just its `folder` part, so a changed
// installation flag is taken over.
std::vector<RecentFolder> RememberFolder(std::vector<RecentFolder> recent,
                                         const OpenedFolder& opened) {
  MoveFirst(
      recent,
      [&](const RecentFolder& entry) {
        return entry.folder.path == opened.path;
      },
      RecentFolder{opened, {}});
  // The way it was opened this time is the way to open it next time.
  recent.front().folder = opened;
  return recent;
}

std::vector<RecentFolder> RememberMods(std::vector<RecentFolder> recent,
                                       const std::string& under,
                                       const OpenedFolder& mods) {
  auto owner = std::find_if(
      recent.begin(), recent.end(),
      [&](const RecentFolder& entry) { return entry.folder.path == under; });
  if (owner == recent.end()) return recent;
  std::rotate(recent.begin(), owner, owner + 1);
  // Taken after the rotation, because front() is the owner only from then on. Nothing adds to or
  // removes from `recent` while this reference is in use.
  std::vector<OpenedFolder>& list = recent.front().mods;
  MoveFirst(
      list, [&](const OpenedFolder& mod) { return mod.path == mods.path; },
      mods);
  list.front() = mods;
  return recent;
}

Json WorkRecord::ToJson() const {
  Json json = Json::object();
  // The namespace is spelled out because inside the class a plain ToJson would find the member
  // function, which takes no argument. FromJson below needs the same.
  json["entries"] = stickwise::ToJson(entries);
  json["learnedFrom"] =
      learned_from ? stickwise::ToJson(*learned_from) : Json(nullptr);
  json["loadedFrom"] = loaded_from ? Json(*loaded_from) : Json(nullptr);
  json["deviceId"] = device_id;
  json["savedAt"] = saved_at;
  return json;
}

std::optional<WorkRecord> WorkRecord::FromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto entries = json.find("entries");
  if (entries == json.end() || !entries->is_array() || entries->empty()) {
    return std::nullopt;
  }
  WorkRecord record;
  auto parsed = stickwise::FromJson<std::vector<DiffEntry>>(*entries);
  if (!parsed) return std::nullopt;
  record.entries = std::move(parsed).value();
  auto learned = json.find("learnedFrom");
  if (learned != json.end() && !learned->is_null()) {
    auto list = stickwise::FromJson<std::vector<DiffEntry>>(*learned);
    // Entries, learnedFrom and loadedFrom are strict: a wrong type discards the whole record. The
    // device id and the time are lenient and keep their defaults, an empty id and 0.
    if (!list) return std::nullopt;
    record.learned_from = std::move(list).value();
  }
  auto loaded = json.find("loadedFrom");
  if (loaded != json.end() && !loaded->is_null()) {
    if (!loaded->is_string()) return std::nullopt;
    record.loaded_from = loaded->get<std::string>();
  }
  auto device = json.find("deviceId");
  if (device != json.end() && device->is_string()) {
    record.device_id = device->get<std::string>();
  }
  auto saved = json.find("savedAt");
  if (saved != json.end() && saved->is_number()) {
    double ms = saved->get<double>();
    // Converting a double that int64_t cannot hold is undefined behaviour, so NaN, infinities and
    // huge values are refused first. The bound lies just under 2^53, below which a double holds
    // each whole number exactly; a fraction is cut off.
    if (std::isfinite(ms) && std::fabs(ms) < 9e15) {
      record.saved_at = static_cast<int64_t>(ms);
    }
  }
  return record;
}

bool SaveWork(SettingsStore& store, std::string_view module_id,
              std::string_view seat_id, std::string_view device_id,
              const WorkRecord& record) {
  // With the replace handler, bytes that are not valid UTF-8 are stored as the replacement
  // character; the default handler would throw and the record would not be written. The -1 asks
  // for compact text on one line.
  return store.Set(
      WorkKey(module_id, seat_id, device_id),
      record.ToJson().dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<WorkRecord> LoadWork(SettingsStore& store,
                                   std::string_view module_id,
                                   std::string_view seat_id,
                                   std::string_view device_id) {
  return WorkRecord::FromJson(
      ReadJson(store, WorkKey(module_id, seat_id, device_id)));
}

void ClearWork(SettingsStore& store, std::string_view module_id,
               std::string_view seat_id, std::string_view device_id) {
  store.Remove(WorkKey(module_id, seat_id, device_id));
}

std::optional<std::string> StoredSaveFolder(SettingsStore& store) {
  std::optional<std::string> folder = store.Get(kSaveDirKey);
  if (!folder || folder->empty()) return std::nullopt;
  return folder;
}

void StoreSaveFolder(SettingsStore& store, const std::string& folder) {
  store.Set(kSaveDirKey, folder);
}

void ForgetSaveFolder(SettingsStore& store) { store.Remove(kSaveDirKey); }

bool ExportDialogOff(SettingsStore& store) {
  // An absent key compares unequal to "1", and so does other text such as "true", so the dialog
  // stays on unless exactly this flag was stored.
  return store.Get(kExportDialogOffKey) == std::optional<std::string>("1");
}

void SetExportDialogOff(SettingsStore& store) {
  store.Set(kExportDialogOffKey, "1");
}

std::string FormatElapsed(int64_t then_ms, int64_t now_ms) {
  // Subtracting as doubles avoids signed overflow for times far apart. A negative difference ends
  // up below one minute and reads "moments ago".
  double elapsed = static_cast<double>(now_ms) - static_cast<double>(then_ms);
  int64_t minutes = RoundToNearest(elapsed / 60000.0);
  if (minutes < 1) return "moments ago";
  if (minutes < 60) return Counted(minutes, "minute");
  // Hours come from the rounded minutes, not from the raw time. 59 min 40 s rounds to 60 minutes,
  // passes the test above and becomes "1 hour ago", so "60 minutes ago" cannot appear.
  int64_t hours = RoundToNearest(static_cast<double>(minutes) / 60.0);
  if (hours < 48) return Counted(hours, "hour");
  // At least 48 hours reach this line, so the count is 2 or more and needs no singular form.
  return std::to_string(RoundToNearest(static_cast<double>(hours) / 24.0)) +
         " days ago";
}

std::string ReleaseVersionLine() {
  return std::string("Stickwise v") + kVersionText;
}

std::string ReleaseDateLine() {
  static constexpr const char* kMonths[] = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  // The month is counted from 1 and the table from 0, so 8 picks index 7, August. A month outside
  // 1 to 12 would read past the table.
  return "Updated " + std::to_string(kReleaseDay) + " " +
         kMonths[kReleaseMonth - 1] + " " + std::to_string(kReleaseYear);
}

}  // namespace stickwise
