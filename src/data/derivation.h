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
// Key format: numbers as Lua 5.1 writes them (%.14g: 1, -1, 0.5,
// 0.090909090909091), "nil" for an absent value.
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

#include "base/json.h"
#include "base/result.h"
#include "data/catalogue.h"
#include "data/command.h"
#include "data/command_defs.h"

namespace stickwise {

// Global command symbols whose number every module's command_defs.lua that
// defines them agrees on, so that lines of modules that do not define them
// can still be resolved.
using SharedCommandNumbers = std::map<std::string, double>;

// The derivation of one seat.
struct DerivedKeys {
  // Command name to key. A name that is both an axis and a key command
  // holds the axis key here and its key-command key in `keys_under_axes`.
  std::map<std::string, std::string> by_name;
  // Key-command keys of names whose `by_name` entry is an axis key.
  std::map<std::string, std::string> keys_under_axes;
  // Command name to how its numbers were obtained: the least sure of them.
  std::map<std::string, Provenance> provenance;
  bool all_stated = false;  // some key derived, and none from a counted
                            // number

  // The derived key of the command `name` of the given kind (axis keys
  // begin with "a"), or nullptr.
  const std::string* Find(const std::string& name, bool is_axis) const;

  // {"byName": {...}, "provenance": {name: "stated"|"table"|"counted"},
  //  "allStated"}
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
// (table.entry in `symbols.commands`; anything else in `symbols.globals`,
// else among the simulator's global commands, GlobalCommandNumber, with
// provenance kTable), names no symbol at all, or has a value it cannot
// compute. `action = X` gives an axis key; otherwise the down, up and
// pressed symbols with value_down, value_up and value_pressed give a
// key-command key. A value is an arithmetic expression computed as Lua does
// (EvaluateLuaArithmetic; `nil` or no field is "nil"). The provenance is the
// least sure of the symbols' (stated, then table, then counted).
std::optional<LineKey> DeriveLineKey(std::string_view line,
                                     const CommandSymbols& symbols,
                                     const DeviceNumbers& devices);

// The key of every named command line of `text` (lines trimmed; empty and
// "--" lines skipped), per name and kind: the first line of a name that
// gives an axis key, and the first that gives a key-command key, win, as
// the command list keeps the first command of each name and kind.
DerivedKeys DeriveKeys(std::string_view text, const CommandSymbols& symbols,
                       const DeviceNumbers& devices);

// Compares simulator-written keys (name to key) with `derived`, each with
// the derived key of its own kind (an "a" key with the axis). Verdict:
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

// What a seat's derivation needs from files: the derived keys and the key
// maps of the stock profiles of the module's other seats.
struct SeatDerivation {
  DerivedKeys derived;
  std::vector<std::map<std::string, std::string>> other_files;
};

// Reads the module's command_defs.lua and devices.lua (either may be
// missing: then only the shared command numbers resolve symbols and no
// device is known) and derives the keys of `combined`; reads the stock
// profiles of the module's other seats. Failure: the message of a failed
// read.
Result<SeatDerivation> ReadSeatDerivation(const ModuleEntry& module,
                                          const std::string& seat_id,
                                          std::string_view combined,
                                          const SharedCommandNumbers& shared);

// Grades a seat's derivation and gives its keys to commands still without
// one when it is safe. The seat check compares MergedKeys(seat_index)
// (threshold 10). The file check compares each stock profile alone, the
// seat's own (`seat_files`) followed by those of the module's other seats,
// and takes the best file. Derived keys are applied when the seat check is
// safe, when the seat is vouched for (seat check not safe, nothing
// overlapping, and a validated row without disagreement), or when a best
// file exists. Otherwise, unless a stock key of the seat disagrees, the
// keys made only of stated numbers are applied (they are exact whatever the
// counted numbers are worth). The report's check is the best file's when
// the keys rest on it, the seat check made safe when they rest on the
// validated list, else the seat check.
CheckedCommands GradeSeatDerivation(
    const std::string& module_id, const std::string& seat_id,
    SeatDerivation derivation, const KeyIndex& seat_index,
    const std::vector<std::map<std::string, std::string>>& seat_files,
    std::vector<Command> commands);

// ReadSeatDerivation then GradeSeatDerivation, with the seat's stock
// profiles given as texts (`seat_index` is their key index).
Result<CheckedCommands> DeriveAndCheck(
    const ModuleEntry& module, const std::string& seat_id,
    std::string_view combined, const KeyIndex& seat_index,
    const std::vector<std::string>& seat_profiles,
    const SharedCommandNumbers& shared, std::vector<Command> commands);

// The stock keys of a seat, with each stock profile judged as a whole.
struct StockChoice {
  // Per profile: it disagrees with the proven derivation, so it was written
  // for an older version of the module and some of its keys now name other
  // commands.
  std::vector<bool> stale;
  // Keys of the profiles that are not stale.
  KeyIndex fresh;
  // Keys that only stale profiles give (names `fresh` lacks).
  KeyIndex stale_keys;
};

// Chooses a key per name and kind from the key indexes of a seat's stock
// profiles (in listing order). With `proven` (a derivation that a
// simulator-written profile has proved), every profile that disagrees with
// it on any key is stale, and its keys only fill names no other profile
// gives. Where profiles of the same group give different keys for a name
// (one the derivation cannot decide), the key most profiles give wins, the
// first profile's on a tie.
StockChoice ChooseStockKeys(const std::vector<KeyIndex>& files,
                            const DerivedKeys* proven);

// Gives each command still without a key the key of its name and kind from
// `stale` (source kStock), unless another command already holds that key:
// a stale profile's key that now names another command must not bind this
// one. Commands with keys never change.
std::vector<Command> ApplyStaleKeys(std::vector<Command> commands,
                                    const KeyIndex& stale);

// Reads the command_defs.lua of every module that has one, one after another,
// and keeps each global symbol to which all of them give one and the same
// number. Failure: the message of the first failed read (the caller keeps the
// numbers it had).
Result<SharedCommandNumbers> CollectSharedCommandNumbers(
    const std::vector<ModuleEntry>& modules);

}  // namespace stickwise
