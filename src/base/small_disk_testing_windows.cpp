#include "base/small_disk.h"
#include "base/temp_dir.h"

namespace stickwise {

// Windows has no small disk a test can mount; the checks that need one skip.
SmallDisk::SmallDisk(size_t)
    : path_(MakeTempFolder("stickwise-disk-")),
      why_not_("the disk-full and read-only checks need a Linux tmpfs") {}

SmallDisk::~SmallDisk() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool SmallDisk::Fill() { return false; }
void SmallDisk::Free() {}
bool SmallDisk::SetReadOnly(bool) { return false; }

}  // namespace stickwise
