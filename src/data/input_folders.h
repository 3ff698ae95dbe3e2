// The user's Saved Games input folders and the simulator's names for the
// controllers. The simulator reads a controller's profile only from
// Saved Games/Config/Input/<aircraft>/joystick and only under the file name
// it chose, "<device name> {<instance GUID>}.diff.lua"; the GUID cannot be
// learnt from the controller itself, so these commands collect the names
// from profiles the simulator has already written.
//
// Listings are taken in Windows order (see install_files.h). Nothing is
// cached; every function may run on any thread at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/install_files.h"
#include "base/json.h"
#include "base/platform.h"
#include "base/result.h"

namespace stickwise {

// One aircraft folder under Saved Games/Config/Input.
struct InputFolder {
  std::string name;  // the folder's name, as the simulator wrote it
  std::string path;  // absolute
  // Entries of its joystick folder whose lower-cased name ends in
  // ".diff.lua", letter case kept; empty without a readable joystick folder.
  std::vector<std::string> profiles;
  // {"name", "path", "profiles"}
  Json ToJson() const;
  bool operator==(const InputFolder&) const = default;
};

// A controller name with the profile file name the simulator gave it.
struct KnownDevice {
  std::string name;       // the file name before its first " {"
  std::string file_name;  // "Saitek Pro Flight X-56 Rhino Stick {...}.diff.lua"
  // {"name", "file_name"}
  Json ToJson() const;
  bool operator==(const KnownDevice&) const = default;
};

// A controller known to the platform's DirectInput settings.
struct JoystickId {
  std::string name;  // its OEM name
  std::string guid;  // the name of its registry key
  // {"name", "guid"}
  Json ToJson() const;
  bool operator==(const JoystickId&) const = default;
};

// `input_folders`: every folder (links followed) of
// `saved_games`/Config/Input with its profiles, sorted by lower-cased name
// in byte order, stable. Empty when Config/Input is not there.
// Failure: the system's description when Config/Input cannot be listed.
Result<std::vector<InputFolder>> InputFolders(const std::string& saved_games);

// `known_devices`: for every profile "NAME {...}.diff.lua" in the joystick
// folders under `saved_games`/Config/Input, in listing order, one record per
// distinct file name. Never fails: anything unreadable contributes nothing.
std::vector<KnownDevice> KnownDevices(const std::string& saved_games);

// `joystick_ids`: the sub-keys of the current user's DirectInput settings
// key that carry an OEMName (on the sub-key or its Calibration sub-key), in
// enumeration order. Empty when `registry` is nullptr (no registry).
// Failure: the system's description when the key cannot be opened or
// counted.
Result<std::vector<JoystickId>> JoystickIds(const Registry* registry);

// `write_profile`: writes `contents` to `folder`/`file_name` as WriteFile
// does (folders created, an earlier file kept as ".backup", nothing lost on
// failure). Answers the path written and the backup made.
// Failure: `file_name` followed by " is not a plain file name" (nothing is
// touched), or WriteKeepingBackup's messages, each naming the path.
Result<WrittenFile> WriteProfile(const std::string& folder,
                                 const std::string& file_name,
                                 const std::string& contents);

// The largest file read as a profile. The simulator's own profiles are a
// few kilobytes; anything near this is not one.
inline constexpr uint64_t kMaxProfileBytes = 16 * 1024 * 1024;

// The text of the profile file at `path`, as ReadText reads it.
// Failure: ReadText's messages ("<path> is not a regular file" for a FIFO
// or a device), or `path` followed by " is larger than 16 MB, too large to
// be a profile".
Result<std::string> ReadProfileFile(const std::string& path);

}  // namespace stickwise
