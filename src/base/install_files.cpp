#include "base/install_files.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace stickwise {
namespace {

// ---- UTF-8 ------------------------------------------------------------------

// Length of the valid UTF-8 sequence starting at `i`, or 0 when the bytes
// there are not one. Follows the decoder of the WHATWG Encoding standard:
// `*consumed` is how many bytes belong to the maximal invalid subpart (the
// lead byte and the continuation bytes that were still acceptable), which is
// what one U+FFFD replaces.
size_t SequenceLength(std::string_view bytes, size_t i, size_t* consumed) {
  auto b = static_cast<unsigned char>(bytes[i]);
  if (b < 0x80) return 1;
  size_t needed;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    needed = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    needed = 2;
    if (b == 0xE0) lower = 0xA0;  // no overlong forms
    if (b == 0xED) upper = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    needed = 3;
    if (b == 0xF0) lower = 0x90;  // no overlong forms
    if (b == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
  } else {
    *consumed = 1;
    return 0;
  }
  size_t j = i + 1;
  for (size_t k = 0; k < needed; ++k, ++j) {
    if (j >= bytes.size()) {
      *consumed = j - i;
      return 0;
    }
    auto c = static_cast<unsigned char>(bytes[j]);
    if (c < lower || c > upper) {
      *consumed = j - i;
      return 0;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

// Offset of the first invalid sequence, or npos when the text is valid.
size_t FirstInvalid(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Most names and files are ASCII: skip it eight bytes at a time.
    while (i + 8 <= bytes.size()) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    size_t consumed = 0;
    size_t length = SequenceLength(bytes, i, &consumed);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Reads valid UTF-8 as UTF-16 code units, each upper-cased on its own the way
// Windows compares names (simple case mapping within the BMP; the halves of
// a surrogate pair stay as they are).
class UpperUnits {
 public:
  explicit UpperUnits(std::string_view text) : text_(text) {}

  bool done() const { return pending_low_ == 0 && at_ >= text_.size(); }

  // REQUIRES: !done().
  uint32_t Next() {
    if (pending_low_ != 0) {
      uint32_t unit = pending_low_;
      pending_low_ = 0;
      return unit;
    }
    auto b = static_cast<unsigned char>(text_[at_]);
    if (b < 0x80) {
      ++at_;
      return b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b;
    }
    uint32_t code;
    if (b < 0xE0) {
      code = ((b & 0x1Fu) << 6) | (Cont(1));
      at_ += 2;
    } else if (b < 0xF0) {
      code = ((b & 0x0Fu) << 12) | (Cont(1) << 6) | Cont(2);
      at_ += 3;
    } else {
      code = ((b & 0x07u) << 18) | (Cont(1) << 12) | (Cont(2) << 6) | Cont(3);
      at_ += 4;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      pending_low_ = 0xDC00 + (code & 0x3FF);
      return 0xD800 + (code >> 10);
    }
    auto upper = static_cast<uint32_t>(u_toupper(static_cast<UChar32>(code)));
    return upper <= 0xFFFF ? upper : code;
  }

 private:
  uint32_t Cont(size_t offset) const {
    size_t index = at_ + offset;
    return index < text_.size()
               ? static_cast<unsigned char>(text_[index]) & 0x3Fu
               : 0;
  }

  std::string_view text_;
  size_t at_ = 0;
  uint32_t pending_low_ = 0;
};

// The Saved Games folder of a registry entry's installation.
std::optional<std::string> SavedGamesFolder(const DiscoverySources& sources,
                                            bool open_beta) {
  if (!sources.getenv) return std::nullopt;
  std::optional<std::string> profile = sources.getenv("USERPROFILE");
  // An empty value would give a path relative to the working folder.
  if (!profile || profile->empty() ||
      FirstInvalid(*profile) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string folder = JoinPath(JoinPath(*profile, "Saved Games"),
                                open_beta ? "DCS.openbeta" : "DCS");
  if (KindOf(folder) == FileKind::kMissing) return std::nullopt;
  return folder;
}

bool EndsWithLua(std::string_view path) {
  // ASCII lower-casing is enough: no other character lower-cases to one of
  // ".lua".
  return EndsWithIgnoringAsciiCase(path, ".lua");
}

// The folder above `path`, or "" when the path has none.
std::string ParentFolder(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && IsPathSeparator(path[end - 1])) --end;
  size_t cut = end;
  while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
  if (cut == 0) return "";
  size_t keep = cut;
  while (keep > 1 && IsPathSeparator(path[keep - 1])) --keep;
  return std::string(path.substr(0, keep));
}

// The last part of `path`.
std::string BaseName(std::string_view path) {
  size_t cut = path.size();
  while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
  return std::string(path.substr(cut));
}

}  // namespace

// ---- Helpers ----------------------------------------------------------------

std::string ValidUtf8(std::string bytes) {
  size_t bad = FirstInvalid(bytes);
  if (bad == std::string::npos) return bytes;
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size() + 16);
  text.append(bytes, 0, bad);
  size_t i = bad;
  while (i < bytes.size()) {
    size_t consumed = 0;
    size_t length = SequenceLength(bytes, i, &consumed);
    if (length == 0) {
      text.append(kReplacement);
      i += consumed;
    } else {
      text.append(bytes, i, length);
      i += length;
    }
  }
  return text;
}

bool IsValidUtf8(std::string_view bytes) {
  return FirstInvalid(bytes) == std::string_view::npos;
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()),
                                 suffix);
}

std::string LowerCase(std::string_view text) {
  if (IsAscii(text)) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
  }
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lower;
  unicode.toUTF8String(lower);
  return lower;
}

