// The thirteen native commands of the bridge, over the files, the registry,
// the Saved Games folders and the controller state:
//   dcs_installs, scan_install {root}, read_text {path},
//   write_file {path, contents}, input_folders {savedGames},
//   known_devices {savedGames}, joystick_ids,
//   write_profile {folder, fileName, contents},
//   hid_list, hid_open {path}, hid_descriptor {path}, hid_read {path},
//   hid_close {path}.
// Results and messages are those of the functions they call (see
// base/install_files.h, data/input_folders.h and controllers/hid.h).
#pragma once

#include "base/install_files.h"
#include "base/platform.h"
#include "bridge/dispatch.h"

namespace stickwise {

class Hid;

// The four file commands and the four of the Saved Games folders.
// `sources.registry` must outlive the table.
void RegisterFileCommands(CommandTable& table, const DiscoverySources& sources);

// input_folders, known_devices, joystick_ids and write_profile. `registry`
// (nullptr: none) must outlive the table. RegisterFileCommands calls this.
void RegisterInputFolderCommands(CommandTable& table, const Registry* registry);

// hid_list, hid_open, hid_descriptor, hid_read and hid_close over `hid`,
// which must outlive the table.
void RegisterHidCommands(CommandTable& table, Hid& hid);

}  // namespace stickwise
