// `stickwise commands FOLDER... --module ID [--seat ID]`: one seat's command
// list on the command line, for power users and for checks.
//
// Scans each FOLDER as an installation (in order, later folders' files
// joining and replacing earlier ones as when folders are added in the
// window), builds the catalogue, collects the shared command numbers and
// loads the seat (the module's default seat when --seat is not given).
// Prints one JSON object on one line, with a final line feed: the seat's fields
// ("aircraft", "seat", "commands", "categories", "derivation",
// "stockLayouts", "diagnostics": what the seat's files lack) followed by
// "counts": {"total", "keyed", "bySource": {"stock", "derived", "user"}}.
//
// `args` are the words after "commands". Answers 0 on success; on bad input
// (no folder, no --module, an unknown option, a folder that cannot be
// scanned, a module or seat that is not there, a file that cannot be read)
// writes one line to `err` and answers 2.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "data/command_loader.h"

namespace stickwise {

// Scans `folders` in order, builds one catalogue and loads the seat as the
// window does (the default seat when `seat_id` is empty; the shared command
// numbers when they can be collected). Failure: the scan's message, "no
// module ID in the folders given", or the loader's message.
Result<LoadedSeat> LoadSeatFromFolders(const std::vector<std::string>& folders,
                                       const std::string& module_id,
                                       std::optional<std::string> seat_id);

int CommandsCli(const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err);

}  // namespace stickwise
