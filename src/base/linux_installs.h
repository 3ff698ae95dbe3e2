// Finding the simulator on Linux, where players run it through Steam's
// Proton or a Wine prefix (plain Wine, Lutris, Bottles):
//
//  - Steam: every library that libraryfolders.vdf names under the three
//    homes of Steam (~/.steam/steam, ~/.local/share/Steam and the Flatpak's
//    ~/.var/app/com.valvesoftware.Steam/.local/share/Steam), each library
//    once; its steamapps/common/DCSWorld is an installation whose Proton
//    prefix is steamapps/compatdata/223750/pfx.
//  - Wine prefixes: WINEPREFIX, ~/.wine, the `prefix:` of each Lutris game
//    (~/.config/lutris/games/*.yml) and every Bottles bottle (native and
//    Flatpak), each prefix once; the installer's registry entries are read
//    from the prefix's system.reg and user.reg and their C:\ paths taken
//    through the prefix's dosdevices.
//  - Saved Games: drive_c/users/<user>/Saved Games/DCS (DCS.openbeta for
//    the open beta) inside the prefix, when it exists.
//
// Nothing here fails: a missing or damaged file contributes nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/install_files.h"
#include "base/platform.h"

namespace stickwise {

using Getenv = std::function<std::optional<std::string>(const char*)>;

// Steam's application id of the simulator, which names its Proton prefix.
inline constexpr const char* kSteamAppId = "223750";

// The Steam library folders of this home, in the order above, each once
// (folders that resolve to the same place count once).
std::vector<std::string> SteamLibraries(const std::string& home);

// The Wine prefixes of this home and environment, in the order above, each
// once; only folders that hold drive_c count.
std::vector<std::string> WinePrefixes(const Getenv& getenv);

// The simulator's Saved Games folder inside `prefix` (DCS.openbeta when
// `open_beta`): the first user folder under drive_c/users, in Windows
// order, that holds it; nullopt when none does.
std::optional<std::string> PrefixSavedGames(const std::string& prefix,
                                            bool open_beta);

// Installation records of Steam libraries ("steam " + library) and of the
// prefixes' registries ("registry " + prefix), before DcsInstalls keeps
// only folders with Mods and merges neighbours.
std::vector<InstallRecord> LinuxInstallCandidates(const Getenv& getenv);

// A registry for the simulator's device names: on first use it looks at
// the Steam Proton prefixes, then the Wine prefixes, and answers from the
// first whose user.reg holds DirectInput device keys (an empty registry
// when none does).
std::unique_ptr<Registry> MakePrefixDeviceRegistry(Getenv getenv);

}  // namespace stickwise
