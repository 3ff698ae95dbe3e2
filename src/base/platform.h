// What the file and installation commands need from the operating system:
// a read-only registry, path spelling, and a handful of file-system calls.
// Each operating system has one implementation file (platform_linux.cpp,
// platform_windows.cpp);
// tests use real temporary folders and a fake Registry.
//
// Failure messages are the system's own description of the failure (for
// example "No such file or directory"), with nothing added.
//
// Thread safety: every function may be called from any thread at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace stickwise {

// ---- Registry ---------------------------------------------------------------

enum class RegistryHive { kCurrentUser, kLocalMachine };

// One registry key opened for reading; closed when destroyed. Names and
// values are UTF-8.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  // The string value `name`; nullopt when it is missing, unreadable or not a
  // string.
  virtual std::optional<std::string> StringValue(
      std::string_view name) const = 0;

  // How many sub-keys the key has. Failure: the system's description.
  virtual Result<int64_t> SubKeyCount() const = 0;

  // The name of the sub-key at `index` in enumeration order.
  // Failure: the system's description (also past the last sub-key).
  virtual Result<std::string> SubKeyName(int64_t index) const = 0;

  // Opens the sub-key `name` for reading. Failure: the system's description.
  virtual Result<std::unique_ptr<RegistryKey>> OpenSubKey(
      std::string_view name) const = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;

  // Opens `path` ("SOFTWARE\Eagle Dynamics\DCS World") under `hive` for
  // reading. Failure: the system's description.
  virtual Result<std::unique_ptr<RegistryKey>> Open(
      RegistryHive hive, std::string_view path) const = 0;
};

// The operating system's registry; nullptr where there is none (Linux).
std::unique_ptr<Registry> MakePlatformRegistry();

// ---- Environment ------------------------------------------------------------

// Reads one environment variable; nullopt when it is not set.
std::optional<std::string> SystemGetenv(const char* name);

// Sets one environment variable of this process, or removes it (nullopt),
// for the system's calls and the C library's getenv alike.
void SetEnvironmentValue(const char* name,
                         const std::optional<std::string>& value);

// The system's description of an error code as the system's own calls
// report it (errno on Linux, GetLastError's code on Windows).
std::string DescribeSystemError(int code);

// ---- Paths ------------------------------------------------------------------

// The separator of the paths the program builds.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True in the Windows build: for the few checks that only make sense on one
// system (tests that need Linux devices or permissions skip on Windows).
inline constexpr bool kOnWindows = kPathSeparator == '\\';

// True for every character that separates path parts here ("/" everywhere,
// and "\" on Windows).
constexpr bool IsPathSeparator(char c) {
  return c == '/' || c == kPathSeparator;
}

// `folder`, the platform separator, then `name`; no separator is doubled
// when `folder` already ends with one, and an empty `folder` gives `name`.
std::string JoinPath(std::string_view folder, std::string_view name);

// The folder MakeFolders must make before `path`: `path` without its last
// part and the separators before it. Empty when there is none to make: a
// bare name, a root, or on Windows a drive such as "C:".
std::string ParentToMake(std::string_view path);

// A std::filesystem path from the UTF-8 text the program keeps paths in,
// and back. A path made from a plain std::string is read in the system's
// code page on Windows, which garbles every name outside ASCII (a user
// folder such as C:\Users\José); these never do. Nothing changes on Linux.
inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// ---- File system ------------------------------------------------------------

enum class FileKind { kMissing, kFolder, kFile, kLink, kOther };

// One entry of a folder listing. `name` holds the bytes the file system
// gave, which need not be valid UTF-8. `kind` describes the entry itself:
// a symbolic link is kLink whatever it points to.
struct FolderEntry {
  std::string name;
  FileKind kind;
};

// Lists `path` in one pass, in the order the file system gives; "." and ".."
// are left out. An entry whose kind cannot be learnt is left out.
// Failure: the system's description (missing folder, not a folder, denied).
Result<std::vector<FolderEntry>> ListFolder(const std::string& path);

