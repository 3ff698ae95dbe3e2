// An installation's input files, classified by path alone: the aircraft
// modules, their seats, and the per-module and shared files that the command
// list loader and the key derivation read later. Building never reads a file.
//
// Every function here may run on any thread at once; those that read files
// or walk folders say so and belong off the window's main loop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/install_files.h"
#include "base/json.h"
#include "base/shape.h"
#include "data/source_file.h"

namespace stickwise {

struct SeatEntry {
  std::string seat;  // seat id: folder between Input and joystick, or module id
  std::optional<SourceFile> default_lua;   // joystick/default.lua
  std::optional<SourceFile> keyboard_lua;  // keyboard/default.lua
  std::vector<SourceFile> stock_profiles;  // joystick/*.diff.lua, list order
};

struct ModuleEntry {
  std::string id;  // folder holding Input or Cockpit, case preserved
  std::map<std::string, SeatEntry> seats;  // by seat id (code-unit order)
  std::optional<SourceFile> command_defs;
  std::optional<SourceFile> devices;
  std::optional<SourceFile> bind_categories;
};

struct Catalogue {
  std::vector<ModuleEntry> modules;  // in order of first appearance
  // Config/Input/Aircrafts files by lower-cased file name.
  std::map<std::string, SourceFile> shared;
  int64_t scanned = 0;  // files given to the builder
  int64_t matched = 0;  // files classified, counted before pruning

  // The module with exactly this id, or nullptr.
  const ModuleEntry* Find(const std::string& id) const {
    for (const auto& m : modules) {
      if (m.id == id) return &m;
    }
    return nullptr;
  }
};

struct SeatOption {
  std::string id;
  std::string label;

  static auto Fields() {
    return std::tuple(Member("id", &SeatOption::id),
                      Member("label", &SeatOption::label));
  }
};

struct AircraftSummary {
  std::string id;
  std::string display_name;
  std::vector<SeatOption> seats;  // by seat id, code-unit order
};

enum class AircraftType { kJet, kProp, kHelicopter };

// ---- Classifying paths ------------------------------------------------------
//
// Paths are relative, "/"-separated and compared case-insensitively. The five
// kinds of input file: a seat's joystick file (default.lua or a stock
// .diff.lua, optionally below one seat folder), a seat's keyboard/default.lua,
// a shared command file directly in Config/Input/Aircrafts, a module's
// Input/bind_categories.lua, and a module's command_defs.lua or devices.lua
// under Cockpit or Cockpit/Scripts.

// True when `path` is one of the five kinds of input file.
bool IsInputPath(std::string_view path);

// ---- Listing an installation's input files ---------------------------------

// The scan entries that pass IsInputPath, each as a SourceFile whose text()
// reads the entry's `full` path with ReadText. Order is kept.
std::vector<SourceFile> InputFilesOfScan(const std::vector<ScanEntry>& entries);

// Lists `root` with ScanInstall and keeps its input files. `progress`, when
// set, is called once at the end with scanned = entries listed, kept = files
// kept and where = `root`. Failure: ScanInstall's message ("... is not
// there"). Blocks while the tree is walked: call it off the main loop.
Result<std::vector<SourceFile>> ScanInstallation(
    const std::string& root,
    const std::function<void(const WalkProgress&)>& progress);

// A folder the user picked by hand: its name (the first part of every path)
// and the input files found in it.
struct WalkedFolder {
  std::string name;
  std::vector<SourceFile> files;
};

// Walks `root` with WalkFolder (skipping the bulky folders), keeping the
// files that pass IsInputPath; progress as WalkFolder reports it (every 400
// files seen and once at the end). Failure: WalkFolder's message. Blocks.
Result<WalkedFolder> WalkInputFolder(
    const std::string& root,
    const std::function<void(const WalkProgress&)>& progress);

// ---- Building ---------------------------------------------------------------

// Classifies `files` by path alone, in list order, and drops seats without a
// joystick default.lua and modules left without seats. Never fails and never
// reads a file: unknown paths are ignored and missing files leave empty slots.
// `scanned` is files.size(); `matched` counts the files classified (before
// pruning). Files under Config/Input other than the shared command files are
// ignored, so a Saved Games tree's own profiles never form modules.
Catalogue BuildCatalogue(const std::vector<SourceFile>& files);

// A further folder opened into a window that already holds `earlier`.
struct AddedFolder {
  std::vector<SourceFile> files;  // earlier followed by added
  Catalogue catalogue;            // built from `files`
};

// Rebuilds from the earlier files followed by `added`, so a later file of the
// same kind replaces an earlier one and new modules join the listing. Answers
// nullopt when the rebuilt catalogue has no modules: the caller then keeps its
// earlier files and catalogue unchanged and reports that nothing was found.
std::optional<AddedFolder> AddFolder(const std::vector<SourceFile>& earlier,
                                     const std::vector<SourceFile>& added);

// ---- Names and labels -------------------------------------------------------

// The module's name for menus ("F-16C Viper" for F-16C), or the id itself for
// modules without a known name. Exact, case-sensitive id.
std::string DisplayName(const std::string& module_id);

// Id, display name and seats (by seat id, code-unit order) with labels.
AircraftSummary SummariseModule(const ModuleEntry& module);

// Every module summarised, sorted by display name with the locale-aware
// collation of the root locale; modules of equal names keep catalogue order.
std::vector<AircraftSummary> ListAircraft(const Catalogue& catalogue);

// The seat's label in menus: a known role suffix (Pilot, CPG, RIO, WSO,
// Gunner, Copilot, Core) becomes the role, prefixed by the rest of the seat id
// unless that rest only repeats the module id ("F-4E-WSO" of F-4E is "WSO",
// "F-14B-Pilot" of F14 is "F-14B Pilot"). Other seat ids are shown unchanged.
std::string SeatLabel(std::string_view seat_id, std::string_view module_id);

// The seat to select when the wanted one is not there: the seat named as
// the module `module_id` (ignoring case: the Su-27's "su-27", not
// "j-11a"), then a pilot's seat, then any seat that is not an AI menu and
// not blank, then the first seat in code-unit order. nullopt for an empty
// list.
std::optional<std::string> DefaultSeat(const std::vector<std::string>& seat_ids,
                                       std::string_view module_id);

// ---- Aircraft types ---------------------------------------------------------

// Classifies one joystick default.lua text by its helicopter controls
// (collective, cyclic, tail rotor ...) and then its propeller-engine controls
// (mixture, magnetos, propeller pitch ...); anything else is a jet.
AircraftType AircraftTypeOfText(std::string_view text);

// Reads every seat's default.lua (a failed read counts as empty text) and
// answers helicopter if any seat is one, else prop if any seat is, else jet.
// Reads files: call it off the window's main loop.
AircraftType AircraftTypeOfModule(const ModuleEntry& module);

// AircraftTypeOfModule for every module, by module id.
std::map<std::string, AircraftType> ClassifyAircraftTypes(
    const std::vector<ModuleEntry>& modules);

// "jet", "prop", "helicopter".
std::string_view AircraftTypeName(AircraftType type);
// "Jets", "Propeller", "Helicopters": how the type filter shows them.
std::string_view AircraftTypeLabel(AircraftType type);

// ---- JSON for the page ------------------------------------------------------

// {"id", "label"}.
Json JsonOf(const SeatOption& seat);
// {"id", "displayName", "seats": [...]}.
Json JsonOf(const AircraftSummary& aircraft);

}  // namespace stickwise
