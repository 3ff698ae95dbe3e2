// The names profiles go by: the files of the Saved Games input folders and
// the name a profile is downloaded under. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace stickwise {

inline constexpr std::string_view kProfileExtension = ".diff.lua";
// The type a profile is offered as when it is downloaded.
inline constexpr std::string_view kProfileMimeType = "text/plain;charset=utf-8";

// The device file name of a profile file name: the name with a final
// ".diff.lua" removed, in any letter case ("Stick {AB}.DIFF.LUA" gives
// "Stick {AB}"). Other names come back unchanged.
std::string DeviceFileNameOf(std::string_view file_name);

// The device name in a device file name: the text before a final group in
// braces (the device's GUID in the simulator's names), trimmed; without such
// a group, the whole name trimmed. "X-56 Stick {AB12-…}" gives "X-56 Stick".
std::string SplitDeviceFileName(std::string_view device_file_name);

// The name a profile is downloaded under: `name` with ".diff.lua" appended
// unless it already ends in it (in any letter case).
std::string DownloadFileName(std::string_view name);

}  // namespace stickwise
