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
// not recognise. It does tell a file that stops before its end (a copy cut
// short, a disk that filled up): the simulator's Lua refuses such a file
// whole, so a reader that kept quiet would offer a few bindings as if they
// were all. Axis filters that nobody edits stay raw text, and
// top-level blocks it does not model (for example the force-feedback block
// `ffDiffs`) are kept verbatim, so a profile the simulator wrote reads and
// writes back byte for byte.
//
// Everything here is a pure function over values; nothing touches files.
// Thread-safe. Reading is in profile_lua_read.cpp, writing in
// profile_lua_write.cpp and the JSON form in profile_json.cpp; the axis
// curve and the profile names have headers of their own, included here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "data/axis_curve.h"
#include "data/profile_names.h"

namespace stickwise {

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

// True for "axisDiffs" and "keyDiffs", the blocks that hold the entries: no
// kept block may carry those names.
bool IsModelledBlock(std::string_view name);

// A profile that is not a whole Lua file: the text ends inside a string or
// a comment, before its tables close, or without the closing
// `return diff`. Every such file stops early as the reader sees it, so the
// damage is told by the line the text ends on.
struct ProfileDamage {
  // The last line of the text, counted as Lua counts (1 + its line breaks,
  // CR LF being one), so a file cut right after a line break ends on the
  // empty line after it.
  int line = 0;

  // "ends early at line {line} — the file may be damaged"
  std::string Text() const;

  bool operator==(const ProfileDamage&) const = default;
};

// The notice a view shows for a damaged profile read from `file_name`:
// "{file name} ends early at line N — the file may be damaged." and then
// "Only the bindings before that line could be read." when `read_any`, else
// "No bindings could be read before that line."
std::string DamageNotice(std::string_view file_name,
                         const ProfileDamage& damage, bool read_any);

// One parsed profile.
struct DeviceDiff {
  // The device part of the file name the profile was read under.
  std::string device_name;
  // The key block's entries in file order, then the axis block's.
  std::vector<DiffEntry> entries;
  // Other top-level blocks in file order (usually none; `ffDiffs` when the
  // user changed force-feedback settings).
  std::vector<ProfileBlock> other_blocks;
  // Set when the text is a profile that stops early. Only text that begins
  // as the simulator's files do (with `local` or `return`, after comments)
  // is judged: anything else is no profile at all rather than a damaged
  // one.
  std::optional<ProfileDamage> damage;

  bool operator==(const DeviceDiff&) const = default;
};

// Reads a profile. `device_file_name` is the file name without ".diff.lua"
// (see DeviceFileNameOf). Never fails: text it cannot use gives no entries.
// In a text that stops early, the entries and kept blocks whose tables
// closed before the end are read; the one the end cuts through is not.
DeviceDiff ReadProfile(std::string_view text,
                       std::string_view device_file_name);

// Reads the raw text of a filter block; nullopt gives the default filter.
// Fields that cannot be read take their defaults. Numbers may carry an
// exponent (1e-05).
AxisFilter ReadAxisFilter(std::optional<std::string_view> raw);

// Writes the profile text the simulator loads: the entries that have at
// least one binding, the axis block before the key block, entries sorted by
// key (byte order), tabs for indentation, "\n" between lines and none after
// the last. An empty list gives "local diff = {\n}\nreturn diff".
// `other_blocks` are written verbatim among the two blocks in name order, as
// the simulator orders them; blocks named axisDiffs or keyDiffs there are
// ignored (the entries own those names). Strings and numbers are written
// as AppendLuaQuoted and AppendLuaNumber write them (data/lua_text.h); keys
// and block names sort by the text written for them, which is the name
// itself unless it holds a control character or needs a repair.
std::string WriteProfile(const std::vector<DiffEntry>& entries,
                         const std::vector<ProfileBlock>& other_blocks = {});

// JSON, with the field names of the page and the settings store:
//   AxisFilter  {curvature, deadzone, hardwareDetent, hardwareDetentAB,
//                hardwareDetentMax, invert, saturationX, saturationY, slider}
//   Binding     {key, reformers, filterRaw (text or null), filter (only when
//                set)}
//   DiffEntry   {key, name, isAxis, added, removed, changed}
//   DeviceDiff  {deviceName, entries, otherBlocks (only when not empty:
//                [{name, body}]), endsEarlyAtLine (only when damaged)}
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