bool WindowsNameLess(std::string_view a, std::string_view b) {
  UpperUnits left(a);
  UpperUnits right(b);
  while (!left.done() && !right.done()) {
    uint32_t x = left.Next();
    uint32_t y = right.Next();
    if (x != y) return x < y;
  }
  if (left.done() != right.done()) return left.done();
  return a < b;
}

bool IsSkippedFolder(std::string_view name) {
  static constexpr std::array<std::string_view, 24> kSkipped = {
      "liveries", "textures",     "sounds",    "shapes",        "movies",
      "missions", "encyclopedia", "fonts",     "tracks",        "logs",
      "temp",     "shaders",      "meinit",    "views",         "doc",
      "docs",     "coremods",     "bazar",     "missioneditor", "dxgui",
      "demomods", "terrains",     "campaigns", "tech"};
  std::string lower;
  if (IsAscii(name)) {
    // The longest name of the set has 13 letters.
    if (name.size() < 3 || name.size() > 13) return false;
    lower.assign(name);
    for (char& c : lower) c = AsciiLower(c);
  } else {
    // A few non-ASCII letters lower-case to ASCII ones (the Kelvin sign
    // gives "k").
    lower = LowerCase(name);
  }
  return std::find(kSkipped.begin(), kSkipped.end(), lower) != kSkipped.end();
}

std::string RootName(std::string_view root) {
  std::string_view rest = root;
  for (;;) {
    while (!rest.empty() && IsPathSeparator(rest.back())) rest.remove_suffix(1);
    if (rest.size() >= 2 && rest.back() == '.' &&
        IsPathSeparator(rest[rest.size() - 2])) {
      rest.remove_suffix(1);  // "folder/." names the folder
      continue;
    }
    break;
  }
  size_t cut = rest.size();
  while (cut > 0 && !IsPathSeparator(rest[cut - 1])) --cut;
  std::string_view name = rest.substr(cut);
  bool drive = kPathSeparator == '\\' && name.size() == 2 && name[1] == ':';
  if (name.empty() || name == "." || name == ".." || drive) return "DCS";
  return ValidUtf8(std::string(name));
}

Result<std::vector<ListedEntry>> ListInWindowsOrder(const std::string& folder) {
  Result<std::vector<FolderEntry>> listing = ListFolder(folder);
  if (!listing.ok()) return Error(listing.error());
  std::vector<ListedEntry> entries;
  entries.reserve(listing->size());
  for (FolderEntry& entry : *listing) {
    ListedEntry listed;
    listed.kind = entry.kind;
    if (FirstInvalid(entry.name) == std::string::npos) {
      listed.name = std::move(entry.name);
    } else {
      listed.name = ValidUtf8(entry.name);
      listed.raw = std::move(entry.name);
    }
    entries.push_back(std::move(listed));
  }
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) {
              if (a.name != b.name) return WindowsNameLess(a.name, b.name);
              return a.stored() < b.stored();
            });
  return entries;
}

WriteSteps WriteSteps::Real() {
  WriteSteps steps;
  steps.write_temp = WriteTempFile;
  steps.exchange = ExchangePaths;
  steps.rename = RenameReplacing;
  steps.remove = RemoveFile;
  steps.sync_folder = SyncFolder;
  return steps;
}

