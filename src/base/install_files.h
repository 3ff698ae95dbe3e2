// The simulator's installations and their files, as the page reaches them
// through four commands: `dcs_installs` (installations registered by the
// simulator's installer), `scan_install` (the .lua files of an installation
// in one listing), `read_text` (one file as text) and `write_file` (a text
// file written where the user chose, keeping the file it replaces).
//
// Folder listings are always taken in one fixed order, names compared as
// Windows lists them (ordinal comparison of the upper-cased names), so the
// same installation gives the same results on every platform.
//
// Nothing is cached between calls. Every function here may run on any thread
// at once; two writes to the same path at once are not guarded against.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/platform.h"
#include "base/result.h"
#include "base/shape.h"

namespace stickwise {

// One installation found: in the registry, a Steam library or a Wine
// prefix.
struct InstallRecord {
  std::string path;                        // as the registry stores it
  std::optional<std::string> saved_games;  // absent: unknown or missing
  std::string source;  // "registry DCS World", "steam <library>", ...
  bool operator==(const InstallRecord&) const = default;

  static constexpr const char* kShapeName = "InstallRecord";
  static auto Fields() {
    return std::tuple(Member("path", &InstallRecord::path),
                      Member("saved_games", &InstallRecord::saved_games),
                      Member("source", &InstallRecord::source));
  }
  Json ToJson() const { return stickwise::ToJson(*this); }
};

// What installation discovery reads: the registry, the environment, the
// installations found elsewhere and the registry of device names. Tests
// hand in a fake registry and a fake environment.
struct DiscoverySources {
  const Registry* registry = nullptr;  // nullptr: no registry (not owned)
  std::function<std::optional<std::string>(const char*)> getenv;
  // Installations found beside the registry's (Steam libraries and Wine
  // prefixes on Linux), kept and merged by the same rules; none when empty.
  std::function<std::vector<InstallRecord>()> more_installs;
  // Where joystick_ids reads the simulator's device names; `registry` when
  // nullptr (not owned).
  const Registry* device_registry = nullptr;
};

// One registry entry under which the simulator's installer records an
// installation, in the entry's "Path" value.
struct InstallKey {
  RegistryHive hive;
  const char* key;
  const char* label;  // names the entry in InstallRecord::source
  bool open_beta;     // the open beta, whose Saved Games folder is DCS.openbeta
};

// The simulator's four entries, in the order they are read: current user
// before local machine, release before open beta. DcsInstalls reads them
// from the system's registry, LinuxInstallCandidates (linux_installs.h)
// from each Wine prefix's.
inline constexpr std::array<InstallKey, 4> kInstallKeys = {{
    {RegistryHive::kCurrentUser, "SOFTWARE\\Eagle Dynamics\\DCS World",
     "DCS World", false},
    {RegistryHive::kCurrentUser, "SOFTWARE\\Eagle Dynamics\\DCS World OpenBeta",
     "DCS World OpenBeta", true},
    {RegistryHive::kLocalMachine, "SOFTWARE\\Eagle Dynamics\\DCS World",
     "DCS World", false},
    {RegistryHive::kLocalMachine,
     "SOFTWARE\\Eagle Dynamics\\DCS World OpenBeta", "DCS World OpenBeta",
     true},
}};

// This system's sources: its registry (none on Linux) and the process
// environment, with what AddSystemDiscovery adds.
DiscoverySources SystemDiscoverySources();

// Fills in this system's own sources of `sources` (one implementation
// file per operating system: discovery_linux.cpp looks in Steam libraries
// and Wine prefixes).
void AddSystemDiscovery(DiscoverySources& sources);

// One file listed by a folder walk.
struct ScanEntry {
  // Below the root, beginning with the root folder's own name, "/" between
  // all parts, letter case as on disk: "DCS World/Mods/aircraft/...".
  std::string path;
  // The absolute path in the platform's own form, for ReadText.
  std::string full;
  // {"path", "full"}
  Json ToJson() const;
  bool operator==(const ScanEntry&) const = default;
};

// The installations registered under the simulator's four registry entries
// (kInstallKeys: current user before local machine, release before open beta),
// then those of `sources.more_installs`, keeping only folders that hold "Mods",
// with neighbouring duplicates (ignoring ASCII case) merged. Saved Games of a
// registry entry is USERPROFILE\Saved Games\DCS (or DCS.openbeta for the
// open beta), when that folder exists. Never fails: without a registry or
// more installations the list is empty.
std::vector<InstallRecord> DcsInstalls(const DiscoverySources& sources);

struct WalkProgress {
  int64_t scanned;    // regular files seen so far
  int64_t kept;       // files `keep` accepted so far
  std::string where;  // the folder being read, in the form of ScanEntry.path
};

// Walks the folder tree under `root` depth first. It never enters a folder
// whose lower-cased name is one of the 24 bulky folders of an installation
// (IsSkippedFolder), never enters or lists a symbolic link, and gives names
// that are not valid UTF-8 with U+FFFD in place of their invalid parts.
// Folders that cannot be listed are left out silently.
// `keep` receives each regular file's path in the form of ScanEntry.path and
// decides whether the file is returned. `progress`, when set, is called
// after every 400 files seen and once at the end, then with `where` = the
// root's name.
// Failure: the root exactly as passed followed by " is not there", when
// nothing can be found at the root; by " is not a folder" when it is a file,
// a FIFO or a device; by ": " and the system's description when the root
// folder itself cannot be listed.
Result<std::vector<ScanEntry>> WalkFolder(
    const std::string& root,
    const std::function<bool(std::string_view path)>& keep,
    const std::function<void(const WalkProgress&)>& progress);

// `scan_install`: WalkFolder keeping the files whose lower-cased name ends
// in ".lua".
Result<std::vector<ScanEntry>> ScanInstall(const std::string& root);

// `read_text`: the whole file decoded as UTF-8, each invalid sequence
// replaced by U+FFFD; a byte-order mark and line ends are kept as they are.
// Failure: `path` followed by " is not a regular file" for anything but a
// file or a folder (a FIFO, a device), refused before a byte is read;
// otherwise `path` as passed, ": ", and the system's description.
Result<std::string> ReadText(const std::string& path);

// ReadText for a file that must not be larger than `max_bytes`: one that
// is fails with `path` followed by `too_large`, having read no more than
// one byte past the limit.
Result<std::string> ReadTextAtMost(const std::string& path, uint64_t max_bytes,
                                   std::string_view too_large);

// What a write did.
struct WrittenFile {
  std::string path;  // the file written
  // Where the file that stood at `path` went; nullopt when there was none.
  std::optional<std::string> backup;
  bool operator==(const WrittenFile&) const = default;
};

// `write_file`: creates the missing folders above `path`, then writes
// `contents` byte for byte as WriteKeepingBackup does.
// Failure: as WriteKeepingBackup; a folder that cannot be created gives
// `path`, ": " and the system's description.
Result<WrittenFile> WriteFile(const std::string& path,
                              const std::string& contents);

// ---- Helpers shared by the file commands ----------------------------------

// `bytes` decoded as UTF-8 with every invalid sequence replaced by U+FFFD,
// one replacement per maximal invalid subpart (as browsers decode text).
std::string ValidUtf8(std::string bytes);
// Whether `bytes` is valid UTF-8 as it is (ValidUtf8 would change nothing).
bool IsValidUtf8(std::string_view bytes);

// Full Unicode lower-casing of valid UTF-8 text, independent of locale.
std::string LowerCase(std::string_view text);

// Whether `text` ends in `suffix` with ASCII letters compared ignoring case.
// REQUIRES: `suffix` has no upper-case ASCII letter (".diff.lua").
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

// The order of Windows folder listings: UTF-16 code units compared after
// upper-casing each one; names equal that way fall back to byte order so
// the order is total. REQUIRES: valid UTF-8.
bool WindowsNameLess(std::string_view a, std::string_view b);

// True for the 24 bulky folders that never hold input files (liveries,
// textures, sounds, ...), compared with the lower-cased whole name.
bool IsSkippedFolder(std::string_view name);

// The name a walk gives its root: the last part of `root` (trailing
// separators and "." parts ignored), or "DCS" when there is none (a drive
// or file-system root).
std::string RootName(std::string_view root);

// One entry of a folder listing in Windows order.
struct ListedEntry {
  std::string name;  // valid UTF-8 (invalid parts replaced by U+FFFD)
  std::string raw;   // the stored bytes when they differ from `name`
  FileKind kind;     // of the entry itself: a link is kLink
  // The name to build paths with that reach the entry.
  const std::string& stored() const { return raw.empty() ? name : raw; }
};

// ListFolder sorted by WindowsNameLess. Failure: the system's description.
Result<std::vector<ListedEntry>> ListInWindowsOrder(const std::string& folder);

// The file-system steps of WriteKeepingBackup. Real() takes the platform's
// own; tests wrap them to make one step fail.
struct WriteSteps {
  std::function<Result<std::string>(const std::string& folder,
                                    std::string_view name,
                                    std::string_view bytes)>
      write_temp;  // WriteTempFile
  std::function<Result<bool>(const std::string& a, const std::string& b)>
      exchange;  // ExchangePaths
  std::function<Status(const std::string& from, const std::string& to)>
      rename;                                             // RenameReplacing
  std::function<Status(const std::string& path)> remove;  // RemoveFile
  std::function<Status(const std::string& folder)> sync_folder;  // SyncFolder
  static WriteSteps Real();
};

// Writes `contents` to `path` so that a failure never costs a good copy:
// the text goes to a temporary file in the same folder and is flushed to
// the disk; only then does the file at `path` become `path` + ".backup"
// (replacing an earlier backup) and the new file take its place, by
// renames, and the folder is flushed. The folder must exist.
// Failure: "<path> is a folder" or "<path>.backup is a folder"; "<path> is
// not a regular file" for a FIFO, a device or the like; otherwise `path`,
// ": " and the system's description (a full disk, a denied folder). After
// any failure the file at `path` and its backup are as they were and no
// temporary file is left.
Result<WrittenFile> WriteKeepingBackup(
    const std::string& path, std::string_view contents,
    const WriteSteps& steps = WriteSteps::Real());

// True when `file_name` names a file inside a folder and nothing else: not
// empty, not ".", and without "/", "\", ".." or a NUL character.
bool IsPlainFileName(std::string_view file_name);

}  // namespace stickwise
