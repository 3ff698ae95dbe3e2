// Linux has no registry of its own: the simulator runs under Steam's Proton
// or in a Wine prefix, whose registries and folders say where it is.
#include <memory>

#include "base/install_files.h"
#include "base/linux_installs.h"

namespace stickwise {

void AddSystemDiscovery(DiscoverySources& sources) {
  Getenv getenv = sources.getenv;
  sources.more_installs = [getenv] { return LinuxInstallCandidates(getenv); };
  static const std::unique_ptr<Registry> devices =
      MakePrefixDeviceRegistry(getenv);
  sources.device_registry = devices.get();
}

}  // namespace stickwise
