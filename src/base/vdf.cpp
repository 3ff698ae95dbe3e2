/*
 * Parses KeyValues text into a tree of VdfNode and picks Steam's library folders out of it. Reader
 * makes one pass: Block calls itself for each nested block, while Token and SkipSpace advance the
 * position all levels share. That position never moves back, so a level that stops at something it
 * cannot read leaves it there for its callers. The finished tree holds copies, so it does not
 * depend on the input text staying alive.
 */
#include "base/vdf.h"

#include <cctype>

namespace stickwise {
namespace {

// Bounds the recursion of Block and also the depth of the tree, whose nodes are destroyed
// recursively.
constexpr int kMaxDepth = 64;

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Reads items into `node` until a closing brace (consumed) or the end.
  void Block(VdfNode& node, int depth) {
    while (true) {
      SkipSpace();
      if (pos_ >= text_.size()) return;
      if (text_[pos_] == '}') {
        ++pos_;
        return;
      }
      std::optional<std::string> key = Token();
      // A closing brace was handled above, so what ends here is an opening brace where a key
      // belongs. It is not consumed, so each enclosing Block meets it too and the whole reading
      // ends, keeping the items read so far.
      if (!key) return;  // a stray brace or quote: stop reading
      SkipSpace();
      if (pos_ >= text_.size()) return;
      VdfNode::Item item;
      item.key = std::move(*key);
      if (text_[pos_] == '{') {
        ++pos_;
        // The root is depth 0, so 64 nested blocks are read. The 65th opening brace sets stopped_,
        // and each enclosing level then stores its own item and returns.
        if (depth >= kMaxDepth) {
          stopped_ = true;
          return;
        }
        item.node = std::make_unique<VdfNode>();
        Block(*item.node, depth + 1);
        node.items.push_back(std::move(item));
        if (stopped_) return;
        continue;
      }
      std::optional<std::string> value = Token();
      if (!value) return;
      item.value = std::move(*value);
      node.items.push_back(std::move(item));
    }
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() &&
                 text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  // A quoted string (with \\ \" \n \t escapes) or a bare word; nullopt at a
  // brace.
  std::optional<std::string> Token() {
    if (pos_ >= text_.size()) return std::nullopt;
    char c = text_[pos_];
    if (c == '{' || c == '}') return std::nullopt;
    std::string out;
    if (c == '"') {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        char d = text_[pos_++];
        if (d == '\\' && pos_ < text_.size()) {
          // The escaped character is taken here, so an escaped quote cannot end the loop. An
          // unknown escape keeps just its character.
          char e = text_[pos_++];
          out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          out += d;
        }
      }
      if (pos_ < text_.size()) ++pos_;  // the closing quote
      return out;
    }
    while (pos_ < text_.size()) {
      char d = text_[pos_];
      // A slash does not end a bare word, so // starts a comment only between tokens.
      if (d == ' ' || d == '\t' || d == '\r' || d == '\n' || d == '{' ||
          d == '}' || d == '"') {
        break;
      }
      out += d;
      ++pos_;
    }
    return out;
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool stopped_ = false;
};

}  // namespace

const VdfNode* VdfNode::Block(std::string_view key) const {
  for (const Item& item : items) {
    if (item.node && SameAscii(item.key, key)) return item.node.get();
  }
  return nullptr;
}

std::optional<std::string> VdfNode::Text(std::string_view key) const {
  for (const Item& item : items) {
    if (!item.node && SameAscii(item.key, key)) return item.value;
  }
  return std::nullopt;
}

VdfNode ReadVdf(std::string_view text) {
  VdfNode root;
  Reader(text).Block(root, 0);
  return root;
}

std::vector<std::string> SteamLibraryFolders(std::string_view vdf_text) {
  VdfNode root = ReadVdf(vdf_text);
  std::vector<std::string> folders;
  const VdfNode* libraries = root.Block("libraryfolders");
  if (libraries == nullptr) return folders;
  for (const VdfNode::Item& item : libraries->items) {
    // The key of a block is not looked at. For a text value, a leading digit in the key tells a
    // folder from entries such as "TimeNextStatsReport".
    if (item.node) {
      std::optional<std::string> path = item.node->Text("path");
      if (path && !path->empty()) folders.push_back(*path);
    } else if (!item.key.empty() &&
               std::isdigit(static_cast<unsigned char>(item.key[0])) &&
               !item.value.empty()) {
      folders.push_back(item.value);  // the older form: "1" "/mnt/games"
    }
  }
  return folders;
}

}  // namespace stickwise
