/*
 * Joins both dialogs to one monitor and passes their changes to a single listener.
 */
#include "views/live_controllers.h"

#include <utility>

namespace stickwise {

LiveControllers::LiveControllers(Hid& hid, Clock& clock, SettingsStore& store,
                                 InputMonitor::Options options)
    : monitor_(hid, clock, options),
      detect_(hid, monitor_, clock, [this] { Changed(); }),
      identify_(monitor_, store, clock, [this] { Changed(); }) {}

DialogsState LiveControllers::Dialogs() const {
  return {detect_.Snapshot(), identify_.Snapshot()};
}

void LiveControllers::SetChangeListener(std::function<void()> listener) {
  std::lock_guard lock(listener_mutex_);
  listener_ = std::move(listener);
}

void LiveControllers::Changed() {
  // Held during the call, so replacing the listener waits for it to finish; replacing it from
  // inside would lock this non-recursive mutex twice.
  std::lock_guard lock(listener_mutex_);
  if (listener_) listener_();
}

}  // namespace stickwise
