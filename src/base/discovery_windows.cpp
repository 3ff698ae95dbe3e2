// On Windows the simulator's installer records its folders in the registry,
// which the shared code reads; nothing else is searched. The simulator's
// device names are in the same registry.
#include "base/install_files.h"

namespace stickwise {

void AddPlatformDiscovery(Platform& platform) {
  platform.device_registry = platform.registry;
}

}  // namespace stickwise
