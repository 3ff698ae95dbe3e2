/*
 * Each function makes one system call. The first three answer whether it returned zero, leaving
 * errno set on failure; mkfifo's mode is further narrowed by the umask.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "base/posix_files.h"

namespace stickwise {

bool MakeSymlink(const std::string& target, const std::string& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}
bool MakeFifo(const std::string& path) {
  return ::mkfifo(path.c_str(), 0600) == 0;
}
bool SetMode(const std::string& path, unsigned mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}
bool IsSuperUser() { return ::geteuid() == 0; }

}  // namespace stickwise