Result<WrittenFile> WriteKeepingBackup(const std::string& path,
                                       std::string_view contents,
                                       const WriteSteps& steps) {
  const std::string backup = path + ".backup";
  switch (KindOf(path)) {
    case FileKind::kFolder:
      return Error(path + " is a folder");
    case FileKind::kOther:
      return Error(path + " is not a regular file");
    default:
      break;
  }
  if (KindOf(backup) == FileKind::kFolder) {
    return Error(backup + " is a folder");
  }
  auto fail = [&path](const std::string& why) {
    return Error(path + ": " + why);
  };
  const std::string folder = ParentFolder(path);
  Result<std::string> temp = steps.write_temp(folder, BaseName(path), contents);
  if (!temp.ok()) return fail(temp.error());
  auto discard_temp = [&] { (void)steps.remove(*temp); };

  WrittenFile written{path, std::nullopt};
  if (!EntryExists(path)) {
    if (Status placed = steps.rename(*temp, path); !placed.ok()) {
      discard_temp();
      return fail(placed.error());
    }
  } else {
    Result<bool> swapped = steps.exchange(*temp, path);
    if (!swapped.ok()) {
      discard_temp();
      return fail(swapped.error());
    }
    if (*swapped) {
      // The new text stands at `path`, the earlier file under the
      // temporary name; it becomes the backup.
      if (Status kept = steps.rename(*temp, backup); !kept.ok()) {
        // Swapped back, the temporary file holds the new text again and
        // may go; should the swap fail, it holds the only copy of the
        // earlier file and stays.
        Result<bool> undone = steps.exchange(*temp, path);
        if (undone.ok() && *undone) discard_temp();
        return fail(kept.error());
      }
    } else {
      // A file system that cannot swap: the earlier backup is parked
      // under a name of its own until the new file is in place, so that
      // every failure can be undone.
      std::optional<std::string> parked;
      auto unpark = [&] {
        if (parked) (void)steps.rename(*parked, backup);
      };
      if (EntryExists(backup)) {
        parked = *temp + ".old";
        if (Status moved = steps.rename(backup, *parked); !moved.ok()) {
          discard_temp();
          return fail(moved.error());
        }
      }
      if (Status moved = steps.rename(path, backup); !moved.ok()) {
        unpark();
        discard_temp();
        return fail(moved.error());
      }
      if (Status placed = steps.rename(*temp, path); !placed.ok()) {
        if (steps.rename(backup, path).ok()) unpark();
        discard_temp();
        return fail(placed.error());
      }
      if (parked) (void)steps.remove(*parked);
    }
    written.backup = backup;
  }
  // The new file is in place and readable; a folder that cannot be flushed
  // only leaves the renames to the system's own schedule.
  (void)steps.sync_folder(folder);
  return written;
}

// ---- Records ----------------------------------------------------------------

Json ScanEntry::ToJson() const {
  Json out = Json::object();
  out["path"] = path;
  out["full"] = full;
  return out;
}

DiscoverySources SystemDiscoverySources() {
  static const std::unique_ptr<Registry> registry = MakePlatformRegistry();
  DiscoverySources sources;
  sources.registry = registry.get();
  sources.getenv = [](const char* name) { return SystemGetenv(name); };
  AddSystemDiscovery(sources);
  return sources;
}

// ---- Commands ---------------------------------------------------------------

std::vector<InstallRecord> DcsInstalls(const DiscoverySources& sources) {
  std::vector<InstallRecord> found;
  for (const InstallKey& entry : kInstallKeys) {
    if (sources.registry == nullptr) break;
    Result<std::unique_ptr<RegistryKey>> key =
        sources.registry->Open(entry.hive, entry.key);
    if (!key.ok() || *key == nullptr) continue;
    std::optional<std::string> path = (*key)->StringValue("Path");
    if (!path || path->empty()) continue;
    found.push_back(InstallRecord{*path,
                                  SavedGamesFolder(sources, entry.open_beta),
                                  std::string("registry ") + entry.label});
  }
  if (sources.more_installs) {
    for (InstallRecord& record : sources.more_installs()) {
      found.push_back(std::move(record));
    }
  }
  std::vector<InstallRecord> kept;
  for (InstallRecord& record : found) {
    if (KindOf(JoinPath(record.path, "Mods")) == FileKind::kMissing) continue;
    // Only neighbours are merged: the same folder under both hives with
    // another record between them is listed twice.
    if (!kept.empty() &&
        EqualsIgnoringAsciiCase(kept.back().path, record.path)) {
      continue;
    }
    kept.push_back(std::move(record));
  }
  return kept;
}

