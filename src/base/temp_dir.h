// For tests: a fresh folder under the system's temporary folder, removed
// with all it holds when the test ends, and a whole-file read.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "base/platform.h"

namespace stickwise {

// `path` with every "/" turned into the platform's separator.
inline std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '/', kPathSeparator);
  return path;
}

// Windows' codes for the failures tests provoke (winerror.h's values).
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorDirectory = 267;

// The system's words for a failure as the program's messages carry them:
// `posix` on Linux, the description of `windows_code` on Windows.
inline std::string SystemText(const char* posix, int windows_code) {
  return kOnWindows ? DescribeSystemError(windows_code) : std::string(posix);
}

// A new, empty folder under the system's temporary folder, named `prefix`
// and six random letters; aborts when none can be made.
inline std::string MakeTempFolder(std::string_view prefix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += kLetters[random() % 36];
    std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path.string();
  }
  std::abort();
}

class TempDir {
 public:
  TempDir() : path_(MakeTempFolder("stickwise-")) {}
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `relative` ("a/b") below the folder, with the platform's separators.
  std::string operator/(std::string_view relative) const {
    return NativePath(path_ + "/" + std::string(relative));
  }

  // Writes a file (and the folders above it); answers its full path.
  std::string Put(std::string_view relative, std::string_view contents = "") {
    std::string full = *this / relative;
    std::filesystem::create_directories(
        std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << contents;
    return full;
  }
  std::string Folder(std::string_view relative) {
    std::string full = *this / relative;
    std::filesystem::create_directories(full);
    return full;
  }

 private:
  std::string path_;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace stickwise
