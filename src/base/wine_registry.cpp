/*
 * Turns the text of Wine's registry files into two maps and answers registry queries from them.
 * Read goes line by line: a bracketed line selects the current key, and the value lines below it
 * are added to that key. The maps are flat and indexed by the full lower-cased path; the spelling
 * as written survives in the sub-key and value names. WineKey only refers into one of the maps, so
 * the WineRegistry must outlive the keys it opens. PrefixPath is independent of all this and works
 * on the prefix's folders.
 */
#include "base/wine_registry.h"

#include <cctype>

#include "base/install_files.h"
#include "base/text_format.h"

namespace stickwise {
namespace {

constexpr std::string_view kNotFound =
    "The system cannot find the file specified.";
constexpr std::string_view kNoMoreItems = "No more data is available.";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads Wine's escaped text from `text` at `pos` up to `end_char` (not
// consumed) or the end of the line. UTF-16 code units from \x escapes are
// paired into characters; a lone surrogate becomes U+FFFD.
std::string Unescape(std::string_view text, size_t& pos, char end_char) {
  std::string out;
  char32_t high = 0;  // a pending high surrogate
  // A high surrogate is held back until the next unit shows whether it has a partner. Whatever
  // else comes must flush it first, so that its U+FFFD lands in the right place.
  auto flush_high = [&] {
    if (high != 0) AppendUtf8(out, 0xFFFD);
    high = 0;
  };
  auto unit = [&](char32_t u) {
    if (u >= 0xD800 && u <= 0xDBFF) {
      flush_high();
      high = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      if (high != 0) {
        // The pair \xd83d\xdee9 gives 0x10000 + (0x3D << 10) + 0x2E9, which is U+1F6E9.
        AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
        high = 0;
      } else {
        AppendUtf8(out, 0xFFFD);
      }
    } else {
      flush_high();
      AppendUtf8(out, u);
    }
  };
  while (pos < text.size() && text[pos] != end_char && text[pos] != '\n') {
    char c = text[pos++];
    if (c != '\\' || pos >= text.size()) {
      flush_high();
      out += c;
      continue;
    }
    char e = text[pos++];
    switch (e) {
      case 'n':
        unit('\n');
        break;
      case 'r':
        unit('\r');
        break;
      case 't':
        unit('\t');
        break;
      case '0':
        unit(0);
        break;
      case 'x': {
        char32_t value = 0;
        int digits = 0;
        // At most four digits make one UTF-16 unit; a fifth is ordinary text. With no digit at all
        // the x stands for itself.
        while (digits < 4 && pos < text.size() && HexValue(text[pos]) >= 0) {
          value = value * 16 + static_cast<char32_t>(HexValue(text[pos++]));
          ++digits;
        }
        if (digits == 0) {
          flush_high();
          out += 'x';
        } else {
          unit(value);
        }
        break;
      }
      default:
        flush_high();
        out += e;  // \\ and \" and anything else stand for themselves
    }
  }
  flush_high();
  return out;
}

class WineKey final : public RegistryKey {
 public:
  // The path must already be in the hive, since at() throws otherwise; both places that create a
  // WineKey look it up first. key_ is initialised from path_, so path_ must stay declared before
  // it.
  WineKey(const std::map<std::string, WineRegistry::Key>& hive,
          std::string path)
      : hive_(hive), path_(std::move(path)), key_(hive.at(path_)) {}

  std::optional<std::string> StringValue(std::string_view name) const override {
    for (const auto& [value_name, value] : key_.values) {
      // The first match wins when a name is repeated. A value written with @ is stored under the
      // empty name.
      if (AsciiLowered(value_name) == AsciiLowered(name)) return value;
    }
    return std::nullopt;
  }
  Result<int64_t> SubKeyCount() const override {
    return static_cast<int64_t>(key_.sub_keys.size());
  }
  Result<std::string> SubKeyName(int64_t index) const override {
    if (index < 0 || index >= static_cast<int64_t>(key_.sub_keys.size())) {
      return Error(std::string(kNoMoreItems));
    }
    return key_.sub_keys[static_cast<size_t>(index)];
  }
  Result<std::unique_ptr<RegistryKey>> OpenSubKey(
      std::string_view name) const override {
    // The root's path is empty, and a separator in front of the name would match no entry. As the
    // map is flat, a name with backslashes reaches several levels down.
    std::string path =
        path_.empty() ? AsciiLowered(name) : path_ + "\\" + AsciiLowered(name);
    if (hive_.find(path) == hive_.end()) {
      return Error(std::string(kNotFound));
    }
    return std::unique_ptr<RegistryKey>(std::make_unique<WineKey>(hive_, path));
  }

