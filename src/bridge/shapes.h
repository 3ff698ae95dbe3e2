// The shapes of the application state's slices and of what the intents
// answer, shared by the bridge's command files. They sit below every file
// that registers commands, so a file takes another's shape from here and
// never includes that file.
#pragma once

#include <vector>

#include "base/schema.h"

namespace stickwise {

// {path, saved_games, source}: an installation found on this machine.
Schema InstallRecordSchema();

// Runs of a sentence, each with its style ("", "bold", "italic", "code").
Schema TextRunsSchema();
// What an export asks the page to show: "savedIntoDcs" has a path and a
// backup path, "profileSaved" a note and a checkbox.
Schema ConfirmationSchema();
// What an export answers: ExportOutcome::ToJson.
Schema ExportOutcomeSchema();

// The detect and axis identification dialogs' states, as their dialog
// intents answer them and app.state shows them under "dialogs".
Schema DetectStateSchema();
Schema IdentifyStateSchema();

// The assign slice (AssignView::ToJson), the device slice
// (AssignView::DeviceJson) and the tuning slice (AssignView::TuningJson) of
// the App's state.
Schema AssignStateSchema();
Schema AssignDeviceSchema();
Schema TuningStateSchema();
// The sheet slice: PrintSheet::ToJson.
Schema PrintSheetSchema();

// The map slice.
Schema MapStateSchema();

// One command of a seat's list, as Command::ToJson writes it.
Schema ListedCommandSchema();

// The version of each slice, by the slice's name.
Schema SliceVersionsSchema();
// app.state's answer: every slice of the App's state.
Schema AppStateSchema();
// app.wait's answer: with `since`, the slices that passed it and their
// versions; with `sinceVersion`, only the version.
Schema AppWaitSchema();
// What an intent answers: {version, <slices that changed>..., versions},
// then `more`, in the order App writes them. REQUIRES: `more` is empty or
// the same wherever it is given, since the shape carries one name.
Schema AppChangesSchema(std::vector<Field> more = {});

}  // namespace stickwise
