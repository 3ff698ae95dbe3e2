#include "bridge/shapes.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "base/shape.h"
#include "base/text_run.h"
#include "data/command.h"
#include "data/profile_saving.h"
#include "views/assign_dialogs.h"
#include "views/assign_state.h"

namespace stickwise {
namespace {

using S = Schema;

Schema ControlKindSchema() {
  return S::Named("ControlKind", S::Enum({"button", "hat", "toggle", "axis"}));
}

Schema DeviceLayoutSchema() {
  return S::Named(
      "DeviceLayout",
      S::Object(
          {{"id", S::String()},
           {"name", S::String()},
           {"guidHint", S::String()},
           {"controls",
            S::Array(S::Named("DeviceControl",
                              S::Object({{"id", S::String()},
                                         {"label", S::String()},
                                         {"group", S::String()},
                                         {"kind", ControlKindSchema()}})))}}));
}

Schema DeviceDiagramSchema() {
  Schema spot = S::Object({{"x", S::Number()}, {"y", S::Number()}});
  return S::Named(
      "DeviceDiagram",
      S::Object({{"deviceId", S::String()},
                 {"views", S::Array(S::Named(
                               "DiagramView",
                               S::Object({{"label", S::String()},
                                          {"imageUrl", S::String()},
                                          {"hotspots", S::Map(spot)}})))}}));
}

Schema RunsSchema() { return SchemaOf<TextRuns>(); }

Schema ColumnSchema() {
  Schema other =
      S::Named("MapOther",
               S::Object({{"aircraft", S::String()}, {"name", S::String()}}));
  Schema row = S::Named("MapRow", S::Object({{"name", S::String()},
                                             {"group", S::String().OrNull()},
                                             {"twin", S::Boolean()},
                                             {"twins", S::Array(other)},
                                             {"partners", S::Array(other)},
                                             {"mapped", S::Boolean()},
                                             {"selected", S::Boolean()},
                                             {"justLinked", S::Boolean()},
                                             {"disabled", S::Boolean()},
                                             {"removable", S::Boolean()}}));
  return S::Named(
      "MapColumn",
      S::Object(
          {{"moduleId", S::String()},
           {"seatId", S::String()},
           {"aircraft", S::String()},
           {"seats",
            S::Array(S::Object({{"id", S::String()}, {"label", S::String()}}))},
           {"query", S::String()},
           {"category", S::String().OrNull()},
           {"loaded", S::Boolean()},
           {"locked", S::Boolean()},
           {"categories", S::Array(S::Object({{"value", S::String().OrNull()},
                                              {"label", S::String()}}))
                              .OrNull()},
           {"shownText", S::String().OrNull()},
           {"rows", S::Array(row)}}));
}

Schema AutoAssignSchema() {
  Schema option = S::Object(
      {{"right", S::String()}, {"why", S::String()}, {"ticked", S::Boolean()}});
  Schema item = S::Object({{"left", S::String()},
                           {"possibilities", S::String().OrNull()},
                           {"options", S::Array(option)}});
  Schema section = S::Named(
      "AutoAssignSection",
      S::Object({{"id", S::Enum({"exact", "concept"})},
                 {"label", S::String()},
                 {"open", S::Boolean()},
                 {"count", S::Integer()},
                 {"selectAll",
                  S::Object({{"text", S::String()},
                             {"ticked", S::String()},
                             {"rest", S::String()},
                             {"state", S::Enum({"all", "some", "none"})}})},
                 {"items", S::Array(item)}}));
  return S::Named("AutoAssign", S::Object({{"title", S::String()},
                                           {"empty", S::String().OrNull()},
                                           {"intro", RunsSchema().OrNull()},
                                           {"conceptToggle", S::String()},
                                           {"conceptOpen", S::Boolean()},
                                           {"sections", S::Array(section)},
                                           {"addLabel", S::String()},
                                           {"canAdd", S::Boolean()}}));
}

Schema PickerStateSchema() {
  return S::Named("PickerState",
                  S::Object({{"installs", S::Array(InstallRecordSchema())},
                             {"picked", S::String().OrNull()},
                             {"scanning", S::Boolean()},
                             {"progress", S::Object({{"scanned", S::Integer()},
                                                     {"kept", S::Integer()},
                                                     {"where", S::String()},
                                                     {"text", S::String()}})
                                              .OrNull()},
                             {"error", S::String().OrNull()}}));
}

// The seat slice: WindowModel::SeatJson.
Schema SeatSchema() {
  return S::Named("SeatCommands",
                  S::Object({{"aircraftId", S::String()},
                             {"seat", S::String()},
                             {"heading", S::String()},
                             {"summary", S::String()},
                             {"commands", S::Array(ListedCommandSchema())},
                             {"diagnostics", S::Array(S::String())}}));
}

// The window's view model as WindowModel::ToJson writes it.
Schema WindowStateSchema() {
  Schema type =
      S::Named("TypeFilter", S::Enum({"all", "jet", "prop", "helicopter"}));
  return S::Named(
      "WindowState",
      S::Object(
          {{"screen", S::Enum({"start", "main"})},
           {"busy", S::Boolean()},
           {"authoring", S::Boolean()},
           {"tab", S::Named("Tab", S::Enum({"assign", "map", "manual"}))},
           {"startError", S::String().OrNull()},
           {"pickers", S::Object({{"start", PickerStateSchema()},
                                  {"mods", PickerStateSchema()}})},
           {"topBar", S::Object({{"modules", S::Integer()},
                                 {"matched", S::Integer()},
                                 {"scanned", S::Integer()},
                                 {"demo", S::Boolean()},
                                 {"text", S::String()}})
                          .OrNull()},
           {"typeFilter", type},
           {"typeOptions",
            S::Array(S::Named("TypeOption",
                              S::Object({{"value", type},
                                         {"label", S::String()},
                                         {"count", S::Integer()},
                                         {"disabled", S::Boolean()}})))},
           {"aircraft", S::Array(S::Object({{"id", S::String()},
                                            {"displayName", S::String()}}))},
           {"selectedAircraft", S::String().OrNull()},
           {"showSeat", S::Boolean()},
           {"seats",
            S::Array(S::Object({{"id", S::String()}, {"label", S::String()}}))},
           {"selectedSeat", S::String().OrNull()},
           {"missingDialogOpen", S::Boolean()},
           {"moduleShopUrl", S::String()},
           {"supportAddress", S::String()},
           {"loading", S::Boolean()},
           {"loadError", S::String().OrNull()},
           {"seatLoaded", S::Boolean()},
           {"release",
            S::Object({{"version", S::String()}, {"date", S::String()}})}}));
}

Schema DialogsSchema() {
  return S::Named("Dialogs",
                  S::Object({{"detect", DetectStateSchema().OrNull()},
                             {"identify", IdentifyStateSchema().OrNull()}}));
}

// The slices in the order App writes them, `optional` for answers that
// carry only the slices that changed.
std::vector<Field> SliceFields(bool optional) {
  return {
      {"assign", AssignStateSchema(), optional},
      {"device", AssignDeviceSchema(), optional},
      {"dialogs", DialogsSchema(), optional},
      {"map", MapStateSchema(), optional},
      {"seat", SeatSchema().OrNull(), optional},
      {"sheet", PrintSheetSchema().OrNull(), optional},
      {"storage",
       S::Named("StorageState", S::Object({{"notice", S::String().OrNull()}})),
       optional},
      {"tuning", TuningStateSchema(), optional},
      {"window", WindowStateSchema(), optional}};
}

}  // namespace

Schema InstallRecordSchema() {
  return Schema::Named(
      "InstallRecord",
      Schema::Object({{"path", Schema::String()},
                      {"saved_games", Schema::String().OrNull()},
                      {"source", Schema::String()}}));
}

Schema TextRunsSchema() { return SchemaOf<TextRuns>(); }

Schema ConfirmationSchema() { return SchemaOf<Confirmation>(); }

Schema ExportOutcomeSchema() { return SchemaOf<ExportOutcome>(); }

Schema DetectedDeviceSchema() {
  return S::Named("DetectedDevice",
                  S::Object({{"name", S::String()},
                             {"vendorId", S::String().OrNull()},
                             {"productId", S::String().OrNull()},
                             {"source", S::String()},
                             {"layoutId", S::String().OrNull()},
                             {"active", S::Boolean()},
                             {"key", S::String()},
                             {"detail", S::String()}}));
}

Schema DetectStateSchema() {
  return S::Named("DetectState",
                  S::Object({{"open", S::Boolean()},
                             {"rows", S::Array(DetectedDeviceSchema())},
                             {"pickFromSystemList", S::Boolean()}}));
}

Schema UnsupportedDeviceSchema() { return SchemaOf<UnsupportedDevice>(); }

// The axis identification dialog: only {open: false} while closed.
Schema IdentifyStateSchema() {
  auto later = [](const char* name, Schema schema) {
    return OptionalField(name, std::move(schema));
  };
  return S::Named(
      "IdentifyState",
      S::Object(
          {{"open", S::Boolean()},
           later("layoutId", S::String()),
           later("step", S::Integer()),
           later("total", S::Integer()),
           later("done", S::Boolean()),
           later("control",
                 S::Object({{"id", S::String()}, {"label", S::String()}})
                     .OrNull()),
           later("prompt", S::String().OrNull()),
           later("progress", S::String().OrNull()),
           later("note", S::String().OrNull()),
           later("axes", S::Array(S::Object({{"index", S::Integer()},
                                             {"value", S::Number()},
                                             {"text", S::String()},
                                             {"caught", S::Boolean()},
                                             {"taken", S::Boolean()}}))),
           later("buttons", S::Array(S::Object({{"number", S::Integer()},
                                                {"pressed", S::Boolean()}}))),
           later("visible", S::String().OrNull()),
           later("canAccept", S::Boolean()),
           later("canRetry", S::Boolean()),
           later("summary", S::String().OrNull())}));
}

Schema AssignStateSchema() { return SchemaOf<AssignState>(); }

Schema TuningStateSchema() {
  Schema slider = S::Named("TuningSlider", S::Object({{"field", S::String()},
                                                      {"label", S::String()},
                                                      {"min", S::Number()},
                                                      {"max", S::Number()},
                                                      {"step", S::Number()},
                                                      {"value", S::Number()},
                                                      {"shown", S::String()}}));
  Schema point =
      S::Named("TuningPoint",
               S::Object({{"value", S::Number()}, {"label", S::String()}}));
  return S::Named(
      "TuningState",
      S::Object(
          {{"rows", S::Array(S::Named("TuningPanel",
                                      S::Object({{"key", S::String()},
                                                 {"control", S::String()},
                                                 {"target", S::String()},
                                                 {"sliders", S::Array(slider)},
                                                 {"invert", S::Boolean()},
                                                 {"slider", S::Boolean()},
                                                 {"userCurve", S::Boolean()},
                                                 {"points", S::Array(point)},
                                                 {"curve", S::String()}})))}}));
}

Schema AssignDeviceSchema() {
  return S::Named(
      "AssignDevice",
      S::Object(
          {{"options", S::Array(S::Named("DeviceOption",
                                         S::Object({{"id", S::String()},
                                                    {"name", S::String()}})))},
           {"layout", DeviceLayoutSchema()},
           {"diagram", DeviceDiagramSchema().OrNull()},
           {"accepts", S::Object({{"axis", S::Array(S::String())},
                                  {"button", S::Array(S::String())}})}}));
}

Schema PrintSheetSchema() {
  Schema row = S::Named(
      "SheetRow",
      S::Object({{"number", S::Integer().OrNull()},
                 {"control", S::String()},
                 {"label", S::String()},
                 {"free", S::Boolean()},
                 {"commands",
                  S::Array(S::Named("SheetCommand",
                                    S::Object({{"reformers", S::String()},
                                               {"name", S::String()},
                                               {"tuned", S::Boolean()}})))}}));
  Schema dot = S::Named("SheetDot", S::Object({{"control", S::String()},
                                               {"number", S::Integer()},
                                               {"x", S::Number()},
                                               {"y", S::Number()},
                                               {"bound", S::Boolean()}}));
  return S::Named(
      "PrintSheet",
      S::Object({{"title", S::String()},
                 {"subtitle", S::String()},
                 {"sections",
                  S::Array(S::Named("SheetSection",
                                    S::Object({{"label", S::String()},
                                               {"imageUrl", S::String()},
                                               {"dots", S::Array(dot)},
                                               {"key", S::Array(row)}})))},
                 {"table",
                  S::Named("SheetTable", S::Object({{"heading", S::String()},
                                                    {"rows", S::Array(row)}}))
                      .OrNull()},
                 {"nothingBound", S::Boolean()}}));
}

Schema MapStateSchema() {
  auto later = [](const char* name, Schema schema) {
    return OptionalField(name, std::move(schema));
  };
  // Only {open: false} while the tab is not shown.
  return S::Named(
      "MapState",
      S::Object(
          {{"open", S::Boolean()},
           later("stats", S::Object({{"groups", S::String()},
                                     {"commands", S::String()}})),
           later("hideIdentical", S::Boolean()),
           later("hideIdenticalLabel", S::String()),
           later("hideMapped", S::Boolean()),
           later("onlyMapped", S::Boolean()),
           later("canAutoAssign", S::Boolean()),
           later("canExport", S::Boolean()),
           later("canClear", S::Boolean()),
           later("clearPrompt", S::String()),
           later("notice", S::String().OrNull()),
           later("sameName", RunsSchema().OrNull()),
           later("step",
                 S::Object({{"number", S::Integer()}, {"runs", RunsSchema()}})),
           later("picked", S::String().OrNull()),
           later("columns", S::Array(ColumnSchema())),
           later("aircraft", S::Array(S::Object({{"id", S::String()},
                                                 {"name", S::String()}}))),
           later("autoAssign", AutoAssignSchema().OrNull())}));
}

Schema ListedCommandSchema() { return SchemaOf<Command>(); }

Schema AppChangesSchema(std::vector<Field> more) {
  std::vector<Field> fields = {{"version", S::Integer()}};
  for (Field& field : SliceFields(true)) fields.push_back(std::move(field));
  fields.emplace_back("versions", SliceVersionsSchema());
  // "AppChangesWithExport" for {export}, "AppChangesWithPath" for {path}.
  std::string name = "AppChanges";
  if (!more.empty()) {
    std::string extra = more.front().name;
    if (!extra.empty()) extra[0] = static_cast<char>(std::toupper(extra[0]));
    name += "With" + extra;
  }
  for (Field& field : more) fields.push_back(std::move(field));
  return S::Named(std::move(name), S::Object(std::move(fields)));
}

Schema SliceVersionsSchema() {
  return S::Named("SliceVersions", S::Map(S::Integer()));
}

Schema AppStateSchema() {
  std::vector<Field> fields = {{"version", S::Integer()}};
  for (Field& field : SliceFields(false)) fields.push_back(std::move(field));
  fields.emplace_back("versions", SliceVersionsSchema());
  return S::Named("AppState", S::Object(std::move(fields)));
}

// app.wait's answer: with `since`, the slices that passed it and their
// versions; with `sinceVersion`, only the version.
Schema AppWaitSchema() {
  std::vector<Field> fields = {{"version", S::Integer()}};
  for (Field& field : SliceFields(true)) fields.push_back(std::move(field));
  fields.push_back(OptionalField("versions", SliceVersionsSchema()));
  return S::Named("AppWaitAnswer", S::Object(std::move(fields)));
}

}  // namespace stickwise
