/*
 * Turns the Saved Games folder tree and the DirectInput registry key into plain records, and
 * writes or reads single profile files. ListedInputFolders does the one walk over Config/Input:
 * InputFolders re-sorts its result, while KnownDevices flattens it into distinct controller names
 * and drops its error. JoystickIds works from the registry alone. No state is kept between calls,
 * so a second call walks the disk or the registry again.
 */
#include "data/input_folders.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "base/install_files.h"

namespace stickwise {
namespace {

constexpr const char* kDirectInputKey =
    "System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties"
    "\\DirectInput";

// Whether `name` ends in ".diff.lua" ignoring case. ASCII lower-casing is
// enough: no other character lower-cases to one of these letters.
bool IsProfileName(std::string_view name) {
  return EndsWithIgnoringAsciiCase(name, ".diff.lua");
}

std::string InputFolderOf(const std::string& saved_games) {
  return JoinPath(JoinPath(saved_games, "Config"), "Input");
}

// The folders (links followed) of `saved_games`/Config/Input with their
// profiles, in listing order; empty when Config/Input is not there.
// Failure: the system's description when Config/Input cannot be listed.
Result<std::vector<InputFolder>> ListedInputFolders(
    const std::string& saved_games) {
  const std::string input = InputFolderOf(saved_games);
  std::vector<InputFolder> folders;
  // Tested before listing, so that an absent folder is an empty success and not the listing's
  // error.
  if (KindOf(input) == FileKind::kMissing) return folders;
  Result<std::vector<ListedEntry>> listing = ListInWindowsOrder(input);
  if (!listing.ok()) return Error(listing.error());
  for (const ListedEntry& entry : *listing) {
    // The stored form of the entry opens the folder; the record below carries entry.name instead.
    std::string open = JoinPath(input, entry.stored());
    if (KindOf(open) != FileKind::kFolder) continue;
    InputFolder folder{entry.name, JoinPath(input, entry.name), {}};
    Result<std::vector<ListedEntry>> joystick =
        ListInWindowsOrder(JoinPath(open, "joystick"));
    // A joystick folder that cannot be listed leaves the profiles empty, but the aircraft folder
    // is still reported.
    if (joystick.ok()) {
      for (const ListedEntry& file : *joystick) {
        // Only the name is tested, so a folder called "odd.diff.lua" counts as a profile too.
        if (IsProfileName(file.name)) folder.profiles.push_back(file.name);
      }
    }
    folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace

Json InputFolder::ToJson() const {
  Json out = Json::object();
  out["name"] = name;
  out["path"] = path;
  out["profiles"] = profiles;
  return out;
}

Json KnownDevice::ToJson() const {
  Json out = Json::object();
  out["name"] = name;
  out["file_name"] = file_name;
  return out;
}

Json JoystickId::ToJson() const {
  Json out = Json::object();
  out["name"] = name;
  out["guid"] = guid;
  return out;
}

Result<std::vector<InputFolder>> InputFolders(const std::string& saved_games) {
  Result<std::vector<InputFolder>> listed = ListedInputFolders(saved_games);
  if (!listed.ok()) return listed;
  std::vector<std::pair<std::string, InputFolder>> keyed;
  keyed.reserve(listed->size());
  for (InputFolder& folder : *listed) {
    // Lower-cased once per folder here rather than in every comparison of the sort.
    std::string key = LowerCase(folder.name);
    keyed.emplace_back(std::move(key), std::move(folder));
  }
  // "F-16C" and "f-16c" share the key "f-16c" and stay in listing order; both precede "fa-18c",
  // since "-" (0x2D) is below "a" (0x61).
  std::stable_sort(
      keyed.begin(), keyed.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<InputFolder> folders;
  folders.reserve(keyed.size());
  for (auto& [key, folder] : keyed) folders.push_back(std::move(folder));
  return folders;
}

std::vector<KnownDevice> KnownDevices(const std::string& saved_games) {
  std::vector<KnownDevice> devices;
  // Uses the unsorted walk, because the records are promised in listing order.
  Result<std::vector<InputFolder>> folders = ListedInputFolders(saved_games);
  if (!folders.ok()) return devices;
  std::unordered_set<std::string> seen;
  for (const InputFolder& folder : *folders) {
    for (const std::string& file_name : folder.profiles) {
      // "Stick {AB}.diff.lua" has its brace at 5 and gives "Stick"; " {E}.diff.lua" has it at 0
      // and gives an empty name, which is kept.
      size_t brace = file_name.find(" {");
      if (brace == std::string::npos) continue;
      // The comparison is exact: file names that differ in letter case give separate records.
      if (!seen.insert(file_name).second) continue;
      devices.push_back(KnownDevice{file_name.substr(0, brace), file_name});
    }
  }
  return devices;
}

Result<std::vector<JoystickId>> JoystickIds(const Registry* registry) {
  std::vector<JoystickId> ids;
  if (registry == nullptr) return ids;
  Result<std::unique_ptr<RegistryKey>> key =
      registry->Open(RegistryHive::kCurrentUser, kDirectInputKey);
  if (!key.ok()) return Error(key.error());
  Result<int64_t> count = (*key)->SubKeyCount();
  if (!count.ok()) return Error(count.error());
  for (int64_t i = 0; i < *count; ++i) {
    Result<std::string> guid = (*key)->SubKeyName(i);
    // Ends the loop without an error: the devices gathered so far are still returned as a success.
    if (!guid.ok()) break;
    Result<std::unique_ptr<RegistryKey>> device = (*key)->OpenSubKey(*guid);
    if (!device.ok()) continue;
    std::optional<std::string> name = (*device)->StringValue("OEMName");
    // Calibration is asked only when the value is absent. An empty OEMName counts as present, so
    // that device is dropped below without the fallback.
    if (!name) {
      Result<std::unique_ptr<RegistryKey>> calibration =
          (*device)->OpenSubKey("Calibration");
      if (calibration.ok()) name = (*calibration)->StringValue("OEMName");
    }
    if (!name || name->empty()) continue;
    ids.push_back(JoystickId{std::move(*name), std::move(*guid)});
  }
  return ids;
}

Result<WrittenFile> WriteProfile(const std::string& folder,
                                 const std::string& file_name,
                                 const std::string& contents) {
  // Must come before MakeFolders, or a refused name would leave new folders behind.
  if (!IsPlainFileName(file_name)) {
    return Error(file_name + " is not a plain file name");
  }
  std::string target = JoinPath(folder, file_name);
  Status made = MakeFolders(folder);
  // Names the target file, although it was creating its folder that failed.
  if (!made.ok()) return Error(target + ": " + made.error());
  return WriteKeepingBackup(target, contents);
}

Result<std::string> ReadProfileFile(const std::string& path) {
  return ReadTextAtMost(path, kMaxProfileBytes,
                        " is larger than 16 MB, too large to be a profile");
}

}  // namespace stickwise
