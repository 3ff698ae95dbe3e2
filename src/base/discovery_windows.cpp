// On Windows the simulator's installer records its folders in the registry,
// which the shared code reads; nothing else is searched. The simulator's
// device names are in the same registry.
#include "base/install_files.h"

namespace stickwise {

void AddSystemDiscovery(DiscoverySources& sources) {
  sources.device_registry = sources.registry;
}

}  // namespace stickwise
