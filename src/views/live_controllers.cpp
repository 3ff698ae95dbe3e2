#include "views/live_controllers.h"

namespace stickwise {
LiveControllers::LiveControllers(Hid& hid, const MonitorClock& clock,
                                 SettingsStore& store,
                                 InputMonitor::Options options)
    : monitor_(hid, clock, options),
      detect_(hid, monitor_, clock),
      identify_(monitor_, store) {}

}  // namespace stickwise
