// The command map tab's intents on the bridge. Each answers the slices of
// the application state it changed (the `map` slice: CommandMapView), or
// fails with one message. Columns are numbered from 0.
//   map.set_aircraft {column, moduleId}   map.set_seat {column, seatId}
//   map.set_search {column, text}         map.set_category {column, category?}
//   map.set_filter {filter, on}           filter: "hideIdentical",
//                                         "hideMapped" or "onlyMapped"
//   map.click {column, name}              map.cancel_pick {}
//   map.drop {fromColumn, fromName, toColumn, toName}
//   map.remove {column, name}             "×"
//   map.clear {}                          "Clear my pairs", once the page's
//                                         confirmation prompt said yes
//   map.export {}                         writes command-map.json into the
//                                         user's downloads; answers the
//                                         slices and {path}
//   map.auto_assign {}                    map.close_auto_assign {}
//   map.tick {left, right, on}            map.tick_section {section, on}
//   map.toggle_concept {}                 map.add_ticked {}
//
// Thread safety: handlers may run on any bridge thread at once.
#pragma once

#include "base/schema.h"

namespace stickwise {

class App;
class CommandTable;

// `app` and `table` must outlive the table's use. The download goes through
// the shell attached to the table.
void RegisterMapCommands(CommandTable& table, App& app);

}  // namespace stickwise
