// Groups of equivalent command names across aircraft modules: the shape of
// the built-in table of equivalents, of the user's own pairings and of the
// effective map that combines them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace stickwise {

// One command of one module. Members are identified by the pair
// (module, name); names compare exactly as written.
struct GroupMember {
  std::string module;  // a module id as the catalogue gives it ("F-16C")
  std::string name;    // the command name exactly as the simulator spells it

  bool operator==(const GroupMember&) const = default;
};

// Commands that mean the same thing on different aircraft.
struct CommandGroup {
  // Unique within a map. Built-in groups: GroupIdFromName of the first
  // member's name; groups the user creates: "g" + base-36 time + base-36
  // random number (no hyphen after the "g").
  std::string id;
  std::vector<GroupMember> members;

  bool operator==(const CommandGroup&) const = default;
};

struct CommandMap {
  std::vector<CommandGroup> groups;
  // Only in the user's pairings: command names removed from the built-in
  // groups, whatever their module. Empty elsewhere.
  std::vector<std::string> detached = {};

  bool operator==(const CommandMap&) const = default;
};

// The id of a built-in group whose first member is `name`: "g-" followed by
// the name lower-cased, every run of characters other than a-z and 0-9
// turned into one hyphen, cut to its first 40 characters.
// GroupIdFromName("Trimmer Switch - PULL(CLIMB)") ==
// "g-trimmer-switch-pull-climb-".
std::string GroupIdFromName(std::string_view name);

// The built-in table of equivalent commands, sorted by id. Constant for the
// life of the program; safe to read from any thread.
const CommandMap& ShippedCommandMap();

// {"groups": [{"id", "members": [{"moduleId", "name"}]}]}, plus "detached"
// when the list is not empty.
Json CommandMapToJson(const CommandMap& map);

// Reads the JSON form above. Fails with a message when the value is not an
// object with a "groups" list of well-formed groups; "detached" is optional
// (a malformed one fails too).
Result<CommandMap> CommandMapFromJson(const Json& json);

}  // namespace stickwise