 private:
  const std::map<std::string, WineRegistry::Key>& hive_;
  std::string path_;
  const WineRegistry::Key& key_;
};

}  // namespace

WineRegistry::Hive WineRegistry::Read(std::string_view text) {
  Hive hive;
  hive[""];  // the root, so every key has a parent
  Key* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t line_end = text.find('\n', pos);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::string_view line = text.substr(pos, line_end - pos);
    size_t start = pos;
    pos = line_end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      size_t at = start + 1;
      std::string path = Unescape(text, at, ']');
      // Register the key and every key above it, each under its parent.
      std::string lower;
      std::string parent;
      size_t part_start = 0;
      // For a header with an empty path this stays null, so the value lines after it are skipped
      // and do not land in the key before.
      current = nullptr;
      while (part_start <= path.size()) {
        size_t sep = path.find('\\', part_start);
        if (sep == std::string::npos) sep = path.size();
        std::string part = path.substr(part_start, sep - part_start);
        part_start = sep + 1;
        if (part.empty()) continue;
        lower = parent.empty() ? AsciiLowered(part)
                               : parent + "\\" + AsciiLowered(part);
        // A key seen before is not listed again, so sub_keys holds no duplicates and keeps the
        // first spelling.
        if (hive.find(lower) == hive.end()) {
          hive[lower];
          hive[parent].sub_keys.push_back(part);
        }
        parent = lower;
        // The pointer stays valid while more keys are added, because std::map does not move its
        // elements.
        current = &hive[lower];
      }
      continue;
    }
    if (current == nullptr) continue;
    // "name"=value or @=value
    std::string name;
    size_t at = start;
    if (line[0] == '"') {
      ++at;
      name = Unescape(text, at, '"');
      if (at >= text.size() || text[at] != '"') continue;
      ++at;
    } else if (line[0] == '@') {
      ++at;
    } else {
      continue;
    }
    if (at >= text.size() || text[at] != '=') continue;
    ++at;
    std::string_view rest = text.substr(at, line_end - at);
    if (rest.rfind("str(2):", 0) == 0 || rest.rfind("str(7):", 0) == 0) {
      // Steps over the type prefix. Other types, such as dword:00000001, leave `at` on a letter
      // and fail the quote check below.
      at += 7;
    } else if (rest.rfind("str:", 0) == 0) {
      at += 4;
    }
    if (at >= text.size() || text[at] != '"') continue;  // not a string
    ++at;
    std::string value = Unescape(text, at, '"');
    current->values.emplace_back(std::move(name), std::move(value));
  }
  return hive;
}

WineRegistry::WineRegistry(std::string_view machine_text,
                           std::string_view user_text)
    : machine_(Read(machine_text)), user_(Read(user_text)) {}

std::unique_ptr<WineRegistry> WineRegistry::OfPrefix(
    const std::string& prefix) {
  Result<std::string> machine = ReadWholeFile(JoinPath(prefix, "system.reg"));
  Result<std::string> user = ReadWholeFile(JoinPath(prefix, "user.reg"));
  return std::make_unique<WineRegistry>(machine.ok() ? *machine : "",
                                        user.ok() ? *user : "");
}

Result<std::unique_ptr<RegistryKey>> WineRegistry::Open(
    RegistryHive hive, std::string_view path) const {
  const Hive& keys = hive == RegistryHive::kLocalMachine ? machine_ : user_;
  // Entries carry no trailing separator, so it has to go before the lookup. An empty path finds
  // the root, which Read creates even for empty text.
  std::string lower = AsciiLowered(path);
  while (!lower.empty() && lower.back() == '\\') lower.pop_back();
  if (keys.find(lower) == keys.end()) return Error(std::string(kNotFound));
  return std::unique_ptr<RegistryKey>(std::make_unique<WineKey>(keys, lower));
}

std::optional<std::string> PrefixPath(const std::string& prefix,
                                      std::string_view windows_path) {
  if (windows_path.size() < 2 || windows_path[1] != ':' ||
      !std::isalpha(static_cast<unsigned char>(windows_path[0]))) {
    return std::nullopt;
  }
  char drive = static_cast<char>(
      std::tolower(static_cast<unsigned char>(windows_path[0])));
  std::string base =
      JoinPath(JoinPath(prefix, "dosdevices"), std::string(1, drive) + ":");
  if (KindOf(base) != FileKind::kFolder) {
    if (drive != 'c') return std::nullopt;
    base = JoinPath(prefix, "drive_c");
    if (KindOf(base) != FileKind::kFolder) return std::nullopt;
  }
  std::string path = base;
  // Starts after the drive letter and colon. For "C:" alone the single part is empty, and the
  // drive's folder is the answer.
  size_t start = 2;
  while (start <= windows_path.size()) {
    size_t sep = windows_path.find_first_of("\\/", start);
    if (sep == std::string_view::npos) sep = windows_path.size();
    std::string part(windows_path.substr(start, sep - start));
    start = sep + 1;
    if (part.empty() || part == ".") continue;
    std::string exact = JoinPath(path, part);
    // The exact spelling goes first, because a case-sensitive folder may hold both Saves and
    // saves. ".." is joined as written, without a search by name.
    if (part == ".." || KindOf(exact) != FileKind::kMissing) {
      path = exact;
      continue;
    }
    // Windows paths ignore letter case; the prefix's folders keep theirs.
    std::string found = exact;
    Result<std::vector<FolderEntry>> listing = ListFolder(path);
    if (listing.ok()) {
      for (const FolderEntry& entry : *listing) {
        if (AsciiLowered(entry.name) == AsciiLowered(part)) {
          found = JoinPath(path, entry.name);
          break;
        }
      }
    }
    // If nothing matched, the part stays as given, so the result may name something that does not
    // exist.
    path = found;
  }
  return path;
}

}  // namespace stickwise
