/*
 * Keeps the user's command pairings in a settings store and combines them with the built-in
 * groups. Maps are values: a function builds a new map and leaves its argument alone. LinkPair and
 * UnlinkMember work on groups only and drop the detached names, so an operation that stores a
 * result must copy `detached` back before the write. A caller reads the pairings once, passes them
 * through the operations and goes on with the returned map. EffectiveCommandMap is then computed
 * from that map and is not stored.
 */
#include "matching/pairings.h"

#include <algorithm>
#include <optional>
#include <random>
#include <unordered_map>

#include "base/json_parse.h"

namespace stickwise {
namespace {

// Exclusive upper bound of the random part. 999,999 is "lflr" in base 36, so that part has at most
// four digits.
constexpr uint32_t kRandomLimit = 1'000'000;

std::string Base36(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  // The body runs at least once so that 0 gives "0" and not an empty string. Digits come out
  // lowest first, hence the reversal: 71 yields "z" and then "1", which becomes "1z".
  do {
    out.push_back(kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

// The index of the group listed last that has a member named `name`.
std::optional<size_t> GroupOfName(const CommandMap& map,
                                  std::string_view name) {
  // The test compares first and decrements afterwards, so the unsigned index stops cleanly at 0
  // and an empty list is never entered. Searching from the back makes the last group win.
  for (size_t i = map.groups.size(); i-- > 0;) {
    for (const GroupMember& member : map.groups[i].members) {
      if (member.name == name) return i;
    }
  }
  return std::nullopt;
}

bool HasGroupId(const CommandMap& map, const std::string& id) {
  return std::any_of(map.groups.begin(), map.groups.end(),
                     [&](const CommandGroup& group) { return group.id == id; });
}

// Compares the whole member, so the same name under two modules is kept twice. The first
// occurrence fixes the position.
void AddOnce(std::vector<GroupMember>* members, const GroupMember& member) {
  if (std::find(members->begin(), members->end(), member) == members->end()) {
    members->push_back(member);
  }
}

CommandMap GroupsOnly(const CommandMap& map) {
  return CommandMap{map.groups, {}};
}

}  // namespace

CommandMap ReadPairings(SettingsStore& store) {
  std::optional<std::string> text = store.Get(kCommandMapSettingsKey);
  // A missing value, broken JSON and JSON of the wrong shape all end in the same empty map, so a
  // caller can't tell them apart. The next write replaces a damaged value.
  if (!text) return {};
  Result<Json> json = ParseJson(*text);
  if (!json) return {};
  Result<CommandMap> map = CommandMapFromJson(*json);
  if (!map) return {};
  return std::move(map).value();
}

bool WritePairings(SettingsStore& store, const CommandMap& pairings) {
  return store.Set(kCommandMapSettingsKey, CommandMapToJson(pairings).dump());
}

std::string NewGroupId(int64_t now_ms, uint32_t random) {
  // A negative time is raised to 0, because the cast would turn it into a huge number. The two
  // parts have no separator: (1, 36) and (37, 0) both give "g110". An id is therefore unique only
  // after LinkPair has checked it against the map.
  return "g" + Base36(static_cast<uint64_t>(std::max<int64_t>(now_ms, 0))) +
         Base36(random % kRandomLimit);
}

std::string NewGroupId(const Clock& clock) {
  // One engine per thread, seeded on the thread's first call, so no lock is needed. The
  // distribution includes its upper end, hence the limit less one.
  static thread_local std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<uint32_t> below(0, kRandomLimit - 1);
  return NewGroupId(clock.EpochMs(), below(engine));
}

CommandMap LinkPair(const CommandMap& map, const GroupMember& a,
                    const GroupMember& b, const Clock& clock) {
  if (a == b) return GroupsOnly(map);
  std::optional<size_t> group_a = GroupOfName(map, a.name);
  std::optional<size_t> group_b = GroupOfName(map, b.name);
  // The lookup goes by name, so a member whose name is already in the group under another module
  // counts as present and is not added.
  if (group_a && group_b && *group_a == *group_b) return GroupsOnly(map);

  CommandGroup merged;
  if (group_a) {
    merged.id = map.groups[*group_a].id;
  } else if (group_b) {
    merged.id = map.groups[*group_b].id;
  } else {
    // Each round draws a new random part, so the loop can get past a clash even when the clock
    // stands still.
    do {
      merged.id = NewGroupId(clock);
    } while (HasGroupId(map, merged.id));
  }
  if (group_a) {
    for (const GroupMember& m : map.groups[*group_a].members) {
      AddOnce(&merged.members, m);
    }
  }
  if (group_b) {
    for (const GroupMember& m : map.groups[*group_b].members) {
      AddOnce(&merged.members, m);
    }
  }
  // Does nothing for a member copied from its group. It matters when a side has no group, or when
  // its name was found there under another module.
  AddOnce(&merged.members, a);
  AddOnce(&merged.members, b);

  CommandMap result;
  for (size_t i = 0; i < map.groups.size(); ++i) {
    // Comparing an index with an empty optional is false, so a side without a group removes
    // nothing.
    if (i == group_a || i == group_b) continue;
    result.groups.push_back(map.groups[i]);
  }
  // The merged group goes last, where GroupOfName looks first, so it wins for its names even if an
  // earlier group also lists one of them.
  result.groups.push_back(std::move(merged));
  return result;
}

CommandMap UnlinkMember(const CommandMap& map, const GroupMember& member) {
  CommandMap result;
  for (const CommandGroup& group : map.groups) {
    CommandGroup kept{group.id, {}};
    for (const GroupMember& m : group.members) {
      if (!(m == member)) kept.members.push_back(m);
    }
    // A single member links nothing, so the rest of a broken pair goes as well.
    if (kept.members.size() >= 2) result.groups.push_back(std::move(kept));
  }
  return result;
}

std::vector<GroupMember> PartnersOf(const CommandMap& map,
                                    std::string_view name) {
  std::vector<GroupMember> partners;
  std::optional<size_t> group = GroupOfName(map, name);
  if (!group) return partners;
  for (const GroupMember& member : map.groups[*group].members) {
    if (member.name != name) partners.push_back(member);
  }
  return partners;
}

LinkedNameMap BuildLinkedNameMap(const CommandMap& map) {
  LinkedNameMap linked;
  for (const CommandGroup& group : map.groups) {
    std::set<std::string> names;
    for (const GroupMember& member : group.members) names.insert(member.name);
    // A later group overwrites an earlier entry for the same name, in line with GroupOfName. The
    // earlier group's other names still list that name, so the links need not be mutual.
    for (const std::string& name : names) linked[name] = names;
  }
  return linked;
}

CommandMapStats MapStats(const CommandMap& map) {
  CommandMapStats stats;
  stats.groups = static_cast<int>(map.groups.size());
  for (const CommandGroup& group : map.groups) {
    stats.commands += static_cast<int>(group.members.size());
  }
  return stats;
}

CommandMap EffectiveCommandMap(const CommandMap& user, const Clock& clock,
                               const CommandMap& shipped) {
  CommandMap effective;
  // The built-in groups must be in place before the user's pairs, or LinkPair could not find them
  // and keep their ids. Detached names are filtered only here, so a user pair can bring such a
  // name back.
  for (const CommandGroup& group : shipped.groups) {
    CommandGroup kept{group.id, {}};
    for (const GroupMember& member : group.members) {
      if (std::find(user.detached.begin(), user.detached.end(), member.name) ==
          user.detached.end()) {
        kept.members.push_back(member);
      }
    }
    if (kept.members.size() >= 2) effective.groups.push_back(std::move(kept));
  }
  for (const CommandGroup& group : user.groups) {
    // Linking the first member with each later one joins the whole group. Starting at 1 makes
    // groups with no member or a single one do nothing.
    for (size_t i = 1; i < group.members.size(); ++i) {
      effective =
          LinkPair(effective, group.members[0], group.members[i], clock);
    }
  }
  return effective;
}

CommandMap PairCommands(SettingsStore& store, const Clock& clock,
                        const CommandMap& pairings, const GroupMember& a,
                        const GroupMember& b) {
  CommandMap next = LinkPair(pairings, a, b, clock);
  // LinkPair returned no detached names; writing without this line would erase them from the
  // store.
  next.detached = pairings.detached;
  WritePairings(store, next);
  return next;
}

CommandMap AcceptSuggestions(
    SettingsStore& store, const Clock& clock, const CommandMap& pairings,
    const std::vector<std::pair<GroupMember, GroupMember>>& accepted) {
  CommandMap next = GroupsOnly(pairings);
  // Each link works on the result of the one before, so A with B and then B with C gives one group
  // of three.
  for (const auto& [a, b] : accepted) next = LinkPair(next, a, b, clock);
  next.detached = pairings.detached;
  WritePairings(store, next);
  return next;
}

CommandMap RemoveFromMapping(SettingsStore& store, const CommandMap& pairings,
                             const GroupMember& member) {
  CommandMap next = UnlinkMember(pairings, member);
  next.detached = pairings.detached;
  // Detaching goes by name and happens even if the member is in no user group, which is how a
  // built-in member is removed. Unlinking above needs the module to agree too.
  if (std::find(next.detached.begin(), next.detached.end(), member.name) ==
      next.detached.end()) {
    next.detached.push_back(member.name);
  }
  WritePairings(store, next);
  return next;
}

CommandMap ClearPairings(SettingsStore& store) {
  CommandMap empty;
  WritePairings(store, empty);
  return empty;
}

}  // namespace stickwise
