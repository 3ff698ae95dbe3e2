#include "data/settings_records.h"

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
  if (!text) return Json(Json::value_t::discarded);
  Result<Json> json = ParseJson(*text);
  return json ? std::move(json).value() : Json(Json::value_t::discarded);
}

// Rounds to the nearest whole number, halves to the even neighbour: half a
// minute still reads "moments ago".
int64_t RoundToNearest(double value) {
  return static_cast<int64_t>(std::nearbyint(value));
}

std::string Counted(int64_t n, const char* unit) {
  std::string text = std::to_string(n) + " " + unit;
  if (n != 1) text += "s";
  return text + " ago";
}

}  // namespace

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
  if (seat != json.end() && !seat->is_null()) {
    if (!seat->is_string()) return std::nullopt;
    selection.seat_id = seat->get<std::string>();
  }
  return selection;
}

Json WorkRecord::ToJson() const {
  Json json = Json::object();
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
    if (std::isfinite(ms) && std::fabs(ms) < 9e15) {
      record.saved_at = static_cast<int64_t>(ms);
    }
  }
  return record;
}

bool SaveWork(SettingsStore& store, std::string_view module_id,
              std::string_view seat_id, std::string_view device_id,
              const WorkRecord& record) {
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

bool ExportDialogOff(SettingsStore& store) {
  return store.Get(kExportDialogOffKey) == std::optional<std::string>("1");
}

void SetExportDialogOff(SettingsStore& store) {
  store.Set(kExportDialogOffKey, "1");
}

std::string FormatElapsed(int64_t then_ms, int64_t now_ms) {
  double elapsed = static_cast<double>(now_ms) - static_cast<double>(then_ms);
  int64_t minutes = RoundToNearest(elapsed / 60000.0);
  if (minutes < 1) return "moments ago";
  if (minutes < 60) return Counted(minutes, "minute");
  int64_t hours = RoundToNearest(static_cast<double>(minutes) / 60.0);
  if (hours < 48) return Counted(hours, "hour");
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
  return "Updated " + std::to_string(kReleaseDay) + " " +
         kMonths[kReleaseMonth - 1] + " " + std::to_string(kReleaseYear);
}

}  // namespace stickwise
