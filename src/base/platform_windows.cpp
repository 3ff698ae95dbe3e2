// Windows implementation of the platform calls, through the wide-character
// Win32 functions: paths and names cross as UTF-16, converted from and to
// UTF-8 here (a name that is not valid UTF-16 comes back with U+FFFD).

// rand_s, the system's random numbers, is declared only when asked for.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>
// After windows.h, which these need.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>

#include "base/contains_bytes.h"
#include "base/platform.h"
#include "base/utf16.h"
#include "base/windows_text.h"

namespace stickwise {

// wchar_t has 16 bits on Windows, so the units are copied one to one and a character outside the
// basic plane stays a surrogate pair. In calls written as Wide(path).c_str(), the temporary lives
// until the whole call has ended, so the pointer holds that long and no longer.
std::wstring Wide(std::string_view utf8) {
  std::u16string wide = Utf8ToUtf16(utf8);
  return std::wstring(wide.begin(), wide.end());
}

// Views the wide text as char16_t without copying it, which relies on both types having 16 bits on
// Windows. The length travels along, so no terminator is needed.
std::string Narrow(std::wstring_view wide) {
  return Utf16ToUtf8Replacing(std::u16string_view(
      reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string WindowsErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
  // which the system sets to memory that LocalFree must release. FORMAT_MESSAGE_IGNORE_INSERTS
  // leaves marks such as %1 alone, as no arguments are supplied for them.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // A code without a system text still yields its number, so the message is never empty for lack
  // of one.
  if (length == 0 || text == nullptr) {
    return "Unknown error " + std::to_string(code);
  }
  std::wstring message(text, length);
  LocalFree(text);
  // The system's texts end with a full stop and a line break.
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' ||
          message.back() == L' ' || message.back() == L'.')) {
    // "Access is denied.\r\n" loses the line feed, the carriage return and then the full stop,
    // giving "Access is denied".
    message.pop_back();
  }
  return Narrow(message);
}

namespace {

// Must run before another Win32 call can replace the thread's last error.
Error LastError() { return Error(WindowsErrorText(GetLastError())); }

// A path handed to the system must not hold a NUL character: the system
// would stop reading at it and act on another path.
bool HasNul(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

// The name never reaches the system, so the error is made from a fixed code instead of
// GetLastError.
Error NulError() { return Error(WindowsErrorText(ERROR_INVALID_NAME)); }

// Owns one file handle. INVALID_HANDLE_VALUE marks an empty one, which fits CreateFileW; calls
// that report failure with a null handle would need a different test.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes now so that a failure of close is seen.
  bool Close() {
    bool ok = CloseHandle(handle_) != 0;
    // Cleared whether or not the close worked, so the destructor doesn't close the handle a second
    // time.
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
};

// Symbolic links and mount points (junctions) count as links. Other reparse points fall through
// and are judged as the file or folder they present themselves as. The link test comes first
// because a link to a folder carries the directory attribute too.
FileKind KindFromAttributes(DWORD attributes, DWORD reparse_tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (reparse_tag == IO_REPARSE_TAG_SYMLINK ||
       reparse_tag == IO_REPARSE_TAG_MOUNT_POINT)) {
    return FileKind::kLink;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::kOther;
  return FileKind::kFile;
}

// ---- Registry ---------------------------------------------------------------

class WindowsRegistryKey : public RegistryKey {
 public:
  // Takes over the key and closes it in the destructor, so it must be given an opened key and
  // can't be copied.
  explicit WindowsRegistryKey(HKEY key) : key_(key) {}
  ~WindowsRegistryKey() override { RegCloseKey(key_); }
  WindowsRegistryKey(const WindowsRegistryKey&) = delete;
  WindowsRegistryKey& operator=(const WindowsRegistryKey&) = delete;

  // Gives no value when the name is missing, the read fails or the stored type isn't one of the
  // two string types.
  std::optional<std::string> StringValue(std::string_view name) const override {
    std::wstring wide_name = Wide(name);
    DWORD type = 0, size = 0;
    // Without a buffer the call reports just the type and the size in bytes.
    if (RegQueryValueExW(key_, wide_name.c_str(), nullptr, &type, nullptr,
                         &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return std::nullopt;
    }
    // The value may change between the two calls; ask again while it grows.
    std::wstring value;
    LONG rc;
    do {
      // Sizes are in bytes, while the string counts 16-bit units. A reported size of 10 gives 5 +
      // 1 = 6 units, so 12 bytes are offered; the extra unit also covers an odd size. On
      // ERROR_MORE_DATA the call has stored the larger size for the next pass.
      value.resize(size / sizeof(wchar_t) + 1);
      size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
      rc = RegQueryValueExW(key_, wide_name.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(value.data()), &size);
    } while (rc == ERROR_MORE_DATA);
    // The type is tested again because the value may have been replaced by one of another type
    // since the first call.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return std::nullopt;
    }
    // A stored string need not end with its terminator.
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    if (type == REG_EXPAND_SZ) {
      // The count includes the terminator, hence the needed - 1 below. If the second call gives
      // another count, because the environment changed in between, the unexpanded text is kept.
      DWORD needed = ExpandEnvironmentStringsW(value.c_str(), nullptr, 0);
      std::wstring expanded(needed, L'\0');
      if (needed > 0 && ExpandEnvironmentStringsW(
                            value.c_str(), expanded.data(), needed) == needed) {
        expanded.resize(needed - 1);
        value = std::move(expanded);
      }
    }
    return Narrow(value);
  }

  Result<int64_t> SubKeyCount() const override {
    DWORD count = 0;
    LONG rc =
        RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &count, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return Error(WindowsErrorText(rc));
    return static_cast<int64_t>(count);
  }

  Result<std::string> SubKeyName(int64_t index) const override {
    // Tested before the cast to DWORD, which would otherwise wrap: -1 would turn into 4294967295
    // and 4294967296 into 0.
    if (index < 0 || index > std::numeric_limits<DWORD>::max()) {
      return Error(WindowsErrorText(ERROR_NO_MORE_ITEMS));
    }
    // A key name has at most 255 characters.
    wchar_t name[256];
    // On entry the length is the room including the terminator, 255 + 1; on return it is the
    // name's length without it.
    DWORD length = 256;
    LONG rc = RegEnumKeyExW(key_, static_cast<DWORD>(index), name, &length,
                            nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return Error(WindowsErrorText(rc));
    return Narrow(std::wstring_view(name, length));
  }

  // The key is opened for reading, and the returned object owns it and closes it.
  Result<std::unique_ptr<RegistryKey>> OpenSubKey(
      std::string_view name) const override {
    HKEY sub = nullptr;
    LONG rc = RegOpenKeyExW(key_, Wide(name).c_str(), 0, KEY_READ, &sub);
    if (rc != ERROR_SUCCESS) return Error(WindowsErrorText(rc));
    return std::unique_ptr<RegistryKey>(new WindowsRegistryKey(sub));
  }

 private:
  HKEY key_;
};

class WindowsRegistry : public Registry {
 public:
  Result<std::unique_ptr<RegistryKey>> Open(
      RegistryHive hive, std::string_view path) const override {
    // The two roots are predefined handles that need no closing. Any hive other than kCurrentUser
    // leads to HKEY_LOCAL_MACHINE.
    HKEY root = hive == RegistryHive::kCurrentUser ? HKEY_CURRENT_USER
                                                   : HKEY_LOCAL_MACHINE;
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) return Error(WindowsErrorText(rc));
    return std::unique_ptr<RegistryKey>(new WindowsRegistryKey(key));
  }
};

}  // namespace

std::unique_ptr<Registry> MakePlatformRegistry() {
  return std::make_unique<WindowsRegistry>();
}

// ---- Environment ------------------------------------------------------------

std::optional<std::string> SystemGetenv(const char* name) {
  std::wstring wide_name = Wide(name);
  // Asking with an empty buffer tells the size; an empty value and a
  // missing one both answer 0 then, told apart by the error.
  SetLastError(ERROR_SUCCESS);
  // The size counts the terminator, but the second call returns the length without it: for "abc"
  // they are 4 and 3, and the resize below cuts the string to 3.
  DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(needed, L'\0');
  DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  // The variable may have been removed between the two calls.
  if (got == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  value.resize(std::min<DWORD>(got, needed));
  return Narrow(value);
}

void SetEnvironmentValue(const char* name,
                         const std::optional<std::string>& value) {
  // _wputenv_s changes the C library's copy and the system's; an empty
  // value removes the variable.
  _wputenv_s(Wide(name).c_str(), value ? Wide(*value).c_str() : L"");
}

bool ContainsBytes(std::string_view text, std::string_view needle) {
  // An empty needle is found in any text, even an empty one. The search below would miss that
  // case, since its match at the start of an empty text equals the end.
  if (needle.empty()) return true;
  return std::search(text.begin(), text.end(),
                     std::boyer_moore_horspool_searcher(
                         needle.begin(), needle.end())) != text.end();
}

std::string DescribeSystemError(int code) {
  return WindowsErrorText(static_cast<unsigned long>(code));
}

// ---- File system ------------------------------------------------------------

Status ForEachFolderEntry(
    const std::string& path,
    const std::function<void(std::string_view name, FileKind kind)>& each) {
  if (HasNul(path)) return NulError();
  std::wstring pattern = Wide(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
    pattern.push_back(L'\\');
  }
  pattern.push_back(L'*');
  WIN32_FIND_DATAW found;
  // FindExInfoBasic leaves out the short 8.3 names, which aren't used here, and the large fetch
  // asks for more entries per trip to the system.
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A path naming a file rather than a folder.
    if (error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME) {
      DWORD attributes = GetFileAttributesW(Wide(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Error(WindowsErrorText(ERROR_DIRECTORY));
      }
    }
    return Error(WindowsErrorText(error));
  }
  do {
    const wchar_t* name = found.cFileName;
    if (name[0] == L'.' &&
        (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) {
      // In a do loop, continue goes to the condition, so FindNextFileW still moves on to the next
      // entry.
      continue;
    }
    // The name is a temporary that lasts for this call, so a callback that keeps it must copy it.
    // dwReserved0 holds the reparse tag when the entry is a reparse point, and KindFromAttributes
    // looks at it in no other case.
    each(Narrow(name),
         KindFromAttributes(found.dwFileAttributes, found.dwReserved0));
  } while (FindNextFileW(find, &found));
  // FindNextFileW returns false both at the end and on failure. Its error is read before FindClose
  // can replace it, and ERROR_NO_MORE_FILES is the normal end.
  DWORD error = GetLastError();
  FindClose(find);
  if (error != ERROR_NO_MORE_FILES) return Error(WindowsErrorText(error));
  return Ok();
}

// Follows links: a link gives the kind of its target, and one that leads nowhere gives kMissing.
// kLink is therefore not among its answers, unlike those of ForEachFolderEntry.
FileKind KindOf(const std::string& path) {
  if (HasNul(path)) return FileKind::kMissing;
  std::wstring wide = Wide(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::kMissing;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return KindFromAttributes(attributes, 0);
  }
  // A link: what it leads to, opened through it.
  Handle target(CreateFileW(
      wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // The open asks for no access rights, which is enough to read attributes, and needs
  // FILE_FLAG_BACKUP_SEMANTICS because a folder can't be opened without it.
  if (!target.valid()) return FileKind::kMissing;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(target.get(), &info)) {
    return FileKind::kMissing;
  }
  // The reparse bit is masked out and the tag given as 0, so what remains is judged purely as a
  // folder, device or file.
  return KindFromAttributes(
      info.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT),
      0);
}

// The attributes are those of the link itself, so a dangling link counts as existing here while
// KindOf reports kMissing.
bool EntryExists(const std::string& path) {
  return !HasNul(path) &&
         GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<ReadableFile> ReadableFile::Open(const std::string& path) {
  if (HasNul(path)) return NulError();
  std::wstring wide = Wide(path);
  // A folder cannot be opened as a file here; it is told apart first so
  // that its kind, not a refusal, is what the caller sees.
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  // KindOf follows links, so a link to a folder takes this path too. The object has no descriptor:
  // the destructor then closes nothing, and ReadAll answers with an error.
  if (KindOf(path) == FileKind::kFolder) {
    return ReadableFile(-1, FileKind::kFolder, 0);
  }
  HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  DWORD type = GetFileType(handle);
  LARGE_INTEGER size{};
  uint64_t known = 0;
  // Pipes and devices have no size to report, so 0 stays as the hint. ReadAll uses the size for
  // its first allocation and still reads up to the real end.
  if (type == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) &&
      size.QuadPart > 0) {
    known = static_cast<uint64_t>(size.QuadPart);
  }
  // On success the descriptor owns the handle, and _close releases both. On failure the handle
  // still belongs to this function and has to be closed here.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
  if (fd < 0) {
    CloseHandle(handle);
    return Error(WindowsErrorText(ERROR_TOO_MANY_OPEN_FILES));
  }
  return ReadableFile(
      fd, type == FILE_TYPE_DISK ? FileKind::kFile : FileKind::kOther, known);
}

ReadableFile::~ReadableFile() {
  if (fd_ >= 0) _close(fd_);
}

Result<std::string> ReadableFile::ReadAll(uint64_t max_bytes) {
  if (fd_ < 0) return Error(WindowsErrorText(ERROR_ACCESS_DENIED));
  // The handle is borrowed from the descriptor and must not be closed here.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  std::string bytes;
  if (size_ > 0) bytes.reserve(static_cast<size_t>(std::min(size_, max_bytes)));
  // Read until the end even when the size was known: the file may have
  // grown since.
  while (bytes.size() < max_bytes) {
    // Reads at most 1 MiB at a time, which also keeps the count within a DWORD. With a limit of
    // 1500000 bytes, full reads ask for 1048576 and then 451424.
    DWORD want = static_cast<DWORD>(
        std::min<uint64_t>(max_bytes - bytes.size(), 1u << 20));
    size_t old_size = bytes.size();
    bytes.resize(old_size + want);
    DWORD got = 0;
    BOOL ok = ReadFile(handle, bytes.data() + old_size, want, &got, nullptr);
    // Cuts off the part that wasn't filled before the outcome is examined, so what is returned
    // holds no padding.
    bytes.resize(old_size + got);
    if (!ok) {
      DWORD error = GetLastError();
      // A pipe whose writer has closed it reports an error instead of zero bytes. That is the
      // normal end of the data, so what was read so far is returned.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      return Error(WindowsErrorText(error));
    }
    if (got == 0) break;
  }
  return bytes;
}

// Recurses upwards until a folder exists or ParentToMake has nothing more to give, then creates
// folders downwards. An attribute query that fails for any reason counts as not there; the real
// cause then shows when a creation fails.
Status MakeFolders(const std::string& path) {
  if (path.empty()) return Ok();
  if (HasNul(path)) return NulError();
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Ok();
    // Something other than a folder stands where one is needed.
    return Error(WindowsErrorText(ERROR_DIRECTORY));
  }
  // Create the parent first, then this folder.
  if (std::string parent = ParentToMake(path); !parent.empty()) {
    if (Status made = MakeFolders(parent); !made.ok()) return made;
  }
  // Losing a race against another program that makes the same name is no failure. The attributes
  // are read again below to see that a folder, and not a file, now has the name.
  if (!CreateDirectoryW(Wide(path).c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return LastError();
  }
  attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Error(WindowsErrorText(ERROR_DIRECTORY));
  }
  return Ok();
}

// Write-through makes the call wait until the move is on disk, which SyncFolder relies on. Copying
// isn't allowed for, so both paths must be on the same volume.
Status RenameReplacing(const std::string& from, const std::string& to) {
  if (HasNul(from) || HasNul(to)) return NulError();
  if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastError();
  }
  return Ok();
}

namespace {

Status WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile counts in a DWORD, so longer input goes out in parts: 5 GiB is offered as
    // 4294967295 bytes and then 1073741825, if the first write takes all it is given.
    DWORD chunk = static_cast<DWORD>(
        std::min<size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
    DWORD put = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &put, nullptr)) {
      return LastError();
    }
    bytes.remove_prefix(put);
  }
  return Ok();
}

