// Profile keys derived from a module's cockpit definition files, and the
// grading that decides whether they may be used.
//
// Many modules ship no stock profiles, so their commands would have no keys
// and could not be bound. Every command line names the symbols it sends
// (down = device_commands.Button_3, cockpit_device_id = devices.UFC, ...);
// command_defs.lua and devices.lua give those symbols numbers, and the key is
// built from the numbers in the simulator's key format. A wrong key makes a
// profile that looks right and that the simulator silently ignores, so the
// derived keys are compared with every key the simulator itself wrote (the
// seat's stock profiles and those of the module's other seats) and with a
// built-in list of hand-validated derivations before they are given out.
//
// Key format: numbers in JavaScript's shortest form (1, -1, 0.5), "nil" for
// an absent value.
//   axis command: a{action}cd{device}                      a2001cdnil
//   key command:  d{down}p{pressed}u{up}cd{device}vd{value_down}
//                 vp{value_pressed}vu{value_up}   d3001pnilu3002cd12vd1vpnilvu0
//
// Pure functions except DeriveAndCheck and CollectSharedCommandNumbers, which
// read files through SourceFile::text() (blocking; call them off the
// window's main loop). Any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/catalogue.h"
#include "data/command.h"
#include "data/command_defs.h"
#include "native/json.h"
#include "native/result.h"

namespace stickwise {

// Global command symbols whose number every module's command_defs.lua that
// defines them agrees on, so that lines of modules that do not define them
// can still be resolved.
using SharedCommandNumbers = std::map<std::string, double>;

// The derivation of one seat.
struct DerivedKeys {
  std::map<std::string, std::string> by_name;    // command name to key
  std::map<std::string, Provenance> provenance;  // command name to how
  bool all_stated = false;  // some key derived, and every one from stated
                            // numbers only

  // {"byName": {...}, "provenance": {name: "stated"|"counted"}, "allStated"}
  Json ToJson() const;
};

enum class Verdict { kProven, kTrusted, kUnverified, kRejected };

// "PROVEN", "TRUSTED", "UNVERIFIED", "REJECTED".
std::string_view VerdictName(Verdict verdict);

// One comparison of derived keys with simulator-written keys.
struct DerivationCheck {
  int overlap = 0;    // names with both a written and a derived key
  int agreed = 0;     // of those, equal keys
  int disagreed = 0;  // overlap - agreed
  Verdict verdict = Verdict::kUnverified;
  bool safe = false;  // the derived keys may be used

  bool operator==(const DerivationCheck&) const = default;

  // {"overlap", "agreed", "disagreed", "verdict", "safe"}
  Json ToJson() const;
};

// What the loader reports about derivation for a seat.
struct DerivationReport {
  enum class State { kNoSymbols, kChecked };
  // kNoSymbols: the module lacks command_defs.lua or devices.lua; `check`
  // and `derived` are then meaningless.
  State state = State::kNoSymbols;
  DerivationCheck check;  // the deciding check
  DerivedKeys derived;

  // {"state": "no-symbols"} or {"state": "checked", "check", "derived"}.
  Json ToJson() const;
};

// One seat whose derived keys were validated by hand.
struct ValidatedDerivation {
  std::string module_id;
  std::string seat_id;
  int agreed;
  int disagreed;
  std::string checked_on;  // YYYY-MM-DD
  std::string evidence;    // how the row was verified
};

// Why the validated list exists (one sentence).
extern const char kValidatedDerivationsNote[];

// The built-in validated derivations. Only module id, seat id and
// `disagreed` take part in decisions.
const std::vector<ValidatedDerivation>& ValidatedDerivations();

// Keys in the format above. `device` absent gives "nil".
std::string AxisKey(double action, std::optional<double> device);
std::string KeyCommandKey(std::optional<double> down,
                          std::optional<double> pressed,
                          std::optional<double> up,
                          std::optional<double> device,
                          std::optional<double> value_down,
                          std::optional<double> value_pressed,
                          std::optional<double> value_up);

// A key and how its numbers were obtained.
struct LineKey {
  std::string key;
  Provenance provenance;
};

// The key of one command line, or nullopt when it gives none: the line
// names a device that `devices` lacks, uses a symbol that cannot be resolved
// (table.entry in `symbols.commands`, anything else in `symbols.globals`), or
// names no symbol at all. `action = X` gives an axis key; otherwise the down,
// up and pressed symbols with value_down, value_up and value_pressed give a
// key-command key. The provenance is "stated" only when every symbol used is.
std::optional<LineKey> DeriveLineKey(std::string_view line,
                                     const CommandSymbols& symbols,
                                     const DeviceNumbers& devices);

// The key of every named command line of `text` (lines trimmed; empty and
// "--" lines skipped). A later line of the same name replaces an earlier
// one, whatever its kind.
DerivedKeys DeriveKeys(std::string_view text, const CommandSymbols& symbols,
                       const DeviceNumbers& devices);

// Compares simulator-written keys (name to key) with `derived`. Verdict:
// REJECTED when any overlapping key disagrees; else PROVEN when
// derived.all_stated (no overlap needed); else TRUSTED when the overlap is
// at least `threshold`; else UNVERIFIED. Safe for PROVEN and TRUSTED.
DerivationCheck Compare(const std::map<std::string, std::string>& written,
                        const DerivedKeys& derived, int threshold = 10);

// The best single simulator-written file: among the files that overlap
// `derived` on at least 8 names and disagree on none, the one with the
// largest overlap (the first on a tie). Its check is PROVEN when
// derived.all_stated, else TRUSTED, and safe. nullopt when no file is clean.
std::optional<DerivationCheck> BestFile(
    const std::vector<std::map<std::string, std::string>>& files,
    const DerivedKeys& derived);

// Gives each command without a key the derived key of its name, when the
// key's kind fits the command (an "a" key for an axis command, any other for
// a key command), with source kDerived. Commands with keys never change.
std::vector<Command> ApplyDerivedKeys(std::vector<Command> commands,
                                      const DerivedKeys& derived);

struct CheckedCommands {
  std::vector<Command> commands;
  DerivationReport report;
};

// Derives the seat's keys and grades them.
// REQUIRES: module.command_defs and module.devices are set.
// `combined`: the seat's combined command text; `seat_index`: the key index
// of `seat_profiles`, the texts of the seat's stock profiles in order.
// The seat check compares MergedKeys(seat_index) (threshold 10). The file
// check compares each stock profile alone, the seat's own followed by those
// of the module's other seats (read here), and takes the best file. Derived
// keys are applied when the seat check is safe, when the seat is vouched for
// (seat check not safe, nothing overlapping, and a validated row without
// disagreement), or when a best file exists. The report's check is the best
// file's when the keys rest on it, the seat check made safe when they rest
// on the validated list, else the seat check.
// Failure: the message of a failed read (command_defs.lua, devices.lua, or
// another seat's stock profile).
Result<CheckedCommands> DeriveAndCheck(
    const ModuleEntry& module, const std::string& seat_id,
    std::string_view combined, const KeyIndex& seat_index,
    const std::vector<std::string>& seat_profiles,
    const SharedCommandNumbers& shared, std::vector<Command> commands);

// Reads the command_defs.lua of every module that has one, one after another,
// and keeps each global symbol to which all of them give one and the same
// number. Failure: the message of the first failed read (the caller keeps the
// numbers it had).
Result<SharedCommandNumbers> CollectSharedCommandNumbers(
    const std::vector<ModuleEntry>& modules);

}  // namespace stickwise
