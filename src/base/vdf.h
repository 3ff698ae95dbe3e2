// Valve's KeyValues text format (".vdf"), as Steam writes
// libraryfolders.vdf: quoted (or bare) keys, each followed by a quoted
// value or by a block in braces; "//" starts a comment.
//
//   "libraryfolders"
//   {
//     "0" { "path" "/home/me/.local/share/Steam" "apps" { "223750" "0" } }
//   }
//
// The reader never fails and never throws: it keeps what it understood and
// stops at the first thing it does not (an unclosed block simply ends at the
// end of the text). Nesting deeper than 64 blocks is not followed, so a
// hostile file cannot exhaust the stack.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stickwise {

struct VdfNode {
  // In the order of the file; a key may repeat.
  struct Item {
    std::string key;
    std::string value;              // for a text value
    std::unique_ptr<VdfNode> node;  // for a block; null for a text value
  };
  std::vector<Item> items;

  // The first block under `key` (ASCII letter case ignored), or null.
  const VdfNode* Block(std::string_view key) const;
  // The first text value under `key` (ASCII letter case ignored).
  std::optional<std::string> Text(std::string_view key) const;
};

VdfNode ReadVdf(std::string_view text);

// The Steam library folders a libraryfolders.vdf names, in its order: the
// "path" of each block under "libraryfolders", and the text values of the
// older form (numbered keys whose value is the folder itself).
std::vector<std::string> SteamLibraryFolders(std::string_view vdf_text);

}  // namespace stickwise