// The disposition decides about an existing file: CREATE_ALWAYS empties it, CREATE_NEW refuses it.
// Others may read the file while the handle is open, but not write or delete it.
HANDLE CreateForWriting(const std::string& path, DWORD disposition) {
  return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Status WriteWholeFile(const std::string& path, std::string_view bytes) {
  if (HasNul(path)) return NulError();
  Handle file(CreateForWriting(path, CREATE_ALWAYS));
  if (!file.valid()) return LastError();
  if (Status written = WriteAll(file.get(), bytes); !written.ok()) {
    return written;
  }
  // Closed by hand because the destructor has no way to report a failure.
  if (!file.Close()) return LastError();
  return Ok();
}

// The code for which DescribeSystemError gives the system's wording for a taken name.
const int kNameTakenCode = ERROR_FILE_EXISTS;

void FillRandom(std::span<unsigned char> bytes) {
  static std::atomic<uint64_t> counter{0};
  for (unsigned char& byte : bytes) {
    unsigned int random = 0;
    // rand_s is asked once per byte and the cast keeps its lowest 8 bits; a nonzero result means
    // it gave no number.
    if (rand_s(&random) != 0) {
      random = static_cast<unsigned int>(GetTickCount64() * 2654435761u +
                                         GetCurrentProcessId() + counter++);
    }
    byte = static_cast<unsigned char>(random);
  }
}

// True means written, false means that the name was taken and left alone. CREATE_NEW tests and
// creates in one step, so of two programs using the same name just one succeeds.
Result<bool> WriteNewFile(const std::string& path, std::string_view bytes) {
  if (HasNul(path)) return NulError();
  Handle file(CreateForWriting(path, CREATE_NEW));
  if (!file.valid()) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return false;
    }
    return Error(WindowsErrorText(error));
  }
  // Write, flush and close run in this order, and each is skipped once an earlier one has failed,
  // so written keeps the first error.
  Status written = WriteAll(file.get(), bytes);
  if (written.ok() && !FlushFileBuffers(file.get())) written = LastError();
  if (written.ok() && !file.Close()) written = LastError();
  if (!written.ok()) {
    // The file has to be closed before it is deleted, as the open handle doesn't share deletion.
    // After a failed Close the handle is already marked empty and this is skipped.
    if (file.valid()) file.Close();
    DeleteFileW(Wide(path).c_str());
    return Error(written.error());
  }
  return true;
}

