// Where the user's Saved Games folder is, and the lookups inside it that
// decide where a profile is saved and under which file name: the aircraft
// folder of a module (and seat), its joystick folder, and the simulator's
// own file name for a controller.
//
// The simulator reads a controller's profile only from
// <Saved Games>/Config/Input/<aircraft folder>/joystick and only under the
// file name it chose itself, so every lookup here looks at what is on disk;
// nothing is cached between calls.
//
// Thread safety: every function and method may be called from any thread at
// once.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/install_files.h"
#include "data/input_folders.h"

namespace stickwise {

// Finds the Saved Games folder: the one of the installation the user opened
// last, else the first registered installation that has one, else the
// folder given on the command line (`--saved-games DIR`), which Linux players
// need while their installations are not found by themselves.
class SavedGamesLocator {
 public:
  // option_dir: the --saved-games DIR option, if given. `sources` is
  // copied; its registry must outlive the locator.
  SavedGamesLocator(const DiscoverySources& sources,
                    std::optional<std::string> option_dir);
  SavedGamesLocator(const SavedGamesLocator&) = delete;
  SavedGamesLocator& operator=(const SavedGamesLocator&) = delete;

  // The saved_games folder of the installation opened last (nullopt: none).
  void SetOpenedInstallSavedGames(std::optional<std::string> dir);
  // The installation opened last's, else the first dcs_installs record with
  // one, else the option. Asks the registry again on every call.
  std::optional<std::string> SavedGamesFolder() const;

 private:
  DiscoverySources sources_;
  std::optional<std::string> option_dir_;
  mutable std::mutex mutex_;
  std::optional<std::string> opened_;
};

// Lower-cased with every character outside a-z and 0-9 removed:
// "FA-18C_hornet" gives "fa18chornet".
std::string LookupName(std::string_view text);

// The aircraft folder of `module_id` among `folders`: the first whose
// normalised name equals the module's; else the only one that starts with
// it; else the only one that contains it or is contained in it; else
// nullopt.
std::optional<InputFolder> AircraftFolder(
    const std::vector<InputFolder>& folders, std::string_view module_id);

// The aircraft folder of a module's seat: the seat id first (when given and
// different from the module id), then the module id, each tried first
// through its known folder names (exact normalised match) and then by the
// rules of AircraftFolder. The known folder names are those the simulator
// gives modules whose folder name differs from the installation's module id
// (or seat id): "F-16C" gives "F-16C_50".
std::optional<InputFolder> SeatAircraftFolder(
    const std::vector<InputFolder>& folders, std::string_view module_id,
    std::optional<std::string_view> seat_id);

// The joystick folder (platform separator) of the module's seat inside
// `saved_games`; nullopt without Saved Games or without an aircraft folder.
std::optional<std::string> AircraftJoystickFolder(
    const std::optional<std::string>& saved_games, std::string_view module_id,
    std::optional<std::string_view> seat_id);

// The simulator's profile file name for `device_name`, learnt from the
// profiles it wrote under `saved_games`: the first whose normalised device
// name equals the normalised `device_name`, else the first that contains it
// or is contained in it; `fallback` when there is none (or no Saved Games).
std::string DeviceFileName(const std::optional<std::string>& saved_games,
                           std::string_view device_name,
                           const std::string& fallback);

}  // namespace stickwise
