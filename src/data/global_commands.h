// The simulator's numbers for its global commands: the iCommand... symbols
// that command lines send (`down = iCommandPlaneGear`, `action =
// iCommandPlanePitch`) and that a profile key spells as a number. The
// simulator defines them in its engine, not in any Lua file, so an
// installation states only the few that some module's command_defs.lua
// repeats. The table (global_commands.tsv beside this file) holds the
// discrete commands 1 to 1,661 and the analogue axes 2,001 to 2,151, taken
// from two versions of the engine's own enumeration where they agree; the
// build turns it into a sorted array, so a lookup reads no file.
//
// Pure; any thread.
#pragma once

#include <optional>
#include <string_view>

namespace stickwise {

// The number of the global command `symbol` (written as the command lines
// write it, for example "iCommandPlaneGear"), or nullopt when the table
// does not hold it.
std::optional<double> GlobalCommandNumber(std::string_view symbol);

}  // namespace stickwise
