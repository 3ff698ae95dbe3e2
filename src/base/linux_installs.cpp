/*
 * Finds the simulator's installations by walking Steam libraries and Wine prefixes in a fixed
 * order. Candidate folders are gathered first, then filtered by what is on disk and reduced to one
 * spelling for each real folder. Each surviving library or prefix is then turned into installation
 * records, or searched for device keys by a registry that loads on first use. Order matters
 * throughout: the first spelling of a folder is the one kept, and the first prefix with device
 * keys answers. Unreadable folders and files are skipped, so one broken source does not hide the
 * others.
 */
#include "base/linux_installs.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "base/vdf.h"
#include "base/wine_registry.h"

namespace stickwise {
namespace {

constexpr const char* kDirectInputKey =
    "System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\"
    "DirectInput";

// Where a folder really is, so that two spellings of one folder (a link to
// it, a trailing separator) count once.
std::string Identity(const std::string& path) {
  // The error code overload keeps a failing lookup from throwing; the path's own spelling then
  // serves as its identity. Parts that do not exist are accepted by weakly_canonical.
  std::error_code error;
  std::filesystem::path canonical =
      std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical.string();
}

// Adds `path` to `out` unless a folder of the same identity is there.
void AddOnce(std::vector<std::string>& out, std::set<std::string>& seen,
             const std::string& path) {
  if (path.empty()) return;
  // The set holds resolved identities while the list keeps the path as it was first spelled, so
  // callers see the spelling found first and not the link's target.
  if (seen.insert(Identity(path)).second) out.push_back(path);
}

// Only a lone "~" or a leading "~/" is expanded: with home /home/me, "~/Games/dcs" becomes
// /home/me/Games/dcs, while "~other/x" stays as it is.
std::string ExpandHome(std::string path, const std::string& home) {
  if (path == "~") return home;
  if (path.rfind("~/", 0) == 0) return JoinPath(home, path.substr(2));
  return path;
}

// Carriage returns count as blanks, so files with Windows line ends read the same. Text of blanks
// alone gives an empty string.
std::string Trim(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(start, end - start + 1));
}

// The `prefix:` under the top-level `game:` of a Lutris game file.
std::optional<std::string> LutrisPrefix(std::string_view yaml) {
  // A line scanner rather than a YAML parser: it only tracks whether the last unindented line was
  // "game:". Blank lines and comments are passed over before that test, so they do not end the
  // section.
  bool in_game = false;
  size_t pos = 0;
  while (pos < yaml.size()) {
    size_t end = yaml.find('\n', pos);
    if (end == std::string_view::npos) end = yaml.size();
    std::string_view line = yaml.substr(pos, end - pos);
    // When the last line has no newline, this steps one past the end, which ends the loop.
    pos = end + 1;
    if (line.empty() || Trim(line).empty() || Trim(line)[0] == '#') continue;
    bool indented = line[0] == ' ' || line[0] == '\t';
    if (!indented) {
      // Every other top-level key switches the flag off, so a prefix under "wine:" is not taken.
      in_game = Trim(line) == "game:";
      continue;
    }
    if (!in_game) continue;
    std::string item = Trim(line);
    if (item.rfind("prefix:", 0) != 0) continue;
    std::string value = Trim(std::string_view(item).substr(7));
    // Quotes are removed only as a matching pair, and the size check keeps a single quote
    // character from counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

// An empty HOME counts as unset; joined with ".wine" it would otherwise give a path relative to
// the working folder.
std::optional<std::string> Home(const Getenv& getenv) {
  std::optional<std::string> home = getenv("HOME");
  if (!home || home->empty()) return std::nullopt;
  return home;
}

// The order decides which spelling survives: where .steam/steam links to .local/share/Steam, the
// library is reported under .steam/steam.
std::vector<std::string> SteamHomes(const std::string& home) {
  return {
      JoinPath(home, ".steam/steam"), JoinPath(home, ".local/share/Steam"),
      JoinPath(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam")};
}

std::string ProtonPrefix(const std::string& library) {
  return JoinPath(
      JoinPath(JoinPath(library, "steamapps/compatdata"), kSteamAppId), "pfx");
}

// KindOf follows links, so a drive_c that links to a folder counts too.
bool IsPrefix(const std::string& folder) {
  return KindOf(JoinPath(folder, "drive_c")) == FileKind::kFolder;
}

// Open is const but loads on first use, hence the mutable members. call_once makes simultaneous
// first callers wait for a single Load, and registry_ is not replaced after that, so changes on
// disk that would alter the choice of prefix go unnoticed.
class PrefixDeviceRegistry final : public Registry {
 public:
  explicit PrefixDeviceRegistry(Getenv getenv) : getenv_(std::move(getenv)) {}

  Result<std::unique_ptr<RegistryKey>> Open(
      RegistryHive hive, std::string_view path) const override {
    std::call_once(loaded_, [this] { Load(); });
    return registry_->Open(hive, path);
  }

 private:
  void Load() const {
    std::vector<std::string> prefixes;
    if (std::optional<std::string> home = Home(getenv_)) {
      for (const std::string& library : SteamLibraries(*home)) {
        if (IsPrefix(ProtonPrefix(library))) {
          prefixes.push_back(ProtonPrefix(library));
        }
      }
    }
    for (const std::string& prefix : WinePrefixes(getenv_)) {
      prefixes.push_back(prefix);
    }
    for (const std::string& prefix : prefixes) {
      std::unique_ptr<WineRegistry> registry = WineRegistry::OfPrefix(prefix);
      // Opening the key is the whole test, so a prefix without it is passed over even if its
      // registry is otherwise full.
      if (registry->Open(RegistryHive::kCurrentUser, kDirectInputKey).ok()) {
        registry_ = std::move(registry);
        return;
      }
    }
    // Open dereferences registry_ without a check, so Load must leave an object there even when no
    // prefix qualified.
    registry_ = std::make_unique<WineRegistry>("", "");
  }

  Getenv getenv_;
  mutable std::once_flag loaded_;
  mutable std::unique_ptr<Registry> registry_;
};

}  // namespace

std::vector<std::string> SteamLibraries(const std::string& home) {
  std::vector<std::string> libraries;
  std::set<std::string> seen;
  for (const std::string& steam : SteamHomes(home)) {
    if (KindOf(JoinPath(steam, "steamapps")) != FileKind::kFolder) continue;
    // Added before its library list is read, so a missing or damaged list still leaves this home's
    // own library.
    AddOnce(libraries, seen, steam);
    Result<std::string> vdf =
        ReadWholeFile(JoinPath(steam, "steamapps/libraryfolders.vdf"));
    if (!vdf.ok()) continue;
    for (const std::string& folder : SteamLibraryFolders(*vdf)) {
      AddOnce(libraries, seen, folder);
    }
  }
  return libraries;
}

std::vector<std::string> WinePrefixes(const Getenv& getenv) {
  std::vector<std::string> candidates;
  std::optional<std::string> home = Home(getenv);
  // WINEPREFIX comes first and works without a home folder; only the expansion of "~" needs one.
  if (std::optional<std::string> prefix = getenv("WINEPREFIX")) {
    candidates.push_back(home ? ExpandHome(*prefix, *home) : *prefix);
  }
  if (home) {
    candidates.push_back(JoinPath(*home, ".wine"));
    std::string lutris = JoinPath(*home, ".config/lutris/games");
    if (Result<std::vector<ListedEntry>> games = ListInWindowsOrder(lutris);
        games.ok()) {
      for (const ListedEntry& game : *games) {
        if (game.kind != FileKind::kFile ||
            !EndsWithIgnoringAsciiCase(game.name, ".yml")) {
          continue;
        }
        Result<std::string> yaml =
            ReadWholeFile(JoinPath(lutris, game.stored()));
        if (!yaml.ok()) continue;
        if (std::optional<std::string> prefix = LutrisPrefix(*yaml)) {
          candidates.push_back(ExpandHome(*prefix, *home));
        }
      }
    }
    for (const char* bottles :
         {".local/share/bottles/bottles",
          ".var/app/com.usebottles.bottles/data/bottles/bottles"}) {
      std::string folder = JoinPath(*home, bottles);
      Result<std::vector<ListedEntry>> listing = ListInWindowsOrder(folder);
      if (!listing.ok()) continue;
      for (const ListedEntry& bottle : *listing) {
        if (bottle.kind == FileKind::kFolder) {
          candidates.push_back(JoinPath(folder, bottle.stored()));
        }
      }
    }
  }
  std::vector<std::string> prefixes;
  std::set<std::string> seen;
  for (const std::string& candidate : candidates) {
    // Candidates are only guesses until here: a path that does not exist, or a stray folder beside
    // the bottles, lacks drive_c and drops out.
    if (IsPrefix(candidate)) AddOnce(prefixes, seen, candidate);
  }
  return prefixes;
}

std::optional<std::string> PrefixSavedGames(const std::string& prefix,
                                            bool open_beta) {
  std::string users = JoinPath(prefix, "drive_c/users");
  Result<std::vector<ListedEntry>> listing = ListInWindowsOrder(users);
  if (!listing.ok()) return std::nullopt;
  // Users without the folder, such as Public, are passed over until one has it.
  for (const ListedEntry& user : *listing) {
    if (user.kind != FileKind::kFolder) continue;
    std::string folder =
        JoinPath(JoinPath(JoinPath(users, user.stored()), "Saved Games"),
                 open_beta ? "DCS.openbeta" : "DCS");
    if (KindOf(folder) == FileKind::kFolder) return folder;
  }
  return std::nullopt;
}

std::vector<InstallRecord> LinuxInstallCandidates(const Getenv& getenv) {
  std::vector<InstallRecord> records;
  if (std::optional<std::string> home = Home(getenv)) {
    for (const std::string& library : SteamLibraries(*home)) {
      std::string install = JoinPath(library, "steamapps/common/DCSWorld");
      if (KindOf(install) != FileKind::kFolder) continue;
      std::string prefix = ProtonPrefix(library);
      // A Steam library does not say here which branch is installed, so the release folder is
      // tried first and the open beta's second. With neither, the record is still added, without a
      // Saved Games folder.
      std::optional<std::string> saved = PrefixSavedGames(prefix, false);
      if (!saved) saved = PrefixSavedGames(prefix, true);
      records.push_back(InstallRecord{install, saved, "steam " + library});
    }
  }
  // Here the registry entry itself says whether it is the open beta, so only that one Saved Games
  // folder is looked for. Two entries naming the same folder give two records.
  for (const std::string& prefix : WinePrefixes(getenv)) {
    std::unique_ptr<WineRegistry> registry = WineRegistry::OfPrefix(prefix);
    for (const InstallKey& entry : kInstallKeys) {
      Result<std::unique_ptr<RegistryKey>> key =
          registry->Open(entry.hive, entry.key);
      if (!key.ok()) continue;
      std::optional<std::string> path = (*key)->StringValue("Path");
      if (!path || path->empty()) continue;
      std::optional<std::string> folder = PrefixPath(prefix, *path);
      if (!folder) continue;
      records.push_back(InstallRecord{*folder,
                                      PrefixSavedGames(prefix, entry.open_beta),
                                      "registry " + prefix});
    }
  }
  return records;
}

// Nothing is read from the environment or the disk until the first Open.
std::unique_ptr<Registry> MakePrefixDeviceRegistry(Getenv getenv) {
  return std::make_unique<PrefixDeviceRegistry>(std::move(getenv));
}

}  // namespace stickwise
