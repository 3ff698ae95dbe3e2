/*
 * Puts the assignment view's actions on the command table: choosing devices and controls, binding,
 * tuning, loading and transferring profiles, and saving. Most commands are intents that turn JSON
 * arguments into the view's types, refuse negative indexes and answer the slices that changed. Two
 * groups bypass that path: the axis marker only reads the view and the live input, and the save
 * commands share one ExportFlow and can answer more than the slices. Handlers run long after
 * registration, so what they capture by reference or pointer has to live as long as they do.
 */
#include "bridge/assign_commands.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/folder_browser.h"
#include "base/platform.h"
#include "bridge/dispatch.h"
#include "bridge/intents.h"
#include "bridge/shapes.h"
#include "controllers/input_monitor.h"
#include "data/profile_saving.h"
#include "data/settings_records.h"
#include "views/app.h"
#include "views/axis_tuning.h"
#include "views/export_flow.h"

namespace stickwise {
namespace {

using S = Schema;

// A file the page read for the user: its name, and its text unless it was
// too large to send.
const std::vector<ArgSpec>& ChosenFileArgs() {
  // Built once, on the first call, and shared by the commands that take a file. AddIntent takes
  // its arguments by value, so each command gets its own copy and this one stays whole.
  static const std::vector<ArgSpec> args = {
      {"fileName", S::String()}, OptionalArg("text", S::String().OrNull())};
  return args;
}

void AddIntent(CommandTable& table, App& app, std::string name,
               std::vector<ArgSpec> args,
               std::function<Status(AssignView&, const Args&)> intent) {
  AddViewIntent<AssignView>(table, app, std::move(name), std::move(args),
                            std::move(intent));
}

// Refuses a negative number before the cast, since -1 as a size_t would be a huge index. Only the
// lower end is checked here; this function does not know how many commands there are.
Result<size_t> CommandIndex(const Args& args) {
  long long index = args.Int("command");
  if (index < 0) return Error("There is no command " + std::to_string(index));
  return static_cast<size_t>(index);
}

// A field that is missing, null or not a string gives nullopt, so callers need not tell these
// cases apart.
std::optional<std::string> TextField(const Json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Registers an intent that takes no arguments and cannot fail: the given member function is called
// on the view and the answer is Ok. A method that returns a Status does not fit this signature and
// needs AddIntent, as assign.transfer_apply does.
void Simple(CommandTable& table, App& app, const char* name,
            void (AssignView::*intent)()) {
  AddIntent(table, app, name, {},
            [intent](AssignView& view, const Args&) -> Status {
              (view.*intent)();
              return Ok();
            });
}

// Where the live input of an axis falls on its tuning graph: `value` and
// `marker` are null while the device sends nothing.
struct AxisMarker {
  std::string key;
  std::string control;
  std::optional<double> value;
  std::optional<GraphPoint> marker;
  static constexpr const char* kShapeName = "AxisMarker";
  // Ties each name in the answer to its member. The page reads these names, so renaming one
  // changes the command's answer even if the member keeps its name.
  static auto Fields() {
    return std::tuple(Member("key", &AxisMarker::key),
                      Member("control", &AxisMarker::control),
                      Member("value", &AxisMarker::value),
                      Member("marker", &AxisMarker::marker));
  }
};

}  // namespace

// A plain query, registered with table.Add and not as an intent, because it changes nothing and
// answers its own shape instead of slices. Both `app` and `monitor` are captured by reference and
// must outlive the handler.
void RegisterAxisMarkerCommand(CommandTable& table, App& app,
                               const InputMonitor& monitor) {
  table.Add(
      "assign.axis_marker", {{"key", S::String()}, {"control", S::String()}},
      SchemaOf<AxisMarker>(),
      [&app, &monitor](const Args& args) -> Result<Json> {
        const std::string& key = args.Str("key");
        const std::string& control = args.Str("control");
        // The device id and the filter are read in one ReadAssign call, so both belong to the same
        // state of the view. Two separate reads could pair one device's id with another device's
        // filter if the selection changed in between. make_pair stores the id by value, so it
        // stays valid after the callback returns.
        auto [device_id, filter] = app.ReadAssign([&](const AssignView& view) {
          return std::make_pair(view.device().id,
                                view.TuningFilter(key, control));
        });
        // No filter means there is no axis binding to tune for this key and control, which is an
        // error. A silent device is not: it gives an answer with nulls.
        if (!filter) {
          return Error("No axis binding of " + key + " on " + control +
                       " to tune");
        }
        AxisMarker answer{key, control, monitor.AxisValue(device_id, control),
                          std::nullopt};
        // The marker is worked out only from a real input value, so `value` and `marker` are
        // either both set or both null.
        if (answer.value)
          answer.marker = MarkerPosition(*filter, *answer.value);
        return ToJson(answer);
      });
}

// Registers the intents first, then the three save commands that share one flow. The lambdas
// capture nothing unless they need the App, the flow or the table; the view is handed to them at
// each call.
void RegisterAssignCommands(CommandTable& table, App& app,
                            const SavedGamesLocator& saved_games) {
  AddIntent(table, app, "assign.select_device", {{"deviceId", S::String()}},
            [](AssignView& view, const Args& args) -> Status {
              view.SelectDevice(args.Str("deviceId"));
              return Ok();
            });
  // The optional goes to the view as it is, so the page can also send a call that names no
  // control.
  AddIntent(table, app, "assign.select_control",
            {OptionalArg("control", S::String().OrNull())},
            [](AssignView& view, const Args& args) {
              return view.SelectControl(args.OptStr("control"));
            });
  AddIntent(table, app, "assign.set_mode", {{"mode", S::String()}},
            [](AssignView& view, const Args& args) {
              return view.SetMode(args.Str("mode"));
            });
  AddIntent(table, app, "assign.set_search", {{"text", S::String()}},
            [](AssignView& view, const Args& args) -> Status {
              view.SetSearch(args.Str("text"));
              return Ok();
            });
  AddIntent(table, app, "assign.set_category",
            {OptionalArg("category", S::String().OrNull())},
            [](AssignView& view, const Args& args) -> Status {
              view.SetCategory(args.OptStr("category"));
              return Ok();
            });
  AddIntent(table, app, "assign.set_unassigned_only", {{"on", S::Boolean()}},
            [](AssignView& view, const Args& args) -> Status {
              view.SetUnassignedOnly(args.Bool("on"));
              return Ok();
            });
  AddIntent(table, app, "assign.drag_start", {{"command", S::Integer()}},
            [](AssignView& view, const Args& args) -> Status {
              // The index is checked before the view is called, so a negative one leaves the drag
              // state alone.
              auto index = CommandIndex(args);
              if (!index) return Error(index.error());
              return view.StartDrag(*index);
            });
  Simple(table, app, "assign.drag_end", &AssignView::EndDrag);
  AddIntent(table, app, "assign.drop",
            {{"command", S::Integer()}, {"control", S::String()}},
            [](AssignView& view, const Args& args) -> Status {
              auto index = CommandIndex(args);
              if (!index) return Error(index.error());
              return view.Drop(*index, args.Str("control"));
            });
  AddIntent(table, app, "assign.pick_command", {{"command", S::Integer()}},
            [](AssignView& view, const Args& args) -> Status {
              auto index = CommandIndex(args);
              if (!index) return Error(index.error());
              return view.PickCommand(*index);
            });
  Simple(table, app, "assign.confirm_bind", &AssignView::ConfirmBind);
  Simple(table, app, "assign.cancel_bind", &AssignView::CancelBind);
  AddIntent(table, app, "assign.unbind",
            {{"key", S::String()}, {"control", S::String()}},
            [](AssignView& view, const Args& args) -> Status {
              view.Unbind(args.Str("key"), args.Str("control"));
              return Ok();
            });
  // Changes one field of a binding's tuning. The type of `value` depends on `field`, so the schema
  // accepts any JSON and the raw value goes on to Tune. `index` is for fields that have several
  // points, such as the user curve.
  AddIntent(table, app, "assign.tune",
            {{"key", S::String()},
             {"control", S::String()},
             {"field", S::String()},
             {"value", S::Any()},
             OptionalArg("index", S::Integer())},
            [](AssignView& view, const Args& args) -> Status {
              TuningChange change;
              change.field = args.Str("field");
              change.value = args.Raw("value");
              // Without the argument, change.index stays as TuningChange sets it. An index of -1
              // is refused with "The user curve has no point -1".
              if (args.Has("index")) {
                long long index = args.Int("index");
                if (index < 0) {
                  return Error("The user curve has no point " +
                               std::to_string(index));
                }
                change.index = static_cast<size_t>(index);
              }
              return view.Tune(args.Str("key"), args.Str("control"), change);
            });
  AddIntent(table, app, "assign.reset_tuning",
            {{"key", S::String()}, {"control", S::String()}},
            [](AssignView& view, const Args& args) {
              return view.ResetTuning(args.Str("key"), args.Str("control"));
            });
  AddIntent(table, app, "assign.load_profile", ChosenFileArgs(),
            [](AssignView& view, const Args& args) -> Status {
              view.LoadProfile(args.Str("fileName"), args.OptStr("text"));
              return Ok();
            });
  AddIntent(
      table, app, "assign.start_from", {{"index", S::Integer()}},
      [](AssignView& view, const Args& args) -> Status {
        long long index = args.Int("index");
        // Checked before the cast below, which would turn -1 into a huge index.
        if (index < 0) {
          return Error("There is no stock layout " + std::to_string(index));
        }
        return view.StartFromStock(static_cast<size_t>(index));
      });
  AddIntent(table, app, "assign.copy_from", ChosenFileArgs(),
            [](AssignView& view, const Args& args) -> Status {
              view.CopyFrom(args.Str("fileName"), args.OptStr("text"));
              return Ok();
            });
  AddIntent(
      table, app, "assign.transfer_choose",
      {{"proposal", S::Integer()},
       OptionalArg("option", S::Integer().OrNull())},
      [](AssignView& view, const Args& args) -> Status {
        long long proposal = args.Int("proposal");
        std::optional<size_t> option;
        // A null option leaves `option` empty, which is a valid call and reaches the view as no
        // target. A negative one is refused. This check comes before the one on the row, so if
        // both numbers are negative the error names the choice.
        if (std::optional<long long> o = args.OptInt("option")) {
          if (*o < 0) return Error("No choice " + std::to_string(*o));
          option = static_cast<size_t>(*o);
        }
        if (proposal < 0) {
          return Error("The transfer has no row " + std::to_string(proposal));
        }
        return view.ChooseTransferTarget(static_cast<size_t>(proposal), option);
      });
  // Returns the view's own Status, so a transfer that cannot be applied is reported to the page.
  AddIntent(
      table, app, "assign.transfer_apply", {},
      [](AssignView& view, const Args&) { return view.ApplyTransferReview(); });
  Simple(table, app, "assign.transfer_cancel", &AssignView::CancelTransfer);
  Simple(table, app, "assign.clear_all", &AssignView::ClearAll);
  Simple(table, app, "assign.discard_restored", &AssignView::DiscardRestored);
  Simple(table, app, "assign.keep_going", &AssignView::KeepGoing);
  AddIntent(table, app, "assign.pictures_loaded",
            {{"deviceId", S::String()}, {"labels", S::Array(S::String())}},
            [](AssignView& view, const Args& args) -> Status {
              std::vector<std::string> labels;
              // get<std::string> needs each label to be a string, which is what the schema
              // declares for the array.
              for (const Json& label : args.Raw("labels")) {
                labels.push_back(label.get<std::string>());
              }
              view.PicturesLoaded(args.Str("deviceId"), labels);
              return Ok();
            });
  // The device as a detect.choose answer gives it; only the fields read
  // here are declared.
  AddIntent(
      table, app, "assign.pick_detected",
      {{"device",
        S::Named(
            "DetectedDeviceInput",
            S::Object({{"name", S::String()},
                       OptionalField("vendorId", S::String().OrNull()),
                       OptionalField("productId", S::String().OrNull()),
                       OptionalField("source", S::String()),
                       OptionalField("layoutId", S::String().OrNull())}))}},
      [](AssignView& view, const Args& args) -> Status {
        // The object is read field by field: {"name": "Pad", "vendorId": null} gives a device
        // named "Pad" with no vendor id, no product id, no layout id and the source "hid".
        const Json& raw = args.Raw("device");
        DetectedDevice device;
        device.name = TextField(raw, "name").value_or("");
        device.vendor_id = TextField(raw, "vendorId");
        device.product_id = TextField(raw, "productId");
        // Only the name and the source get a fallback. The ids and the layout stay empty when
        // absent, so the view can tell an unknown id from an empty text.
        device.source = TextField(raw, "source").value_or("hid");
        device.layout_id = TextField(raw, "layoutId");
        view.PickDetected(device);
        return Ok();
      });
  Simple(table, app, "assign.close_unsupported", &AssignView::CloseUnsupported);
  AddIntent(table, app, "assign.close_confirmation",
            {{"dontShowAgain", S::Boolean()}},
            [&app](AssignView& view, const Args& args) -> Status {
              // The App is captured because this setting is written to its settings store, not
              // through the view. An unticked box writes nothing, so it does not turn the dialog
              // back on.
              if (args.Bool("dontShowAgain"))
                SetExportDialogOff(app.settings());
              view.CloseConfirmation();
              return Ok();
            });

  // The save flow. It lives as long as the table's handlers that share it.
  auto flow = std::make_shared<ExportFlow>(app, saved_games);
  // The handlers ask the table for its shell at each call, not at registration, so a shell set
  // later is still found. They hold the table's address, so the table must not move once these
  // commands are registered.
  const CommandTable* commands = &table;
  // The schema of a question for a path, or null when there is none. Both commands that can ask
  // for one share it.
  const Schema asks = SchemaOf<PathRequest>().OrNull();
  // Added directly and not through AddIntent, because the answer carries pathRequest beside the
  // changed slices. The handler holds a share of the flow, which keeps it alive after this
  // function returns.
  table.Add(
      "assign.choose_folder", {OptionalArg("folder", S::String().OrNull())},
      AppChangesSchema({{"pathRequest", asks}}),
      [flow, commands](const Args& args) -> Result<Json> {
        return flow->ChooseFolder(commands->shell(), args.OptStr("folder"));
      });
  table.Add("assign.use_dcs_folder", {}, AppChangesSchema(),
            [flow](const Args&) { return flow->UseDcsFolder(); });
  // The extra field "export" comes first on purpose of the name: it makes the schema
  // "AppChangesWithExport". With pathRequest first it would be called "AppChangesWithPathRequest",
  // the name assign.choose_folder already uses for a different set of fields.
  table.Add("assign.export", {OptionalArg("path", S::String().OrNull())},
            AppChangesSchema(
                {{"export", ExportOutcomeSchema()}, {"pathRequest", asks}}),
            [flow, commands](const Args& args) -> Result<Json> {
              return flow->Export(commands->shell(), args.OptStr("path"));
            });
}

}  // namespace stickwise
