#include "cli/demo_install.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace stickwise {
namespace fs = std::filesystem;

std::optional<std::string> FindDemoInstallation(const std::string& exe_dir,
                                                const std::string& source_dir) {
  std::vector<fs::path> candidates;
  if (!exe_dir.empty()) {
    candidates.push_back(fs::path(exe_dir) / "demo");
    candidates.push_back(fs::path(exe_dir) / ".." / "share" / "stickwise" /
                         "demo");
  }
  if (!source_dir.empty()) {
    candidates.push_back(fs::path(source_dir) / "tests" / "fixtures" / "demo");
  }
  for (const auto& candidate : candidates) {
    std::error_code ec;
    if (fs::is_directory(candidate / "Mods", ec)) {
      return fs::weakly_canonical(candidate, ec).string();
    }
  }
  return std::nullopt;
}

std::string ExecutableDir() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

std::string DemoDataDir(const std::string& data_dir) {
  return (fs::path(data_dir) / "demo").string();
}

}  // namespace stickwise
