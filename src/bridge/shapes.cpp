/*
 * Builds the schemas that the bridge's commands declare for their answers. Single shapes come from
 * the view and data types through SchemaOf, while the compound ones put "version" and "versions"
 * around the nine slices listed in SliceFields. The full state requires every slice; the answers
 * of intents and of app.wait make each one optional. A slice added to SliceFields therefore
 * reaches all three shapes.
 */
#include "bridge/shapes.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "base/install_files.h"
#include "base/shape.h"
#include "base/text_run.h"
#include "data/command.h"
#include "data/profile_saving.h"
#include "views/app.h"
#include "views/assign_dialogs.h"
#include "views/assign_state.h"
#include "views/axis_identification.h"
#include "views/axis_tuning.h"
#include "views/command_map_view.h"
#include "views/detected_device.h"
#include "views/live_controllers.h"
#include "views/print_sheet.h"
#include "views/window.h"

namespace stickwise {
namespace {

using S = Schema;

// The seat slice: WindowModel::SeatJson.
Schema SeatSchema() { return SchemaOf<SeatCommands>(); }

// The window's view model as WindowModel::ToJson writes it.
Schema WindowStateSchema() { return SchemaOf<WindowState>(); }

Schema DialogsSchema() { return SchemaOf<DialogsState>(); }

// The slices in the order App writes them, `optional` for answers that
// carry only the slices that changed.
std::vector<Field> SliceFields(bool optional) {
  // Null and absent differ for seat and sheet: "seat": null says that there is no seat now, while
  // an answer without "seat" says that the slice did not change.
  return {{"assign", AssignStateSchema(), optional},
          {"device", AssignDeviceSchema(), optional},
          {"dialogs", DialogsSchema(), optional},
          {"map", MapStateSchema(), optional},
          {"seat", SeatSchema().OrNull(), optional},
          {"sheet", PrintSheetSchema().OrNull(), optional},
          {"storage", SchemaOf<StorageState>(), optional},
          {"tuning", TuningStateSchema(), optional},
          {"window", WindowStateSchema(), optional}};
}

}  // namespace

Schema InstallRecordSchema() { return SchemaOf<InstallRecord>(); }

Schema TextRunsSchema() { return SchemaOf<TextRuns>(); }

Schema ConfirmationSchema() { return SchemaOf<Confirmation>(); }

Schema ExportOutcomeSchema() { return SchemaOf<ExportOutcome>(); }

Schema DetectStateSchema() { return SchemaOf<DetectState>(); }

// The axis identification dialog: only {open: false} while closed.
Schema IdentifyStateSchema() { return SchemaOf<IdentifyState>(); }

Schema AssignStateSchema() { return SchemaOf<AssignState>(); }

Schema TuningStateSchema() { return SchemaOf<TuningState>(); }

Schema AssignDeviceSchema() { return SchemaOf<AssignDevice>(); }

Schema PrintSheetSchema() { return SchemaOf<PrintSheet>(); }

Schema MapStateSchema() { return SchemaOf<MapState>(); }

Schema ListedCommandSchema() { return SchemaOf<Command>(); }

Schema AppChangesSchema(std::vector<Field> more) {
  std::vector<Field> fields = {{"version", S::Integer()}};
  for (Field& field : SliceFields(true)) fields.push_back(std::move(field));
  fields.emplace_back("versions", SliceVersionsSchema());
  // "AppChangesWithExport" for {export}, "AppChangesWithPath" for {path}.
  std::string name = "AppChanges";
  // The first extra field alone names the shape, and it must be read before the loop below moves
  // `more` out. Two lists that start with the same field but differ later would claim one name for
  // two shapes.
  if (!more.empty()) {
    std::string extra = more.front().name;
    // The check keeps extra[0] off an empty name; the cast is there because toupper returns an
    // int.
    if (!extra.empty()) extra[0] = static_cast<char>(std::toupper(extra[0]));
    name += "With" + extra;
  }
  for (Field& field : more) fields.push_back(std::move(field));
  return S::Named(std::move(name), S::Object(std::move(fields)));
}

// A map leaves the set of keys open, so the same shape serves an answer with every slice and one
// with only a few, such as {"map": 4, "window": 9}.
Schema SliceVersionsSchema() {
  return S::Named("SliceVersions", S::Map(S::Integer()));
}

Schema AppStateSchema() {
  std::vector<Field> fields = {{"version", S::Integer()}};
  // False makes each slice required, so a page can start from this answer alone.
  for (Field& field : SliceFields(false)) fields.push_back(std::move(field));
  fields.emplace_back("versions", SliceVersionsSchema());
  return S::Named("AppState", S::Object(std::move(fields)));
}

// app.wait's answer: with `since`, the slices that passed it and their
// versions; with `sinceVersion`, only the version.
Schema AppWaitSchema() {
  std::vector<Field> fields = {{"version", S::Integer()}};
  for (Field& field : SliceFields(true)) fields.push_back(std::move(field));
  // Optional here, unlike in the other two shapes, because an answer to `sinceVersion` is just
  // {"version": 7}.
  fields.push_back(OptionalField("versions", SliceVersionsSchema()));
  return S::Named("AppWaitAnswer", S::Object(std::move(fields)));
}

}  // namespace stickwise
