// The save flow of the assign view, from plan to confirmation: the view
// prepares what to save (its plan and profile text), the path comes from
// the shell's native save dialog or, where the shell has none, from the
// page, which is first told to ask for it; the file is written keeping an
// earlier one as ".backup" (or handed over as a download when that fails);
// the outcome goes back to the view, which opens the confirmation. Choosing
// the save folder and going back to the simulator's folder go through here
// as well, so nothing above this decides a step of the flow.
//
// Every operation answers like a view's intent: the slices it changed,
// then what it adds (see each). The dialogs are never waited on under the
// App's lock.
//
// Thread safety: as the App's; any thread.
#pragma once

#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "base/shell.h"
#include "data/saved_games.h"
#include "views/app.h"

namespace stickwise {

class ExportFlow {
 public:
  // `app` and `saved_games` must outlive the flow.
  ExportFlow(App& app, const SavedGamesLocator& saved_games)
      : app_(app), saved_games_(saved_games) {}

  // "Export .diff.lua". Without `typed_path`: the native save dialog, or,
  // when `shell` has none, nothing is written and `pathRequest` tells the
  // page to ask where to save (the answer then comes back as `typed_path`;
  // "~" is the home folder and a relative path is refused). Adds
  // `export` (the ExportOutcome; "cancelled" while the page asks) and
  // `pathRequest` (a PathRequest or null). Failure: nothing to export, or a
  // typed path that cannot be used.
  Result<Json> Export(Shell* shell,
                      const std::optional<std::string>& typed_path);

  // "Change…": the folder from the native dialog or `typed_folder` becomes
  // the save folder (a cancelled dialog changes nothing); without a native
  // dialog and a typed folder, `pathRequest` asks the page for one. Adds
  // `pathRequest`.
  Result<Json> ChooseFolder(Shell* shell,
                            const std::optional<std::string>& typed_folder);

  // "Use DCS's folder": the folder of the user's own is forgotten.
  Result<Json> UseDcsFolder();

 private:
  App& app_;
  const SavedGamesLocator& saved_games_;
};

}  // namespace stickwise
