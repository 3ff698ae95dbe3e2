/*
 * Works out the folders the demo needs: the shipped installation, the running program's own folder
 * and the demo's data folder. Paths come in and go out as UTF-8 strings and are joined as
 * filesystem paths in between. Nothing is created on disk here.
 */
#include "cli/demo_install.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/platform.h"
#include "base/program.h"

namespace stickwise {
namespace fs = std::filesystem;

std::optional<std::string> FindDemoInstallation(const std::string& exe_dir,
                                                const std::string& source_dir) {
  std::vector<fs::path> candidates;
  // An empty folder is skipped, as joining it would give a path relative to the working directory.
  if (!exe_dir.empty()) {
    candidates.push_back(PathFromUtf8(exe_dir) / "demo");
    candidates.push_back(PathFromUtf8(exe_dir) / ".." / "share" / "stickwise" /
                         "demo");
  }
  if (!source_dir.empty()) {
    candidates.push_back(PathFromUtf8(source_dir) / "tests" / "fixtures" /
                         "demo");
  }
  for (const auto& candidate : candidates) {
    std::error_code ec;
    // With an error_code a failed lookup answers false instead of throwing, and the search moves
    // on.
    if (fs::is_directory(candidate / "Mods", ec)) {
      return Utf8FromPath(fs::weakly_canonical(candidate, ec));
    }
  }
  return std::nullopt;
}

std::string ExecutableDir() {
  std::string self = ExecutablePath();
  // For /opt/app/stickwise the first loop cuts from 18 to 9, just after the last separator, and
  // the second to 8, giving /opt/app. Stopping at 1 keeps the root: /stickwise gives /.
  size_t cut = self.size();
  while (cut > 0 && !IsPathSeparator(self[cut - 1])) --cut;
  while (cut > 1 && IsPathSeparator(self[cut - 1])) --cut;
  return self.substr(0, cut);
}

std::string DemoDataDir(const std::string& data_dir) {
  return Utf8FromPath(PathFromUtf8(data_dir) / "demo");
}

}  // namespace stickwise
