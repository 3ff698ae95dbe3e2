// The user's command pairings: commands of different aircraft that the user
// recorded as the same thing, and names the user detached from the built-in
// groups of equivalents. They are kept in the settings store and merged over
// the built-in table into the effective command map, from which the matcher
// learns which names are linked. Pairings are transitive: pairing A with B
// and later B with C puts all three into one group.
//
// Members are identified by (module, name). Looking a group up by name
// ignores the module; where a name is listed in several groups, the group
// listed last wins.
//
// Everything except the settings-store operations is a pure function over
// values and the clock that dates new group ids. The store operations are
// as thread-safe as the store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/settings_store.h"
#include "matching/command_map.h"
#include "matching/matcher.h"

namespace stickwise {

inline constexpr char kCommandMapSettingsKey[] = "stickwise.commandMap.v1";

// ---- The stored pairings
// -----------------------------------------------------

// The stored pairings. Never fails: a missing value, or one that is not the
// JSON of a command map, reads as no groups and no detached names.
CommandMap ReadPairings(SettingsStore& store);

// Replaces the stored value. Answers whether the store took it; callers
// ignore a failure (their in-memory pairings stay in force).
bool WritePairings(SettingsStore& store, const CommandMap& pairings);

// ---- Building and querying maps
// ------------------------------------------------

// "g" + `now_ms` in base 36 + `random` (below one million) in base 36. Such
// ids never collide with the built-in ones, which have a hyphen after "g".
std::string NewGroupId(int64_t now_ms, uint32_t random);
// The same with the clock's wall time and a random number.
std::string NewGroupId(const Clock& clock);

// The map with a and b in one group (groups only: `detached` is dropped).
// Unchanged when a and b are the same member or already share a group.
// Otherwise a's group and b's group (looked up by name) are replaced by one
// group at the end of the list: a's group's members, b's group's members,
// a, b, each (module, name) once. It keeps a's group's id, else b's, else
// gets a new id (NewGroupId on `clock`, unique within the map).
CommandMap LinkPair(const CommandMap& map, const GroupMember& a,
                    const GroupMember& b, const Clock& clock);

// The map without `member` (same module and name) in any group, groups left
// with fewer than 2 members dropped (groups only).
CommandMap UnlinkMember(const CommandMap& map, const GroupMember& member);

// The other members of `name`'s group (those with another name); empty when
// the name is in no group.
std::vector<GroupMember> PartnersOf(const CommandMap& map,
                                    std::string_view name);

// Every member name → the names of its group (itself included), as the
// matcher wants it.
LinkedNameMap BuildLinkedNameMap(const CommandMap& map);

struct CommandMapStats {
  int groups = 0;    // number of groups
  int commands = 0;  // members over all groups

  bool operator==(const CommandMapStats&) const = default;
};
CommandMapStats MapStats(const CommandMap& map);

// The built-in groups less the members whose names the user detached
// (groups left with fewer than 2 members dropped), then each user group's
// first member linked with each of its other members in turn (LinkPair).
// A user pair touching a built-in group extends that group under its id;
// other user groups get fresh ids each time (dated by `clock`). Groups only.
CommandMap EffectiveCommandMap(const CommandMap& user, const Clock& clock,
                               const CommandMap& shipped = ShippedCommandMap());

// ---- Operations of the command map tab
// ---------------------------------------
//
// Each takes the tab's current pairings (as read from the store), writes the
// new pairings to the store (a failed write is ignored) and answers them.

// LinkPair over the pairings, `detached` carried over.
CommandMap PairCommands(SettingsStore& store, const Clock& clock,
                        const CommandMap& pairings, const GroupMember& a,
                        const GroupMember& b);

// LinkPair for each accepted pair in order, `detached` carried over; one
// write at the end.
CommandMap AcceptSuggestions(
    SettingsStore& store, const Clock& clock, const CommandMap& pairings,
    const std::vector<std::pair<GroupMember, GroupMember>>& accepted);

// UnlinkMember over the pairings, with the member's name added to `detached`
// (once), which also takes the name out of every built-in group, for every
// module.
CommandMap RemoveFromMapping(SettingsStore& store, const CommandMap& pairings,
                             const GroupMember& member);

// No groups and no detached names: detached names return to the built-in
// groups.
CommandMap ClearPairings(SettingsStore& store);

}  // namespace stickwise
