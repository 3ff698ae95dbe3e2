// `stickwise catalogue FOLDER...`: lists the aircraft of one or more
// installation folders as JSON, the way the window's catalogue sees them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace stickwise {

// Scans each folder in turn (the installation scan with the input-file
// filter), builds one catalogue from all their files in order, and prints to
// `out` one JSON object: `modules` in listing order, each with `id`,
// `displayName`, `type` ("jet", "prop", "helicopter"), `seats` ({`id`,
// `label`}) and `defaultSeat`; then `scanned`, `matched` and
// `sharedCommandNumbers`. Reads every seat's default.lua to classify types.
// Answers 0; on bad input (no folder given, a folder that is not there)
// prints one message to `err`, prints nothing to `out` and answers 2.
int CatalogueCli(const std::vector<std::string>& folders, std::ostream& out,
                 std::ostream& err);

}  // namespace stickwise
