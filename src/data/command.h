// One bindable command of a seat's command list, and the index of profile
// keys by command name that stock profiles give. Shared by the command list
// loader, the key derivation and the layout transfer.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shape.h"

namespace stickwise {

// Where a command's profile key came from. A command never changes its key
// once it has one: later sources only fill commands that have none.
enum class KeySource { kNone, kStock, kDerived, kUser };

template <>
struct EnumShape<KeySource> {
  static constexpr const char* kName = nullptr;
  static constexpr auto Names() {
    return std::array{"none", "stock", "derived", "user"};
  }
};

// "none", "stock", "derived", "user".
std::string_view KeySourceName(KeySource source);

struct Command {
  // The display name as the simulator shows it. Unique per kind within a
  // list: an axis and a key command may share a name.
  std::string name;
  // The simulator's categories in file order; never empty ("Uncategorised"
  // when the file gives none).
  std::vector<std::string> categories;
  // The profile key ("d3001pnilu3002cd12vd1vpnilvu0", "a2001cdnil"), or none:
  // such a command cannot be bound.
  std::optional<std::string> key;
  KeySource key_source = KeySource::kNone;
  bool is_axis = false;

  bool operator==(const Command&) const = default;

  // The page's ListedCommand.
  static constexpr const char* kShapeName = "ListedCommand";
  static auto Fields() {
    return std::tuple(Member("name", &Command::name),
                      Member("categories", &Command::categories),
                      Member("key", &Command::key),
                      Member("keySource", &Command::key_source),
                      Member("isAxis", &Command::is_axis));
  }
  Json ToJson() const { return stickwise::ToJson(*this); }
};

// Profile keys by command name, as simulator-written profiles give them.
struct KeyIndex {
  std::map<std::string, std::string> keys;  // key commands
  std::map<std::string, std::string> axes;  // axis commands

  bool operator==(const KeyIndex&) const = default;
};

// One profile entry found by BuildKeyIndex: its key and its command name.
struct KeyedName {
  std::string key;
  std::string name;
};

// The keyed entries of one profile text, in text order: every
// ["KEY"] = { whose key begins with "d" and a digit, "dnil", or "a" and a
// digit, with the first ["name"] = "..." inside the entry's braces (matched
// as the profile reader matches them, so long binding or filter lists
// written before the name do not hide it; an entry whose braces never close
// is searched to the end of the text). Scanning goes on after each name
// found. Escaped double quotes in names are unescaped. Never fails.
std::vector<KeyedName> FindKeyedNames(std::string_view text);

// The key index of profile texts, in order: keys beginning with "a" go to
// `axes`, all others to `keys`; a name already present keeps its first key.
KeyIndex BuildKeyIndex(const std::vector<std::string_view>& texts);

// One map from name to key: `keys`, then `axes` (an axis key replaces a key
// command's key of the same name).
std::map<std::string, std::string> MergedKeys(const KeyIndex& index);

}  // namespace stickwise
