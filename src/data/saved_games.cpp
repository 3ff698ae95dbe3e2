#include "data/saved_games.h"

#include <utility>

namespace stickwise {
namespace {

// Modules and seats whose Saved Games folder the simulator names otherwise
// than the installation does. The plain lookup rules cannot find the A-10C
// II's folder at all, and pick the wrong folder for the F-16C or the FA-18C
// when an older folder of the same name is still there.
struct KnownFolder {
  const char* id;      // module or seat id, normalised
  const char* folder;  // the simulator's folder name
};
constexpr KnownFolder kKnownFolders[] = {
    {"a10c2", "A-10C II"},
    {"f16c", "F-16C_50"},
    {"fa18c", "FA-18C_hornet"},
    {"f14", "F-14"},
    {"f14bpilot", "F-14"},
    {"ah64dblkiiplt", "AH-64D_BLK_II_PLT"},
    {"ah64dblkiicpg", "AH-64D_BLK_II_CPG"},
};

// The simulator's Saved Games folder names for `id`, in the order to try
// them; empty for every id not in kKnownFolders.
std::vector<std::string> KnownFolderNames(std::string_view id) {
  std::string normal = LookupName(id);
  std::vector<std::string> names;
  for (const KnownFolder& known : kKnownFolders) {
    if (normal == known.id) names.emplace_back(known.folder);
  }
  return names;
}

// The first folder whose normalised name equals one of the known names of
// `id`.
std::optional<InputFolder> KnownFolderOf(
    const std::vector<InputFolder>& folders, std::string_view id) {
  for (const std::string& known : KnownFolderNames(id)) {
    std::string wanted = LookupName(known);
    for (const InputFolder& folder : folders) {
      if (LookupName(folder.name) == wanted) return folder;
    }
  }
  return std::nullopt;
}

// One contains the other. An empty name relates to nothing: it would
// otherwise match every folder or device.
bool ContainsEither(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
}

}  // namespace

SavedGamesLocator::SavedGamesLocator(const DiscoverySources& sources,
                                     std::optional<std::string> option_dir)
    : sources_(sources), option_dir_(std::move(option_dir)) {}

void SavedGamesLocator::SetOpenedInstallSavedGames(
    std::optional<std::string> dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  opened_ = std::move(dir);
}

std::optional<std::string> SavedGamesLocator::SavedGamesFolder() const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (opened_) return opened_;
  }
  for (const InstallRecord& record : DcsInstalls(sources_)) {
    if (record.saved_games) return record.saved_games;
  }
  return option_dir_;
}

std::string LookupName(std::string_view text) {
  std::string normal;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) normal += c;
  }
  return normal;
}

std::optional<InputFolder> AircraftFolder(
    const std::vector<InputFolder>& folders, std::string_view module_id) {
  std::string wanted = LookupName(module_id);
  for (const InputFolder& folder : folders) {
    if (LookupName(folder.name) == wanted) return folder;
  }
  const InputFolder* prefixed = nullptr;
  int prefixed_count = 0;
  const InputFolder* related = nullptr;
  int related_count = 0;
  for (const InputFolder& folder : folders) {
    std::string name = LookupName(folder.name);
    if (!wanted.empty() && name.rfind(wanted, 0) == 0) {
      prefixed = &folder;
      ++prefixed_count;
    }
    if (ContainsEither(name, wanted)) {
      related = &folder;
      ++related_count;
    }
  }
  if (prefixed_count == 1) return *prefixed;
  if (related_count == 1) return *related;
  return std::nullopt;
}

std::optional<InputFolder> SeatAircraftFolder(
    const std::vector<InputFolder>& folders, std::string_view module_id,
    std::optional<std::string_view> seat_id) {
  if (seat_id && !seat_id->empty() &&
      LookupName(*seat_id) != LookupName(module_id)) {
    if (auto folder = KnownFolderOf(folders, *seat_id)) return folder;
    if (auto folder = AircraftFolder(folders, *seat_id)) return folder;
  }
  if (auto folder = KnownFolderOf(folders, module_id)) return folder;
  return AircraftFolder(folders, module_id);
}

std::optional<std::string> AircraftJoystickFolder(
    const std::optional<std::string>& saved_games, std::string_view module_id,
    std::optional<std::string_view> seat_id) {
  if (!saved_games) return std::nullopt;
  Result<std::vector<InputFolder>> folders = InputFolders(*saved_games);
  if (!folders.ok()) return std::nullopt;
  auto folder = SeatAircraftFolder(*folders, module_id, seat_id);
  if (!folder) return std::nullopt;
  return JoinPath(folder->path, "joystick");
}

std::string DeviceFileName(const std::optional<std::string>& saved_games,
                           std::string_view device_name,
                           const std::string& fallback) {
  if (!saved_games) return fallback;
  std::vector<KnownDevice> devices = KnownDevices(*saved_games);
  std::string wanted = LookupName(device_name);
  for (const KnownDevice& device : devices) {
    if (LookupName(device.name) == wanted) return device.file_name;
  }
  for (const KnownDevice& device : devices) {
    if (ContainsEither(LookupName(device.name), wanted)) {
      return device.file_name;
    }
  }
  return fallback;
}

}  // namespace stickwise
