// The command list of one seat of one aircraft module: every bindable
// command that the simulator's own input files define for the seat, with its
// categories, whether it is an axis, and, where it can be established, its
// profile key.
//
// Keys come first from the stock profiles the module ships beside the seat's
// default.lua (source "stock"), then, for commands that still have none, from
// the module's cockpit definition files when the derivation is graded safe
// (source "derived", see derivation.h). A command without a key cannot be
// bound: a profile entry with a wrong key is silently ignored by the
// simulator.
//
// The parsers are not Lua interpreters: they read the simulator's
// one-command-per-line layout with regular expressions, skip what they do
// not recognise and never fail. Nothing is cached: every load reads every
// file again. Loading reads files (blocking): call it off the window's main
// loop. All functions may run on any thread at once.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "data/catalogue.h"
#include "data/command.h"
#include "data/derivation.h"
#include "data/source_file.h"

namespace stickwise {

// A stock profile offered as a starting layout.
struct StockLayout {
  // The file name without ".diff.lua", trimmed: the device it was made for.
  std::string name;
  SourceFile file;

  // {"name", "file": the file's path}.
  Json ToJson() const;
};

struct LoadedSeat {
  AircraftSummary aircraft;
  std::string seat;
  // In order of first appearance in the seat's combined text.
  std::vector<Command> commands;
  // Every category used, in category order (CategoryList).
  std::vector<std::string> categories;
  // "no-symbols" when the module lacks command_defs.lua or devices.lua.
  DerivationReport derivation;
  // Sorted by name (locale-aware); profiles with an empty name left out.
  std::vector<StockLayout> stock_layouts;
  // Sentences that explain what the seat's files lack, empty when all went
  // well; file by file in include order (paths below the module's folder,
  // or below the installation's for shared files):
  //   "{path} is included but is not in this installation."
  //   "No command lines could be read from {path}." (a file with no command
  //     line and no include that leads anywhere)
  //   "{n} command lines could not be read in {path}." (lines with a name
  //     the reader does not take; "1 command line" for one)
  std::vector<std::string> diagnostics;

  // {"aircraft", "seat", "commands", "categories", "derivation",
  //  "stockLayouts", "diagnostics"}.
  Json ToJson() const;
};

// The categories that lead the category list, in this order: "Stick",
// "Throttle Grip", "HOTAS", "HOCAS", "Cyclic Stick", "Collective Stick",
// "Flight Control", "Control Stick", "Weapons", "Systems", "Communications".
const std::vector<std::string>& CategoryOrder();

// The commands of a Lua text, one per line, in line order, all without key.
// A line counts when, trimmed, it does not begin with "--" and holds
// name = _('...') (the first such field; \' reads as '). It is an axis when
// it has `action =`, else a key command when it has `down =`, `pressed =`
// or `up =` (as whole words), else an axis. Categories come from
// category = {_('A'), _('B')} or category = _('A'), else "Uncategorised".
// The first command of a kind and name wins; later ones are skipped.
std::vector<Command> ParseCommandLines(std::string_view text);

// Gives each command the key of its name from `index` (`axes` for axis
// commands, `keys` for the others), with source kStock. Commands whose name
// is not indexed are unchanged.
std::vector<Command> ApplyStockKeys(std::vector<Command> commands,
                                    const KeyIndex& index);

// The distinct categories of `commands`: those of CategoryOrder() first, in
// that order, then the others sorted locale-aware.
std::vector<std::string> CategoryList(const std::vector<Command>& commands);

// The first double-quoted string of every external_profile(...) call of a
// default.lua, lower-cased with "\" turned into "/", in text order.
std::vector<std::string> ExternalProfileReferences(std::string_view text);

// The stock layout name of a profile path: its last segment without a final
// ".diff.lua" (any case), trimmed.
std::string StockLayoutName(std::string_view path);

// Loads the seat `seat_id` of `module`:
//  1. the seat's joystick default.lua;
//  2. the files it includes with external_profile(), depth first, each file
//     once: paths built from `folder` (the seat's joystick folder) that lead
//     to a file of the module's seats; the seat's keyboard default.lua for
//     a reference ending in keyboard/default.lua; else the shared command
//     file of the reference's file name (a reference to a file not there is
//     skipped, and named in the seat's diagnostics);
//  3. the command lines generated from element calls, when the module has
//     a bind_categories.lua;
//  4. the commands of the combined text (default.lua, the included texts,
//     the generated lines), with the keys of the seat's stock profiles,
//     each profile judged as a whole (ChooseStockKeys): a profile that
//     disagrees with a derivation proved by a simulator-written profile is
//     stale and only fills names no other source keys;
//  5. derived keys where graded safe (GradeSeatDerivation), from the
//     module's command_defs.lua and devices.lua, the simulator's global
//     command numbers and the shared command numbers; a module without
//     those files still derives the lines that use only simulator-wide
//     commands.
// `shared`: the catalogue's shared command files by lower-cased file name.
// `numbers`: the shared command numbers (CollectSharedCommandNumbers).
// Failure: "No default.lua for {module id} / {seat id}" when the module has no
// such seat (or it has no default.lua); else the message of the first file
// read that fails (no partial list is returned).
Result<LoadedSeat> LoadSeat(
    const ModuleEntry& module, const std::string& seat_id,
    const std::map<std::string, SourceFile>& shared = {},
    const SharedCommandNumbers& numbers = {});

// Reads a file of an installation by its path in the form of
// SourceFile::path (the listed folder's name first, "/" separators).
// Failure: the file is not there or cannot be read.
using FileReader = std::function<Result<std::string>(const std::string&)>;

// LoadSeat, also following includes that the catalogue did not keep.
// Paths built from `folder` (directly or through string locals such as
// `local input = folder.."../../"`) are followed only inside the module's
// folder, at most 8 levels deep; a file the catalogue holds is read through
// it, any other through `reader` (an empty reader reads none), and one that
// is not there is skipped.
Result<LoadedSeat> LoadSeat(const ModuleEntry& module,
                            const std::string& seat_id,
                            const std::map<std::string, SourceFile>& shared,
                            const SharedCommandNumbers& numbers,
                            const FileReader& reader);

// A reader for the files below `roots` (installation folders as scanned:
// a path's first part is the root's name, see RootName).
FileReader InstallationReader(const std::vector<std::string>& roots);

}  // namespace stickwise
