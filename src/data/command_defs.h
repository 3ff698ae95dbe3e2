// The numbers a module's cockpit definition files give to command symbols
// (Cockpit/command_defs.lua) and to cockpit devices (Cockpit/devices.lua),
// read line by line without running Lua. Profile keys are built from these
// numbers (see derivation.h).
//
// Pure functions; any thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace stickwise {

// How a number was obtained. kStated: written in a file (the module's own,
// or the numbers all modules agree on). kTable: the simulator's own number
// for a global command (data/global_commands.h); like a stated number it
// involves no counting. kCounted: obtained by counting counter() calls,
// which is exact only when they are counted in the same order and from the
// same start as the simulator counts them. Listed from the surest.
enum class Provenance { kStated, kTable, kCounted };

// "stated", "table", "counted".
std::string_view ProvenanceName(Provenance provenance);

// Maps by symbol, searchable with a string_view.
template <class T>
using SymbolMap = std::map<std::string, T, std::less<>>;

struct CommandSymbols {
  // "table.entry" (for example "device_commands.Button_1") to its number.
  SymbolMap<double> commands;
  // "iCommand" + the file's name for a simulator-wide command (for example
  // "iCommandPlaneGear") to its number.
  SymbolMap<double> globals;
  // Every symbol of either map to how its number was obtained.
  SymbolMap<Provenance> provenance;
};

// Reads command_defs.lua. Two layouts are understood:
// - the table form: `start_command = N`, `count = start_command`, tables
//   opened by `name = {` whose entries are `X = start_command + N` or
//   `X = counter()`, and simulator-wide commands written `X = N,` (recorded
//   as the global iCommandX); a later assignment replaces an earlier one;
// - the counter-reset form (a file with both `device_subcommands =` and
//   `reset_counter(`): `X = reset_counter(N)`, `X = counter()` and `X = N,`,
//   every symbol recorded as device_commands.X, the first assignment winning.
// Lines of any other shape are skipped. Never fails.
CommandSymbols ParseCommandDefs(std::string_view text);

// ParseCommandDefs(text).globals, without recording the table entries (for
// collecting the numbers shared by all modules).
SymbolMap<double> ParseCommandGlobals(std::string_view text);

// Cockpit device name (for example "UFC") to its number.
using DeviceNumbers = SymbolMap<double>;

// Reads devices.lua: `devices["X"] = N` and `devices["X"] = counter()`, the
// counter starting at 0 and set by `local count = N`. Never fails.
DeviceNumbers ParseDevices(std::string_view text);

}  // namespace stickwise
