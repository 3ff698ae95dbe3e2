/*
 * Turns the `map.` commands into calls on the App's CommandMapView. Registration goes through thin
 * layers: commands on one column pass through AddColumnIntent, argument-free ones through Simple,
 * and both end in AddIntent, which fixes the view type for AddViewIntent. At call time the App
 * hands the view to the stored function, and the Status it returns decides between an answer and
 * an error message. map.export is registered on the table directly, because it reads the view,
 * saves a file and adds a field to the answer.
 */
#include "bridge/map_commands.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text_run.h"
#include "bridge/dispatch.h"
#include "bridge/intents.h"
#include "bridge/shapes.h"
#include "data/profile_saving.h"
#include "views/app.h"

namespace stickwise {
namespace {

using S = Schema;

// Fixes the template's view type, so that the lambdas below convert to one std::function signature
// without naming CommandMapView at each call.
void AddIntent(CommandTable& table, App& app, std::string name,
               std::vector<ArgSpec> args,
               std::function<Status(CommandMapView&, const Args&)> intent) {
  AddViewIntent<CommandMapView>(table, app, std::move(name), std::move(args),
                                std::move(intent));
}

// Rejects a negative number before the cast, since -1 as a size_t would become a huge index. There
// is no upper bound here: column 7 passes through as 7, and the view method receives it as it is.
Result<size_t> ColumnOf(const Args& args, const char* name = "column") {
  long long column = args.Int(name);
  if (column < 0) return Error("No column " + std::to_string(column));
  return static_cast<size_t>(column);
}

// An intent on one column.
void AddColumnIntent(
    CommandTable& table, App& app, std::string name, std::vector<ArgSpec> args,
    std::function<Status(CommandMapView&, size_t, const Args&)> intent) {
  // The column spec goes in front of the command's own, so map.set_seat ends up declaring column,
  // then seatId. Callers of this function must not list column themselves.
  args.insert(args.begin(), ArgSpec("column", S::Integer()));
  AddIntent(table, app, std::move(name), std::move(args),
            [intent](CommandMapView& view, const Args& args) -> Status {
              // A bad column ends the command before the view is touched: column -1 answers "No
              // column -1" and `intent` is not called.
              Result<size_t> column = ColumnOf(args);
              if (!column) return Error(column.error());
              return intent(view, *column, args);
            });
}

// Adapts a member function that takes nothing and returns nothing, so such a command answers Ok
// once the method returns. A view method that returns a Status needs AddIntent instead, or its
// error would be lost.
void Simple(CommandTable& table, App& app, const char* name,
            void (CommandMapView::*intent)()) {
  AddIntent(table, app, name, {},
            [intent](CommandMapView& view, const Args&) -> Status {
              (view.*intent)();
              return Ok();
            });
}

}  // namespace

void RegisterMapCommands(CommandTable& table, App& app) {
  AddColumnIntent(table, app, "map.set_aircraft", {{"moduleId", S::String()}},
                  [](CommandMapView& view, size_t column, const Args& args) {
                    return view.SetAircraft(column, args.Str("moduleId"));
                  });
  AddColumnIntent(table, app, "map.set_seat", {{"seatId", S::String()}},
                  [](CommandMapView& view, size_t column, const Args& args) {
                    return view.SetSeat(column, args.Str("seatId"));
                  });
  AddColumnIntent(table, app, "map.set_search", {{"text", S::String()}},
                  [](CommandMapView& view, size_t column, const Args& args) {
                    return view.SetSearch(column, args.Str("text"));
                  });
  // The category may be left out or sent as null, hence OptStr below, where the other column
  // commands read a required string with Str.
  AddColumnIntent(table, app, "map.set_category",
                  {OptionalArg("category", S::String().OrNull())},
                  [](CommandMapView& view, size_t column, const Args& args) {
                    return view.SetCategory(column, args.OptStr("category"));
                  });
  AddIntent(table, app, "map.set_filter",
            {{"filter", S::String()}, {"on", S::Boolean()}},
            [](CommandMapView& view, const Args& args) -> Status {
              const std::string& filter = args.Str("filter");
              const bool on = args.Bool("on");
              // Names are compared exactly, including case. "hidemapped" matches no branch and
              // answers "No filter hidemapped", with no setter called.
              if (filter == "hideIdentical") {
                view.SetHideIdentical(on);
              } else if (filter == "hideMapped") {
                view.SetHideMapped(on);
              } else if (filter == "onlyMapped") {
                view.SetOnlyMapped(on);
              } else {
                return Error("No filter " + filter);
              }
              return Ok();
            });
  AddColumnIntent(table, app, "map.click", {{"name", S::String()}},
                  [](CommandMapView& view, size_t column, const Args& args) {
                    return view.Click(column, args.Str("name"));
                  });
  Simple(table, app, "map.cancel_pick", &CommandMapView::CancelPick);
  AddIntent(table, app, "map.drop",
            {{"fromColumn", S::Integer()},
             {"fromName", S::String()},
             {"toColumn", S::Integer()},
             {"toName", S::String()}},
            [](CommandMapView& view, const Args& args) -> Status {
              // Both columns are converted before Drop runs, so a valid fromColumn with a negative
              // toColumn changes nothing.
              Result<size_t> from = ColumnOf(args, "fromColumn");
              if (!from) return Error(from.error());
              Result<size_t> to = ColumnOf(args, "toColumn");
              if (!to) return Error(to.error());
              return view.Drop(*from, args.Str("fromName"), *to,
                               args.Str("toName"));
            });
  AddColumnIntent(table, app, "map.remove", {{"name", S::String()}},
                  [](CommandMapView& view, size_t column, const Args& args) {
                    return view.Remove(column, args.Str("name"));
                  });
  Simple(table, app, "map.clear", &CommandMapView::ClearPairs);
  // The lambda returns what OpenAutoAssign returns, so a failure there reaches the caller as the
  // command's error.
  AddIntent(
      table, app, "map.auto_assign", {},
      [](CommandMapView& view, const Args&) { return view.OpenAutoAssign(); });
  Simple(table, app, "map.close_auto_assign", &CommandMapView::CloseAutoAssign);
  AddIntent(
      table, app, "map.tick",
      {{"left", S::String()}, {"right", S::String()}, {"on", S::Boolean()}},
      [](CommandMapView& view, const Args& args) {
        return view.Tick(args.Str("left"), args.Str("right"), args.Bool("on"));
      });
  AddIntent(table, app, "map.tick_section",
            {{"section", S::String()}, {"on", S::Boolean()}},
            [](CommandMapView& view, const Args& args) {
              return view.TickSection(args.Str("section"), args.Bool("on"));
            });
  Simple(table, app, "map.toggle_concept",
         &CommandMapView::ToggleConceptSection);
  AddIntent(table, app, "map.add_ticked", {},
            [](CommandMapView& view, const Args&) { return view.AddTicked(); });

  // The handler keeps the table's address and asks it for the shell on each call, not at
  // registration. The table must therefore stay at this address for as long as the command can
  // run.
  const CommandTable* commands = &table;
  table.Add(
      "map.export", {}, AppChangesSchema({{"path", S::String()}}),
      [&app, commands](const Args&) -> Result<Json> {
        // The text leaves the callback as a string of its own, so the save below runs outside
        // ReadMap. The optional tells a closed map (nullopt) from an open one whose export text
        // happens to be empty.
        std::optional<std::string> text =
            app.ReadMap([](const CommandMapView& view) {
              return view.is_open()
                         ? std::optional<std::string>(view.ExportText())
                         : std::nullopt;
            });
        if (!text) return Error("The command map is not open");
        SaveServices services = SaveServicesFor(commands->shell());
        Result<std::string> path = services.download("command-map.json", *text);
        // A failed save returns here, before the intent below, so the caller gets the save's
        // message and no slices.
        if (!path) return Error(path.error());
        // An intent that does nothing is run for its answer: it yields the same slices object as
        // the other map commands, to which the path can be added.
        Result<Json> answer =
            app.Intent<CommandMapView>([](CommandMapView&) { return Ok(); });
        // The path is written only into a successful answer. On failure `answer` holds an error
        // and no object to extend, and it is returned unchanged.
        if (answer) (*answer)["path"] = *path;
        return answer;
      });
}

}  // namespace stickwise
