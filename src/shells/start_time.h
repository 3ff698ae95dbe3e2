// How long the process has been running, for the start-up figures the
// desktop window prints in its smoke test.
#pragma once

#include <optional>
#include <string_view>

namespace stickwise {

// Milliseconds since the kernel started this process, so the figure includes
// loading the program and its libraries. Without a readable /proc, counts
// from the static initialisation of the program instead.
long long MillisecondsSinceStart();

// The start time (field 22, in clock ticks since boot) in the text of a
// /proc/PID/stat file; nullopt when the text has no such field. The command
// name (field 2) may hold spaces and parentheses: the fields after its last
// closing parenthesis start with field 3.
std::optional<long long> StartTicksOfStat(std::string_view stat);

}  // namespace stickwise
