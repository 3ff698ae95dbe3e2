// The bridge command of the settings store itself:
//   settings.take_warning   the start-up warning (the settings could not be
//                           opened, or a damaged file was moved aside), once;
//                           null after
//
// Thread safety: the handler may run on any thread at once.
#pragma once

#include <optional>
#include <string>

#include "bridge/dispatch.h"

namespace stickwise {

void RegisterSettingsCommands(CommandTable& table,
                              std::optional<std::string> startup_warning);

}  // namespace stickwise
