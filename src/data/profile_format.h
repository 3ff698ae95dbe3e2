// The simulator's device profiles (`.diff.lua`): one file per aircraft seat
// and input device in the user's Saved Games input folder, holding the
// differences from the simulator's default bindings.
//
// The file is a small Lua program that returns one nested table:
//
//   local diff = {
//   	["axisDiffs"] = {
//   		["a2001cdnil"] = {
//   			["changed"] = {
//   				[1] = {
//   					["filter"] = { ...axis response
//   settings...
//   },
//   					["key"] = "JOY_Y",
//   				},
//   			},
//   			["name"] = "Pitch",
//   		},
//   	},
//   	["keyDiffs"] = { ...entries of the same shape... },
//   }
//   return diff
//
// The reader is not a Lua interpreter: it finds the few fields it needs with
// a brace matcher and fixed patterns, never fails, and skips what it does
// not recognise. Axis filters that nobody edits stay raw text, and
// top-level blocks it does not model (for example the force-feedback block
// `ffDiffs`) are kept verbatim, so a profile the simulator wrote reads and
// writes back byte for byte.
//
// Everything here is a pure function over values; nothing touches files.
// Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace stickwise {

// The simulator's axis response settings.
struct AxisFilter {
  // One value: the curvature of the simulator's standard curve, -1 to 1.
  // More than one: a user curve, output levels at equally spaced input
  // points from 0 to 1.
  std::vector<double> curvature = {0};
  double deadzone = 0;  // fraction of travel around the centre with no output
  bool hardware_detent = false;    // carried unchanged
  double hardware_detent_ab = 0;   // carried unchanged
  double hardware_detent_max = 0;  // carried unchanged
  bool invert = false;             // reverses the direction of the axis
  double saturation_x =
      1;  // fraction of travel at which output reaches its end
  double saturation_y = 1;  // largest output, as a fraction
  bool slider = false;      // written to the profile; no effect on the curve

  bool operator==(const AxisFilter&) const = default;
};

// One control on one command.
struct Binding {
  std::string key;  // the control's name (JOY_BTN1, JOY_Y); may be empty
  std::vector<std::string> reformers;  // modifiers held with it, in order
  // The stored filter exactly as it stood between its braces; nullopt when
  // the binding has no filter.
  std::optional<std::string> filter_raw;
  // Set by the tuning editor; takes precedence over `filter_raw`.
  std::optional<AxisFilter> filter;

  bool operator==(const Binding&) const = default;
};

// One command of a profile.
struct DiffEntry {
  std::string key;   // the command's profile key (d… for keys, a… for axes)
  std::string name;  // as stored, escapes kept except \" (empty when none)
  bool is_axis = false;  // true for entries of the axis block
  std::vector<Binding> added;
  std::vector<Binding> removed;
  std::vector<Binding> changed;

  bool operator==(const DiffEntry&) const = default;
};

// A top-level block of the profile table that the format does not model,
// kept verbatim so that it survives a read and a write.
struct ProfileBlock {
  std::string name;  // as in the file, with \" turned into "
  std::string body;  // the text strictly between its braces

  bool operator==(const ProfileBlock&) const = default;
};

// One parsed profile.
struct DeviceDiff {
  // The device part of the file name the profile was read under.
  std::string device_name;
  // The key block's entries in file order, then the axis block's.
  std::vector<DiffEntry> entries;
  // Other top-level blocks in file order (usually none; `ffDiffs` when the
  // user changed force-feedback settings).
  std::vector<ProfileBlock> other_blocks;

  bool operator==(const DeviceDiff&) const = default;
};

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

// Reads a profile. `device_file_name` is the file name without ".diff.lua"
// (see DeviceFileNameOf). Never fails: text it cannot use gives no entries.
DeviceDiff ReadProfile(std::string_view text,
                       std::string_view device_file_name);

// Reads the raw text of a filter block; nullopt gives the default filter.
// Fields that cannot be read take their defaults. Numbers may carry an
// exponent (1e-05).
AxisFilter ReadAxisFilter(std::optional<std::string_view> raw);

// Curvature exactly {0} and every other field at its default.
bool IsDefaultFilter(const AxisFilter& filter);
// More than one curvature value.
bool IsUserCurve(const AxisFilter& filter);
// A straight user curve of 11 points: 0, 0.1, … 1.
std::vector<double> NewUserCurve();

// Writes the profile text the simulator loads: the entries that have at
// least one binding, the axis block before the key block, entries sorted by
// key (byte order), tabs for indentation, "\n" between lines and none after
// the last. An empty list gives "local diff = {\n}\nreturn diff".
// `other_blocks` are written verbatim among the two blocks in name order, as
// the simulator orders them; blocks named axisDiffs or keyDiffs there are
// ignored (the entries own those names). Strings and numbers are written
// as AppendLuaQuoted and AppendLuaNumber write them (data/lua_text.h).
std::string WriteProfile(const std::vector<DiffEntry>& entries,
                         const std::vector<ProfileBlock>& other_blocks = {});

// The output (-1 to 1) of the response curve at input `x` (-1 to 1). The
// standard curve is a drawing approximation of the simulator's own shape.
double ResponseCurveValue(const AxisFilter& filter, double x);

struct CurvePoint {
  double input;
  double output;
};
// `count` points with inputs evenly spaced from -1 to 1 inclusive (a count
// of 1 gives the point at -1; 0 or less gives none).
std::vector<CurvePoint> SampleResponseCurve(const AxisFilter& filter,
                                            int count = 81);

// The name a profile is downloaded under: `name` with ".diff.lua" appended
// unless it already ends in it (in any letter case).
std::string DownloadFileName(std::string_view name);

// JSON, with the field names of the page and the settings store:
//   AxisFilter  {curvature, deadzone, hardwareDetent, hardwareDetentAB,
//                hardwareDetentMax, invert, saturationX, saturationY, slider}
//   Binding     {key, reformers, filterRaw (text or null), filter (only when
//                set)}
//   DiffEntry   {key, name, isAxis, added, removed, changed}
//   DeviceDiff  {deviceName, entries, otherBlocks (only when not empty:
//                [{name, body}])}
Json ToJson(const AxisFilter& filter);
Json ToJson(const Binding& binding);
Json ToJson(const DiffEntry& entry);
Json ToJson(const DeviceDiff& diff);
Json ToJson(const std::vector<DiffEntry>& entries);

// The reverse of ToJson. Fields the writer always writes may be absent and
// take their defaults, except the `key` of an entry or binding; a present
// field of the wrong type, an empty curvature, or a member that is not an
// object fails with a message naming the field, for example
// "entries[2].added[0].key must be a string, not a number".
// Defined for AxisFilter, Binding, DiffEntry, DeviceDiff and
// std::vector<DiffEntry>.
template <class T>
Result<T> FromJson(const Json& json);

}  // namespace stickwise
