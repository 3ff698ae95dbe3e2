/*
 * Builds the ids of built-in groups and converts command maps to and from JSON. Reading descends
 * from the map to its groups and their members, checking the shape at each level before taking a
 * value. The first error at any level is handed up with its message and ends the read, so a caller
 * gets a whole map or none.
 */
#include "matching/command_map.h"

#include <utility>

#include "base/text_format.h"

namespace stickwise {

namespace {

// Applies to the slug alone; with the "g-" prefix an id has at most 42 characters.
constexpr size_t kMaxSlugLength = 40;

bool IsSlugChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

Result<GroupMember> MemberFromJson(const Json& json) {
  if (!json.is_object()) return Error("A group member is not an object.");
  auto module = json.find("moduleId");
  auto name = json.find("name");
  // Presence is tested before type, since an iterator at the end must not be dereferenced.
  if (module == json.end() || !module->is_string() || name == json.end() ||
      !name->is_string()) {
    return Error("A group member lacks its moduleId or name.");
  }
  return GroupMember{module->get<std::string>(), name->get<std::string>()};
}

Result<CommandGroup> GroupFromJson(const Json& json) {
  if (!json.is_object()) return Error("A group is not an object.");
  auto id = json.find("id");
  auto members = json.find("members");
  if (id == json.end() || !id->is_string() || members == json.end() ||
      !members->is_array()) {
    return Error("A group lacks its id or members.");
  }
  CommandGroup group{id->get<std::string>(), {}};
  for (const Json& item : *members) {
    Result<GroupMember> member = MemberFromJson(item);
    if (!member) return Error(member.error());
    group.members.push_back(std::move(member).value());
  }
  return group;
}

}  // namespace

// Runs at either end of the name also leave a hyphen: "(A)" gives "g--a-".
std::string GroupIdFromName(std::string_view name) {
  std::string slug;
  bool in_run = false;
  for (char raw : name) {
    char c = AsciiLower(raw);
    if (IsSlugChar(c)) {
      slug.push_back(c);
      in_run = false;
    } else if (!in_run) {
      slug.push_back('-');
      in_run = true;
    }
  }
  if (slug.size() > kMaxSlugLength) slug.resize(kMaxSlugLength);
  return "g-" + slug;
}

Json CommandMapToJson(const CommandMap& map) {
  Json groups = Json::array();
  for (const CommandGroup& group : map.groups) {
    Json members = Json::array();
    for (const GroupMember& member : group.members) {
      members.push_back({{"moduleId", member.module}, {"name", member.name}});
    }
    groups.push_back({{"id", group.id}, {"members", std::move(members)}});
  }
  Json json = {{"groups", std::move(groups)}};
  // Left out when empty; CommandMapFromJson reads a missing or null "detached" as an empty list,
  // so the map survives the round trip.
  if (!map.detached.empty()) json["detached"] = map.detached;
  return json;
}

Result<CommandMap> CommandMapFromJson(const Json& json) {
  if (!json.is_object()) return Error("The command map is not an object.");
  auto groups = json.find("groups");
  if (groups == json.end() || !groups->is_array()) {
    return Error("The command map has no list of groups.");
  }
  CommandMap map;
  for (const Json& item : *groups) {
    Result<CommandGroup> group = GroupFromJson(item);
    if (!group) return Error(group.error());
    map.groups.push_back(std::move(group).value());
  }
  auto detached = json.find("detached");
  if (detached != json.end() && !detached->is_null()) {
    if (!detached->is_array()) {
      return Error("The command map's detached names are not a list.");
    }
    for (const Json& name : *detached) {
      if (!name.is_string()) {
        return Error("The command map's detached names are not all text.");
      }
      map.detached.push_back(name.get<std::string>());
    }
  }
  return map;
}

}  // namespace stickwise