Result<bool> ExchangePaths(const std::string& a, const std::string& b) {
  // Windows has no call that swaps two names in one step.
  if (HasNul(a) || HasNul(b)) return NulError();
  // The same answer as on a Linux file system without the flag: nothing was changed and the caller
  // needs another way.
  return false;
}

Result<bool> RenameIfFree(const std::string& from, const std::string& to) {
  if (HasNul(from) || HasNul(to)) return NulError();
  // Without MOVEFILE_REPLACE_EXISTING the move refuses a taken name.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    return false;
  }
  return Error(WindowsErrorText(error));
}

Status RemoveFile(const std::string& path) {
  if (HasNul(path)) return NulError();
  std::wstring wide = Wide(path);
  if (DeleteFileW(wide.c_str())) return Ok();
  // Kept from the first attempt, because the calls below replace the last error and the caller
  // should learn why DeleteFileW failed.
  DWORD error = GetLastError();
  // A link to a folder is removed as a folder.
  DWORD attributes = GetFileAttributesW(wide.c_str());
  // All three tests are needed: an ordinary folder has no reparse attribute and is therefore
  // refused, even when empty. For a link, RemoveDirectoryW takes away the link and leaves its
  // target.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      RemoveDirectoryW(wide.c_str())) {
    return Ok();
  }
  return Error(WindowsErrorText(error));
}

Status SyncFolder(const std::string& folder) {
  // The renames were written through (MOVEFILE_WRITE_THROUGH) and a folder
  // cannot be flushed on its own here; checking that it is there keeps the
  // failures the same as elsewhere.
  std::string path = folder.empty() ? "." : folder;
  if (HasNul(path)) return NulError();
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  return Ok();
}

// An empty path means the current folder. If the volume can't be found or asked, the answer is
// false, so true always rests on a flag the system reported.
bool OnReadOnlyVolume(const std::string& folder) {
  std::string path = folder.empty() ? "." : folder;
  if (HasNul(path)) return false;
  wchar_t volume[MAX_PATH + 1];
  // Finds the root of the volume that holds the path, such as "C:\" for "C:\Users\me", because
  // GetVolumeInformationW takes a root and not just any folder.
  if (!GetVolumePathNameW(Wide(path).c_str(), volume, MAX_PATH + 1)) {
    return false;
  }
  DWORD flags = 0;
  return GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &flags,
                               nullptr, 0) &&
         (flags & FILE_READ_ONLY_VOLUME);
}

}  // namespace stickwise
