/*
 * Registers the command that hands the start-up warning to the page on the first call and null on
 * later ones.
 */
#include "bridge/settings_commands.h"

#include <memory>
#include <utility>

#include "data/settings_recovery.h"

namespace stickwise {

void RegisterSettingsCommands(CommandTable& table,
                              std::optional<std::string> startup_warning) {
  // Held by shared pointer, so copies of the handler take from one note.
  auto note = std::make_shared<OneTimeNote>(std::move(startup_warning));
  table.Add("settings.take_warning", {}, Schema::String().OrNull(),
            [note](const Args&) -> Result<Json> {
              std::optional<std::string> text = note->Take();
              return text ? Json(*text) : Json(nullptr);
            });
}

}  // namespace stickwise
