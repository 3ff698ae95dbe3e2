/*
 * Mounts a size-limited tmpfs on a fresh folder, fills and frees it through one filler file, and
 * remounts it read-only or writable with the same size option. The destructor unmounts before it
 * removes the folder.
 */
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include "base/small_disk.h"
#include "base/temp_dir.h"

namespace stickwise {

SmallDisk::SmallDisk(size_t kilobytes)
    : options_("size=" + std::to_string(kilobytes) + "k"),
      path_(MakeTempFolder("stickwise-disk-")) {
  if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options_.c_str()) == 0) {
    mounted_ = true;
  } else {
    why_not_ = std::string("cannot mount a small tmpfs (") + strerror(errno) +
               "); the disk-full checks need root";
  }
}

SmallDisk::~SmallDisk() {
  // A mount that will not come off normally is detached instead.
  if (mounted_ && ::umount(path_.c_str()) != 0) {
    ::umount2(path_.c_str(), MNT_DETACH);
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool SmallDisk::Fill() {
  int fd = ::open((*this / "filler").c_str(),
                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Whole 4096-byte chunks come first; single bytes then take whatever space is too small for a
  // chunk.
  static const std::string kChunk(4096, 'f');
  while (::write(fd, kChunk.data(), kChunk.size()) > 0) {
  }
  while (::write(fd, "f", 1) > 0) {
  }
  // errno is read before close, which could overwrite it.
  bool full = errno == ENOSPC;
  ::close(fd);
  return full;
}

void SmallDisk::Free() { ::unlink((*this / "filler").c_str()); }

bool SmallDisk::SetReadOnly(bool read_only) {
  unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
  return ::mount("tmpfs", path_.c_str(), "tmpfs", flags, options_.c_str()) == 0;
}

}  // namespace stickwise
