// The bridge commands of the settings records that are not about saving:
//   work.load {moduleId, seatId, deviceId}   {record, elapsed} or null
//   work.save {moduleId, seatId, deviceId, record}   true when stored
//   work.clear {moduleId, seatId, deviceId}  null
//   settings.take_warning                    the start-up warning, once;
//                                            null after
//
// Thread safety: handlers may run on any thread at once.
#pragma once

#include <optional>
#include <string>

#include "bridge/dispatch.h"

namespace stickwise {

class Clock;
class SettingsStore;

// `settings` and `clock` must outlive the table. Saved work is stamped, and
// its age told, by `clock`'s wall time. `startup_warning` is answered once by
// settings.take_warning.
void RegisterWorkCommands(CommandTable& table, SettingsStore& settings,
                          Clock& clock,
                          std::optional<std::string> startup_warning);

}  // namespace stickwise