// ListFolder one entry at a time, holding none: `each` is called with every
// entry's name (the file system's bytes, valid only during the call) and
// kind, so that a folder of any size can be read in little memory. On
// failure part way, the entries before it have been given.
Status ForEachFolderEntry(
    const std::string& path,
    const std::function<void(std::string_view name, FileKind kind)>& each);

// What stands at `path`, following symbolic links; kMissing when its
// metadata cannot be read (missing, dangling link, denied, embedded NUL).
FileKind KindOf(const std::string& path);

// True when anything stands at `path`, a dangling symbolic link included.
bool EntryExists(const std::string& path);

// The whole file. Failure: the system's description.
Result<std::string> ReadWholeFile(const std::string& path);

// A file opened for reading; closed when destroyed. Opening never waits: a
// FIFO without a writer opens at once, so a caller can look at what it
// opened before reading from it.
class ReadableFile {
 public:
  // Opens `path`, links followed. Failure: the system's description.
  static Result<ReadableFile> Open(const std::string& path);
  ~ReadableFile();
  ReadableFile(ReadableFile&& other) noexcept;
  ReadableFile& operator=(ReadableFile&&) = delete;
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  // What was opened (never kLink or kMissing).
  FileKind kind() const { return kind_; }
  // Reads from the current position to the end, but never more than
  // `max_bytes` in all; a caller that must know whether more was there asks
  // for one byte more than it accepts. Failure: the system's description.
  Result<std::string> ReadAll(uint64_t max_bytes);

 private:
  ReadableFile(int fd, FileKind kind, uint64_t size)
      : fd_(fd), kind_(kind), size_(size) {}
  int fd_;
  FileKind kind_;
  uint64_t size_;  // of a regular file when opened; 0 when unknown
};

// Creates `path` and every missing folder above it; succeeds when the
// folder is already there. Failure: the system's description.
Status MakeFolders(const std::string& path);

// Moves `from` to `to`, replacing what stands at `to` where the system
// allows it. Failure: the system's description.
Status RenameReplacing(const std::string& from, const std::string& to);

// Writes `bytes` to `path` exactly, creating or truncating the file.
// Failure: the system's description.
Status WriteWholeFile(const std::string& path, std::string_view bytes);

// Writes `bytes` to a new file in `folder` ("" for the working folder) and
// flushes it to the disk before closing it. The file's name is "." then
// `name` (shortened when long), a unique part and ".tmp", so it neither
// replaces anything nor looks like the file it stands in for. Answers its
// path. On failure nothing is left behind.
// Failure: the system's description.
Result<std::string> WriteTempFile(const std::string& folder,
                                  std::string_view name,
                                  std::string_view bytes);

// Creates the file `path` only when nothing stands there, writes `bytes`
// and flushes them to the disk before closing it. Answers false, having
// changed nothing, when something already stands at `path`. On failure
// nothing is left behind. Failure: the system's description.
Result<bool> WriteNewFile(const std::string& path, std::string_view bytes);

// The system's error code for a name that is already taken (EEXIST;
// ERROR_FILE_EXISTS on Windows), for DescribeSystemError.
extern const int kNameTakenCode;

// Fills `bytes` from the system's random source or, when that gives none,
// from the clock, the process and a counter, which still differ from call
// to call. For names that should not repeat, not for secrets.
void FillRandom(std::span<unsigned char> bytes);

// Swaps what stands at `a` with what stands at `b` in one step; both must
// exist. Answers false, having changed nothing, when the file system cannot
// swap. Failure: the system's description.
Result<bool> ExchangePaths(const std::string& a, const std::string& b);

// Moves `from` to `to` unless something stands at `to`; answers false then
// and moves nothing. Failure: the system's description.
Result<bool> RenameIfFree(const std::string& from, const std::string& to);

// Removes the file or link at `path`. Failure: the system's description.
Status RemoveFile(const std::string& path);

// Flushes the entries of `folder` ("" for the working folder) to the disk,
// so that renames in it survive a power loss.
// Failure: the system's description.
Status SyncFolder(const std::string& folder);

// True when `folder` ("" for the working folder) lies on a volume mounted
// read-only; false when it does not or that cannot be learnt.
bool OnReadOnlyVolume(const std::string& folder);

}  // namespace stickwise
