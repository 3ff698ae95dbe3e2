// For tests: a small tmpfs mounted on a fresh folder, to see what the
// program does when the disk fills up or turns read-only. Mounting needs
// root (the tests run as root in CI); elsewhere mounted() is false and
// why_not() says why, for GTEST_SKIP. Unmounted and removed when the test
// ends.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace stickwise {

class SmallDisk {
 public:
  explicit SmallDisk(size_t kilobytes = 256)
      : options_("size=" + std::to_string(kilobytes) + "k") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "stickwise-disk-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options_.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_not_ = std::string("cannot mount a small tmpfs (") + strerror(errno) +
                 "); the disk-full checks need root";
    }
  }
  ~SmallDisk() {
    if (mounted_ && ::umount(path_.c_str()) != 0) {
      ::umount2(path_.c_str(), MNT_DETACH);
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

  // Takes every free byte with a file named "filler"; answers false when
  // the disk would not fill.
  bool Fill() {
    int fd = ::open((*this / "filler").c_str(),
                    O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    static const std::string kChunk(4096, 'f');
    while (::write(fd, kChunk.data(), kChunk.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    bool full = errno == ENOSPC;
    ::close(fd);
    return full;
  }
  // Gives the filler's bytes back.
  void Free() { ::unlink((*this / "filler").c_str()); }

  // Remounts read-only (true) or writable again (false); answers whether
  // it worked.
  bool SetReadOnly(bool read_only) {
    unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
    return ::mount("tmpfs", path_.c_str(), "tmpfs", flags, options_.c_str()) ==
           0;
  }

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