Result<std::vector<ScanEntry>> WalkFolder(
    const std::string& root,
    const std::function<bool(std::string_view path)>& keep,
    const std::function<void(const WalkProgress&)>& progress) {
  const FileKind root_kind = KindOf(root);
  if (root_kind == FileKind::kMissing) return Error(root + " is not there");
  // A file, a FIFO or a device where a folder was named would otherwise
  // read as an empty installation.
  if (root_kind != FileKind::kFolder) return Error(root + " is not a folder");
  const std::string root_name = RootName(root);

  // A folder waiting to be listed: the path that opens it (the stored bytes
  // of every name), its absolute path as text, and its ScanEntry form.
  struct Pending {
    std::string open;
    std::string full;
    std::string path;
  };
  std::vector<Pending> stack;
  stack.push_back(Pending{root, ValidUtf8(root), root_name});

  std::vector<ScanEntry> entries;
  WalkProgress counts{0, 0, ""};
  std::string path;  // reused for each file, so unkept files cost no allocation
  while (!stack.empty()) {
    Pending folder = std::move(stack.back());
    stack.pop_back();
    Result<std::vector<ListedEntry>> listing = ListInWindowsOrder(folder.open);
    if (!listing.ok()) {
      // The root itself must be readable, or nothing at all was listed;
      // unreadable folders inside it are left out.
      if (folder.open == root) return Error(root + ": " + listing.error());
      continue;
    }
    for (const ListedEntry& entry : *listing) {
      if (entry.kind == FileKind::kFolder) {
        if (IsSkippedFolder(entry.name)) continue;
        stack.push_back(Pending{JoinPath(folder.open, entry.stored()),
                                JoinPath(folder.full, entry.name),
                                folder.path + "/" + entry.name});
      } else if (entry.kind == FileKind::kFile) {
        ++counts.scanned;
        path.assign(folder.path).append("/").append(entry.name);
        if (keep(path)) {
          ++counts.kept;
          entries.push_back(ScanEntry{path, JoinPath(folder.full, entry.name)});
        }
        if (progress && counts.scanned % 400 == 0) {
          counts.where = folder.path;
          progress(counts);
        }
      }
      // Links (to folders or files) and special files are passed over.
    }
  }
  if (progress) {
    counts.where = root_name;
    progress(counts);
  }
  return entries;
}

Result<std::vector<ScanEntry>> ScanInstall(const std::string& root) {
  return WalkFolder(root, EndsWithLua, nullptr);
}

namespace {

Result<std::string> ReadTextLimited(const std::string& path, uint64_t max_bytes,
                                    std::string_view too_large) {
  Result<ReadableFile> file = ReadableFile::Open(path);
  if (!file.ok()) return Error(path + ": " + file.error());
  // A FIFO would hold the reader until some writer appeared, and a device
  // such as /dev/zero never ends. A folder is read so the system says what
  // it is.
  if (file->kind() != FileKind::kFile && file->kind() != FileKind::kFolder) {
    return Error(path + " is not a regular file");
  }
  uint64_t read_limit = max_bytes == std::numeric_limits<uint64_t>::max()
                            ? max_bytes
                            : max_bytes + 1;
  Result<std::string> bytes = file->ReadAll(read_limit);
  if (!bytes.ok()) return Error(path + ": " + bytes.error());
  if (bytes->size() > max_bytes) return Error(path + std::string(too_large));
  return ValidUtf8(std::move(bytes).value());
}

}  // namespace

Result<std::string> ReadText(const std::string& path) {
  return ReadTextLimited(path, std::numeric_limits<uint64_t>::max(), "");
}

Result<std::string> ReadTextAtMost(const std::string& path, uint64_t max_bytes,
                                   std::string_view too_large) {
  return ReadTextLimited(path, max_bytes, too_large);
}

Result<WrittenFile> WriteFile(const std::string& path,
                              const std::string& contents) {
  std::string parent = ParentFolder(path);
  if (!parent.empty()) {
    Status made = MakeFolders(parent);
    if (!made.ok()) return Error(path + ": " + made.error());
  }
  return WriteKeepingBackup(path, contents);
}

bool IsPlainFileName(std::string_view file_name) {
  return !file_name.empty() && file_name != "." &&
         file_name.find_first_of(std::string_view("/\\\0", 3)) ==
             std::string_view::npos &&
         file_name.find("..") == std::string_view::npos;
}

}  // namespace stickwise
