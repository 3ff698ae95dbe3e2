// Where the program keeps its data on Linux: the XDG data folder.
#include <cstdlib>
#include <filesystem>

#include "base/settings_store.h"

namespace stickwise {

namespace fs = std::filesystem;

Result<std::string> DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Only a value starting with / is used; an empty or relative XDG_DATA_HOME is passed over and
  // HOME is tried next.
  if (xdg && *xdg == '/') return (fs::path(xdg) / "stickwise").string();
  const char* home = std::getenv("HOME");
  if (home && *home) {
    return (fs::path(home) / ".local" / "share" / "stickwise").string();
  }
  std::error_code ec;
  // With the error_code overload a missing temporary folder comes back in ec instead of as an
  // exception, so the caller gets an Error it can show.
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string where = tmpdir && *tmpdir ? std::string(tmpdir) : "/tmp";
    return Error(
        "no folder for settings: neither HOME nor XDG_DATA_HOME names one, "
        "and the temporary folder " +
        where + " is not there (name one with --data-dir DIR)");
  }
  return (temp / ".local" / "share" / "stickwise").string();
}

}  // namespace stickwise
