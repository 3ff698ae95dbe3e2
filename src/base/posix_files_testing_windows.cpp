/*
 * Stubs that ignore their arguments and answer false, so callers can link without POSIX calls.
 */
#include "base/posix_files.h"

namespace stickwise {

bool MakeSymlink(const std::string&, const std::string&) { return false; }
bool MakeFifo(const std::string&) { return false; }
bool SetMode(const std::string&, unsigned) { return false; }
bool IsSuperUser() { return false; }

}  // namespace stickwise
