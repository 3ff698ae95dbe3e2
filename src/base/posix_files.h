// For tests: the file-system calls only POSIX systems have (symbolic links
// made freely, FIFOs, permission bits, root). On Windows each answers false
// and does nothing; the tests that need them skip there before calling.
// (posix_files_testing_posix.cpp, posix_files_testing_windows.cpp)
#pragma once

#include <string>

namespace stickwise {

// A symbolic link at `link` to `target` (which need not exist).
bool MakeSymlink(const std::string& target, const std::string& link);
// A FIFO at `path`, readable and writable by the user.
bool MakeFifo(const std::string& path);
// Sets the permission bits of `path`.
bool SetMode(const std::string& path, unsigned mode);
// Whether the tests run as root (who reads every folder).
bool IsSuperUser();

}  // namespace stickwise
