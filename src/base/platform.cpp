// The platform calls that are the same on every system, built on the
// system-specific ones in platform_linux.cpp and platform_windows.cpp.

#include "base/platform.h"

#include <cstdint>
#include <limits>

namespace stickwise {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size());
  joined.append(folder);
  if (!folder.empty() && !IsPathSeparator(folder.back())) {
    joined.push_back(kPathSeparator);
  }
  joined.append(name);
  return joined;
}

std::string ParentToMake(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && IsPathSeparator(path[end - 1])) --end;
  size_t cut = end;
  while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
  if (cut == 0) return "";
  std::string parent(path.substr(0, cut));
  while (parent.size() > 1 && IsPathSeparator(parent.back())) parent.pop_back();
  if (parent == path) return "";
  // A drive is there or not; it is never made.
  if (kOnWindows && parent.size() == 2 && parent[1] == ':') return "";
  return parent;
}

namespace {

// Six letters and digits that make a temporary name unlikely to be taken.
std::string UniquePart() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6];
  FillRandom(random);
  std::string part;
  for (unsigned char byte : random)
    part += kLetters[byte % (sizeof kLetters - 1)];
  return part;
}

}  // namespace

Result<std::string> WriteTempFile(const std::string& folder,
                                  std::string_view name,
                                  std::string_view bytes) {
  // Room for the dot, the unique part and ".tmp" within a file name's 255
  // bytes (255 UTF-16 units on Windows); a cut inside a UTF-8 character is
  // harmless in a name that only this program reads.
  const std::string stem(name.substr(0, 200));
  // Only another program making such names at the same moment takes one,
  // so a few tries are plenty; a hundred taken in a row means something
  // else is wrong.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path =
        JoinPath(folder, "." + stem + "." + UniquePart() + ".tmp");
    Result<bool> written = WriteNewFile(path, bytes);
    if (!written.ok()) return Error(written.error());
    if (*written) return path;
  }
  return Error(DescribeSystemError(kNameTakenCode));
}

Result<std::vector<FolderEntry>> ListFolder(const std::string& path) {
  std::vector<FolderEntry> entries;
  Status listed =
      ForEachFolderEntry(path, [&](std::string_view name, FileKind kind) {
        entries.push_back(FolderEntry{std::string(name), kind});
      });
  if (!listed) return Error(listed.error());
  return entries;
}

Result<std::string> ReadWholeFile(const std::string& path) {
  Result<ReadableFile> file = ReadableFile::Open(path);
  if (!file.ok()) return Error(file.error());
  return file->ReadAll(std::numeric_limits<uint64_t>::max());
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : fd_(other.fd_), kind_(other.kind_), size_(other.size_) {
  other.fd_ = -1;
}

}  // namespace stickwise
