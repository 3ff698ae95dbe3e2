// For tests: a small tmpfs mounted on a fresh folder, to see what the
// program does when the disk fills up or turns read-only. Mounting needs
// root on Linux (the tests run as root in CI); elsewhere, and on Windows,
// mounted() is false and why_not() says why, for GTEST_SKIP. Unmounted and
// removed when the test ends. (small_disk_testing_linux.cpp,
// small_disk_testing_windows.cpp)
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/temp_dir.h"

namespace stickwise {

class SmallDisk {
 public:
  explicit SmallDisk(size_t kilobytes = 256);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return path_; }
  // `relative` ("a/b") below the folder, with the platform's separators.
  std::string operator/(std::string_view relative) const {
    return NativePath(path_ + "/" + std::string(relative));
  }

  // Takes every free byte with a file named "filler"; answers false when
  // the disk would not fill.
  bool Fill();
  // Gives the filler's bytes back.
  void Free();

  // Remounts read-only (true) or writable again (false); answers whether
  // it worked.
  bool SetReadOnly(bool read_only);

  // The names in the disk's top folder, sorted, the filler left out.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      std::string name = entry.path().filename().string();
      if (name != "filler") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string options_;
  std::string path_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace stickwise
