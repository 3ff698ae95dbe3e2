// Where the program keeps its data on Windows: its folder in the user's
// local application data (never roamed: the settings name local paths).
#include "base/platform.h"
#include "base/settings_store.h"

namespace stickwise {

Result<std::string> DefaultDataDir() {
  std::optional<std::string> local = SystemGetenv("LOCALAPPDATA");
  if (local && !local->empty()) return JoinPath(*local, "Stickwise");
  std::optional<std::string> profile = SystemGetenv("USERPROFILE");
  if (profile && !profile->empty()) {
    return JoinPath(JoinPath(JoinPath(*profile, "AppData"), "Local"),
                    "Stickwise");
  }
  return Error(
      "no folder for settings: neither LOCALAPPDATA nor USERPROFILE names "
      "one (name one with --data-dir DIR)");
}

}  // namespace stickwise
