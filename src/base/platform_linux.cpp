// POSIX implementation of the platform calls. Linux has no registry.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "base/contains_bytes.h"
#include "base/platform.h"

namespace stickwise {
namespace {

// strerror_r comes in two flavours (GNU returns the text, XSI fills the
// buffer); these overloads accept either.
[[maybe_unused]] std::string PickErrorText(int rc, const char* buffer) {
  // Chosen at compile time when strerror_r returns an int (the XSI form): 0 means the text is in
  // the buffer, any other result means the buffer can't be relied on.
  return rc == 0 ? std::string(buffer) : std::string("Unknown error");
}
// Chosen when strerror_r returns a pointer (the GNU form). That text may lie outside the caller's
// buffer, so the buffer argument is ignored.
[[maybe_unused]] std::string PickErrorText(const char* text, const char*) {
  return std::string(text);
}

std::string SystemErrorText(int error) {
  char buffer[256] = {};
  return PickErrorText(strerror_r(error, buffer, sizeof buffer), buffer);
}

// Reads errno, so it must run before any other call that could change it. In a return statement
// the text is built before local destructors close their descriptors.
Error LastError() { return Error(SystemErrorText(errno)); }

// A path handed to the system must not hold a NUL byte: the system would
// stop reading at it and act on another path.
bool HasNul(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

// No system call has failed when this is used, so the error is built from EINVAL directly instead
// of from errno.
Error NulError() { return Error(SystemErrorText(EINVAL)); }

// Owns the stream from opendir. A null stream is allowed, so the result can be wrapped first and
// tested afterwards; copying is barred because two owners would close it twice.
class Directory {
 public:
  explicit Directory(DIR* dir) : dir_(dir) {}
  ~Directory() {
    if (dir_ != nullptr) closedir(dir_);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// Owns one descriptor, with a negative number meaning none. A failed open can therefore be wrapped
// directly and then tested through get().
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failure of close (a late write error) is seen.
  int Close() {
    int rc = ::close(fd_);
    // Cleared even when close fails: Linux has released the number by then, and a second close
    // could hit a descriptor that another thread has just been given.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Gives kLink only for a mode read without following links, as in the folder listing; a mode from
// stat or fstat describes the target.
FileKind KindFromMode(mode_t mode) {
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISREG(mode)) return FileKind::kFile;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

}  // namespace

// Callers must expect null here and treat it as having no registry to ask.
std::unique_ptr<Registry> MakePlatformRegistry() { return nullptr; }

std::optional<std::string> SystemGetenv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// No value removes the variable, while an empty string sets it to empty. The 1 passed to setenv
// replaces a value already there.
void SetEnvironmentValue(const char* name,
                         const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// Both lengths are passed on, so NUL bytes in the text or the needle are compared like any others.
bool ContainsBytes(std::string_view text, std::string_view needle) {
  return ::memmem(text.data(), text.size(), needle.data(), needle.size()) !=
         nullptr;
}

std::string DescribeSystemError(int code) { return SystemErrorText(code); }

// Entries arrive in the order the file system gives them, without "." and "..". The name handed to
// the callback points into readdir's own storage, so a callback that keeps it must copy it.
Status ForEachFolderEntry(
    const std::string& path,
    const std::function<void(std::string_view name, FileKind kind)>& each) {
  if (HasNul(path)) return NulError();
  Directory dir(opendir(path.c_str()));
  if (dir.get() == nullptr) return LastError();
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared on every pass because the callback or fstatat may have left a value in it.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return LastError();
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' &&
        (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
      continue;
    }
    FileKind kind;
    switch (entry->d_type) {
      case DT_DIR:
        kind = FileKind::kFolder;
        break;
      case DT_REG:
        kind = FileKind::kFile;
        break;
      case DT_LNK:
        kind = FileKind::kLink;
        break;
      case DT_UNKNOWN: {
        // Some file systems leave the type out of the listing.
        struct stat info;
        // Not following links keeps the answer equal to DT_LNK on file systems that do report
        // types. An entry that can't be examined, for instance because it has just been removed,
        // is left out and the listing goes on.
        if (fstatat(dirfd(dir.get()), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
          continue;
        }
        kind = KindFromMode(info.st_mode);
        break;
      }
      default:
        kind = FileKind::kOther;
        break;
    }
    each(name, kind);
  }
  return Ok();
}

// Follows links, so a link reports the kind of its target and a dangling link is kMissing. Any
// other failure of stat, such as a folder that may not be searched, is kMissing too.
FileKind KindOf(const std::string& path) {
  struct stat info;
  if (HasNul(path) || stat(path.c_str(), &info) != 0) return FileKind::kMissing;
  return KindFromMode(info.st_mode);
}

// Looks at the name itself and not at what it leads to: a dangling link exists here although
// KindOf calls it kMissing.
bool EntryExists(const std::string& path) {
  struct stat info;
  return !HasNul(path) && lstat(path.c_str(), &info) == 0;
}

Result<ReadableFile> ReadableFile::Open(const std::string& path) {
  if (HasNul(path)) return NulError();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
  // writer. Regular files ignore the flag.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat info;
  if (fstat(fd, &info) != 0) {
    // The error is taken before close, which may overwrite errno.
    Error error = LastError();
    ::close(fd);
    return error;
  }
  // The size is a hint for ReadAll's first allocation. Zero stands for an empty file as well as
  // for anything that isn't a regular file.
  uint64_t size = S_ISREG(info.st_mode) && info.st_size > 0
                      ? static_cast<uint64_t>(info.st_size)
                      : 0;
  return ReadableFile(fd, KindFromMode(info.st_mode), size);
}

ReadableFile::~ReadableFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Returns at most max_bytes and gives no sign when the file holds more; a caller that must notice
// has to ask for one byte beyond its limit.
Result<std::string> ReadableFile::ReadAll(uint64_t max_bytes) {
  std::string bytes;
  if (size_ > 0) bytes.reserve(static_cast<size_t>(std::min(size_, max_bytes)));
  // Read until the end even when the size was known: the file may have
  // grown since, and some files report no size at all.
  char chunk[65536];
  while (bytes.size() < max_bytes) {
    size_t want = static_cast<size_t>(
        std::min<uint64_t>(max_bytes - bytes.size(), sizeof chunk));
    // Spare capacity is filled directly to save a copy. With 100000 bytes reserved and a larger
    // limit, the reads ask for 65536 and then 34464 bytes; once the room is used up, the read that
    // finds the end goes to the stack chunk, so the string needn't grow for it.
    size_t room = bytes.capacity() - bytes.size();
    ssize_t got;
    int error = 0;
    if (room > 0) {
      size_t old_size = bytes.size();
      bytes.resize(bytes.capacity());
      // The bound by want matters because the capacity may be larger than max_bytes.
      got = ::read(fd_, bytes.data() + old_size, std::min(room, want));
      // Saved at once, since the resize below could change errno.
      error = errno;
      bytes.resize(old_size + (got > 0 ? static_cast<size_t>(got) : 0));
    } else {
      got = ::read(fd_, chunk, want);
      error = errno;
      if (got > 0) bytes.append(chunk, static_cast<size_t>(got));
    }
    if (got == 0) break;
    if (got < 0) {
      if (error == EINTR) continue;
      return Error(SystemErrorText(error));
    }
  }
  return bytes;
}

// Works up the path until it meets an existing folder or ParentToMake returns an empty string,
// then creates folders on the way back. For "/a/b/c" with only "/a" present, it makes "/a/b" and
// then "/a/b/c".
Status MakeFolders(const std::string& path) {
  if (path.empty()) return Ok();
  if (HasNul(path)) return NulError();
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Ok();
    // Something other than a folder stands where one is needed.
    return Error(SystemErrorText(ENOTDIR));
  }
  // Create the parent first, then this folder.
  if (std::string parent = ParentToMake(path); !parent.empty()) {
    if (Status made = MakeFolders(parent); !made.ok()) return made;
  }
  // EEXIST is accepted because another process may have made the folder since the first stat. The
  // second stat then confirms that the name leads to a folder and not to a file or a dangling
  // link.
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return LastError();
  if (stat(path.c_str(), &info) != 0) return LastError();
  if (!S_ISDIR(info.st_mode)) return Error(SystemErrorText(ENOTDIR));
  return Ok();
}

// An existing target is replaced in one step, so other programs see either the old file or the new
// one. Both paths must lie on the same file system.
Status RenameReplacing(const std::string& from, const std::string& to) {
  if (HasNul(from) || HasNul(to)) return NulError();
  if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
  return Ok();
}

// Empties an existing file and writes into it in place, without syncing; WriteNewFile is the
// variant that syncs and removes its file on failure.
Status WriteWholeFile(const std::string& path, std::string_view bytes) {
  if (HasNul(path)) return NulError();
  FileDescriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return LastError();
  while (!bytes.empty()) {
    ssize_t put = ::write(fd.get(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  if (fd.Close() != 0) return LastError();
  return Ok();
}

}  // namespace stickwise

namespace stickwise {
namespace {

// A write may take fewer bytes than offered: if 4 of 10 are taken, the next pass offers the
// remaining 6. The fsync comes last so that success covers all the bytes.
Status WriteAllAndSync(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  if (::fsync(fd) != 0) return LastError();
  return Ok();
}

// renameat2 reports a file system (or kernel) that lacks a flag this way.
bool FlagUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

}  // namespace

// A system error code, so DescribeSystemError can turn it into this platform's wording for a taken
// name.
const int kNameTakenCode = EEXIST;

void FillRandom(std::span<unsigned char> bytes) {
  // A short result counts as failure, and the loop below then overwrites the whole span. An empty
  // span asks for 0 bytes, gets 0 and returns here.
  if (getrandom(bytes.data(), bytes.size(), 0) ==
      static_cast<ssize_t>(bytes.size())) {
    return;
  }
  static std::atomic<uint64_t> counter{0};
  uint64_t seed = static_cast<uint64_t>(::getpid()) * 1000003u +
                  static_cast<uint64_t>(time(nullptr)) + counter++;
  for (unsigned char& byte : bytes) {
    byte = static_cast<unsigned char>(seed);
    seed = seed * 6364136223846793005u + 1442695040888963407u;
  }
}

// Returns true when written, false when the name was taken, and an error otherwise. O_EXCL makes
// the test and the creation one step, and even a dangling link counts as taken.
Result<bool> WriteNewFile(const std::string& path, std::string_view bytes) {
  if (HasNul(path)) return NulError();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    return LastError();
  }
  FileDescriptor owner(fd);
  Status written = WriteAllAndSync(owner.get(), bytes);
  // The close is checked as part of the write. Its error is stored before unlink runs, which could
  // change errno.
  if (written.ok() && owner.Close() != 0) written = LastError();
  if (!written.ok()) {
    ::unlink(path.c_str());
    return Error(written.error());
  }
  return true;
}

// False means that the swap isn't supported here and nothing was changed, so the caller has to go
// another way. Both names must exist.
Result<bool> ExchangePaths(const std::string& a, const std::string& b) {
  if (HasNul(a) || HasNul(b)) return NulError();
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) ==
      0) {
    return true;
  }
  if (FlagUnsupported(errno)) return false;
  return LastError();
}

Result<bool> RenameIfFree(const std::string& from, const std::string& to) {
  if (HasNul(from) || HasNul(to)) return NulError();
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  if (!FlagUnsupported(errno)) return LastError();
  // A file system without the flag: look, then move. Another program could
  // create `to` in between; nothing here does.
  if (EntryExists(to)) return false;
  // Plain rename replaces an existing target, which is why the check above has to come first.
  if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
  return true;
}

Status RemoveFile(const std::string& path) {
  if (HasNul(path)) return NulError();
  if (::unlink(path.c_str()) != 0) return LastError();
  return Ok();
}

// Flushing the folder itself makes creations and renames in it last through a crash; syncing a
// file's contents doesn't cover its name. An empty path means the current folder.
Status SyncFolder(const std::string& folder) {
  std::string path = folder.empty() ? "." : folder;
  if (HasNul(path)) return NulError();
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return LastError();
  if (::fsync(fd.get()) != 0) return LastError();
  return Ok();
}

// Answers true only when the volume is known to be read-only; a path that can't be examined gives
// false.
bool OnReadOnlyVolume(const std::string& folder) {
  std::string path = folder.empty() ? "." : folder;
  struct statvfs info;
  return !HasNul(path) && ::statvfs(path.c_str(), &info) == 0 &&
         (info.f_flag & ST_RDONLY);
}

}  // namespace stickwise
