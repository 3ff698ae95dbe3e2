// The window's view model: the start screen and its folder pickers, the
// catalogue of the folders opened so far, the aircraft and seat selection,
// the type filter, the tabs, the missing-aircraft dialog and the command list
// of the selected seat as it loads.
//
// Slow work (walking a folder, building a catalogue, computing the shared
// command numbers and the aircraft types, loading a seat) never runs in an
// intent: it is handed to a TaskRunner, and its result comes back as a
// change posted through the same runner. A result that a newer request has
// replaced (a seat load after the selection moved on, background numbers of
// a catalogue that has since been rebuilt) is dropped.
//
// Thread safety: none of its own. The owner (App) calls every method and
// every posted change one at a time under its lock.
#pragma once

#include <array>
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
#include "base/result.h"
#include "base/shape.h"
#include "data/catalogue.h"
#include "data/command_loader.h"
#include "data/derivation.h"
#include "data/settings_records.h"
#include "data/source_file.h"

namespace stickwise {

class SettingsStore;

// Where the window's slow work runs.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Runs `job` away from the caller; the job must not touch the model
  // except through Post.
  virtual void Run(std::function<void()> job) = 0;
  // Applies `change` to the model, one at a time with every intent and
  // every other change, and publishes the new state.
  virtual void Post(std::function<void()> change) = 0;
};

// What the command map tab reads from the open catalogue: every aircraft by
// display name, and a loader of any of their seats (slow: called off the
// window's thread).
struct SeatSource {
  std::vector<AircraftSummary> aircraft;
  std::function<Result<LoadedSeat>(const std::string& module_id,
                                   const std::string& seat_id)>
      load;
};

// The two folder pickers: the start screen's and the sidebar's.
enum class PickerId { kStart, kMods };

// ---- The state the page renders ---------------------------------------------

// Which aircraft the Aircraft box lists: all, or those of one type.
enum class TypeFilter { kAll, kJet, kProp, kHelicopter };

template <>
struct EnumShape<TypeFilter> {
  static constexpr const char* kName = "TypeFilter";
  static constexpr auto Names() {
    return std::array{"all", "jet", "prop", "helicopter"};
  }
};

// The window's tabs; the map tab only in authoring mode.
enum class Tab { kAssign, kMap, kManual };

template <>
struct EnumShape<Tab> {
  static constexpr const char* kName = "Tab";
  static constexpr auto Names() {
    return std::array{"assign", "map", "manual"};
  }
};

// The start screen until a catalogue is open, then the main one.
enum class Screen { kStart, kMain };

template <>
struct EnumShape<Screen> {
  static constexpr const char* kName = nullptr;
  static constexpr auto Names() { return std::array{"start", "main"}; }
};

// A folder walk under way, with its line of text.
struct PickerProgress {
  int64_t scanned = 0;
  int64_t kept = 0;
  std::string where;
  std::string text;  // ProgressText

  static auto Fields() {
    return std::tuple(Member("scanned", &PickerProgress::scanned),
                      Member("kept", &PickerProgress::kept),
                      Member("where", &PickerProgress::where),
                      Member("text", &PickerProgress::text));
  }
};

// One folder picker: the installations it offers as buttons, the folder
// picked, and its walk or its failure.
struct PickerState {
  std::vector<InstallRecord> installs;
  std::optional<std::string> picked;
  bool scanning = false;
  std::optional<PickerProgress> progress;  // set while scanning
  std::optional<std::string> error;

  static constexpr const char* kShapeName = "PickerState";
  static auto Fields() {
    return std::tuple(Member("installs", &PickerState::installs),
                      Member("picked", &PickerState::picked),
                      Member("scanning", &PickerState::scanning),
                      Member("progress", &PickerState::progress),
                      Member("error", &PickerState::error));
  }
};

struct Pickers {
  PickerState start;
  PickerState mods;

  static auto Fields() {
    return std::tuple(Member("start", &Pickers::start),
                      Member("mods", &Pickers::mods));
  }
};

// What the open catalogue holds, over the main screen.
struct TopBar {
  int64_t modules = 0;
  int64_t matched = 0;
  int64_t scanned = 0;
  bool demo = false;  // the made-up installation of --demo is open
  std::string text;   // "12 aircraft · 340 files read of 1,234 scanned"

  static auto Fields() {
    return std::tuple(Member("modules", &TopBar::modules),
                      Member("matched", &TopBar::matched),
                      Member("scanned", &TopBar::scanned),
                      Member("demo", &TopBar::demo),
                      Member("text", &TopBar::text));
  }
};

// One entry of the type filter: "Jets (12)", disabled when it counts none.
struct TypeOption {
  TypeFilter value = TypeFilter::kAll;
  std::string label;
  int64_t count = 0;
  bool disabled = false;

  static constexpr const char* kShapeName = "TypeOption";
  static auto Fields() {
    return std::tuple(Member("value", &TypeOption::value),
                      Member("label", &TypeOption::label),
                      Member("count", &TypeOption::count),
                      Member("disabled", &TypeOption::disabled));
  }
};

// One aircraft of the Aircraft box.
struct AircraftChoice {
  std::string id;
  std::string display_name;

  static auto Fields() {
    return std::tuple(Member("id", &AircraftChoice::id),
                      Member("displayName", &AircraftChoice::display_name));
  }
};

// The version and release date lines of the About text.
struct ReleaseLines {
  std::string version;
  std::string date;

  static auto Fields() {
    return std::tuple(Member("version", &ReleaseLines::version),
                      Member("date", &ReleaseLines::date));
  }
};

// The window slice: everything the page renders, texts included, except
// the loaded seat's command list (SeatCommands).
struct WindowState {
  Screen screen = Screen::kStart;
  bool busy = false;
  bool authoring = false;
  Tab tab = Tab::kAssign;
  std::optional<std::string> start_error;
  Pickers pickers;
  std::optional<TopBar> top_bar;  // none on the start screen
  TypeFilter type_filter = TypeFilter::kAll;
  std::vector<TypeOption> type_options;  // "all", then each type
  std::vector<AircraftChoice> aircraft;  // those the filter shows
  std::optional<std::string> selected_aircraft;
  bool show_seat = false;  // the aircraft has several seats
  std::vector<SeatOption> seats;
  std::optional<std::string> selected_seat;
  bool missing_dialog_open = false;
  std::string module_shop_url;
  std::string support_address;
  bool loading = false;
  std::optional<std::string> load_error;
  bool seat_loaded = false;
  ReleaseLines release;

  static constexpr const char* kShapeName = "WindowState";
  static auto Fields() {
    using W = WindowState;
    return std::tuple(
        Member("screen", &W::screen), Member("busy", &W::busy),
        Member("authoring", &W::authoring), Member("tab", &W::tab),
        Member("startError", &W::start_error), Member("pickers", &W::pickers),
        Member("topBar", &W::top_bar), Member("typeFilter", &W::type_filter),
        Member("typeOptions", &W::type_options),
        Member("aircraft", &W::aircraft),
        Member("selectedAircraft", &W::selected_aircraft),
        Member("showSeat", &W::show_seat), Member("seats", &W::seats),
        Member("selectedSeat", &W::selected_seat),
        Member("missingDialogOpen", &W::missing_dialog_open),
        Member("moduleShopUrl", &W::module_shop_url),
        Member("supportAddress", &W::support_address),
        Member("loading", &W::loading), Member("loadError", &W::load_error),
        Member("seatLoaded", &W::seat_loaded), Member("release", &W::release));
  }
};

// The seat slice: the loaded seat's commands in load order, with what the
// load had to say about the files it read.
struct SeatCommands {
  std::string aircraft_id;
  std::string seat;
  std::string heading;  // "F-14B Tomcat — Pilot"; the seat only for several
  std::string summary;  // "1,234 commands · 987 with a profile key"
  std::vector<Command> commands;
  std::vector<std::string> diagnostics;  // one sentence each

  static constexpr const char* kShapeName = "SeatCommands";
  static auto Fields() {
    return std::tuple(Member("aircraftId", &SeatCommands::aircraft_id),
                      Member("seat", &SeatCommands::seat),
                      Member("heading", &SeatCommands::heading),
                      Member("summary", &SeatCommands::summary),
                      Member("commands", &SeatCommands::commands),
                      Member("diagnostics", &SeatCommands::diagnostics));
  }
};

// The functions the model calls for its slow work. The defaults are the
// real ones; tests replace them with fakes.
struct WindowServices {
  std::function<std::vector<InstallRecord>()> list_installs;
  std::function<Result<std::vector<SourceFile>>(
      const std::string& root, const std::function<void(const WalkProgress&)>&)>
      scan_installation;
  std::function<Result<WalkedFolder>(
      const std::string& root, const std::function<void(const WalkProgress&)>&)>
      walk_folder;
  std::function<Result<SharedCommandNumbers>(const std::vector<ModuleEntry>&)>
      shared_numbers;
  std::function<std::map<std::string, AircraftType>(
      const std::vector<ModuleEntry>&)>
      classify;
  // The last argument: the folders opened so far, whose other files the
  // loader may read for includes the catalogue did not keep.
  std::function<Result<LoadedSeat>(const ModuleEntry&, const std::string&,
                                   const std::map<std::string, SourceFile>&,
                                   const SharedCommandNumbers&,
                                   const std::vector<std::string>&)>
      load_seat;
  // Told the saved_games folder of the installation opened last (nullopt
  // included), for the Saved Games lookups of profile saving. May be empty.
  std::function<void(std::optional<std::string>)> remember_saved_games;

  // The real functions (installations from `sources`, whose registry must
  // outlive the services).
  static WindowServices Real(const DiscoverySources& sources);
};

class WindowModel {
 public:
  // `settings` and `runner` must outlive the model.
  WindowModel(SettingsStore& settings, TaskRunner& runner,
              WindowServices services);

  // Asks for the installations the pickers offer (a failure counts as
  // none).
  void Start();

  // Installations offered instead of asking the registry (the demo).
  void OfferInstalls(std::vector<InstallRecord> installs);

  // ---- Intents
  // --------------------------------------------------------------- Each fails
  // with one message on a request that the window cannot carry out; otherwise
  // the state changes as described (or, for a picker that is busy, not at all).

  // An installation button: scans `path` with progress and opens its files
  // under the folder name of the path (see InstallFolderName). Every folder
  // that goes in is remembered between runs: on the start screen a
  // remembered folder is offered after the discovered installations, opens
  // the way it was opened before, and brings back the mod folders that were
  // added to it before the saved selection is restored.
  void OpenInstall(PickerId picker, const std::string& path);
  // "Choose another folder…" after the chooser answered `root`: walks it with
  // progress and opens its files under the folder's name.
  void OpenFolder(PickerId picker, const std::string& root);
  // The handler of both pickers: builds the catalogue from the files so far
  // followed by `files`; see the open-files rules in window.cpp.
  // `root`: the folder the files came from, remembered once they are in.
  void OpenFiles(std::vector<SourceFile> files,
                 std::optional<std::string> folder_name,
                 std::optional<std::string> root = std::nullopt);

  // "__not-listed__" opens the missing-aircraft dialog and keeps the
  // selection. Failure: an id not in the listing.
  Status SelectAircraft(const std::string& module_id);
  // Failure: no aircraft selected, or a seat it does not have.
  Status SelectSeat(const std::string& seat_id);
  // "assign", "manual", or "map" in authoring mode.
  Status SetTab(const std::string& tab);
  // "all", "jet", "prop", "helicopter"; a type with no aircraft is refused.
  Status SetTypeFilter(const std::string& filter);
  void SetAuthoring(bool authoring);
  void SetMissingDialogOpen(bool open);
  // "Add another folder…": closes the dialog and sets busy while the page
  // asks for a folder.
  void BeginAddFolder();
  // The folder the page's chooser answered (nullopt: cancelled, which only
  // clears busy). The folder is walked without progress; a failure becomes
  // the start error and clears busy.
  void AddFolder(const std::optional<std::string>& root);

  // ---- State
  // -----------------------------------------------------------------

  // The window slice.
  WindowState State() const;
  Json ToJson() const { return stickwise::ToJson(State()); }
  // The seat slice; none while no seat is loaded.
  std::optional<SeatCommands> Seat() const;
  Json SeatJson() const { return stickwise::ToJson(Seat()); }

  bool busy() const { return busy_; }
  // "assign", "map" or "manual".
  std::string_view tab() const { return EnumName(tab_); }
  // The command map's source: the aircraft list, and seats loaded with the
  // catalogue's shared files but without shared command numbers. nullopt
  // while no installation is open.
  std::optional<SeatSource> MapSource() const;
  bool has_catalogue() const { return catalogue_.has_value(); }
  const std::optional<std::string>& selected_aircraft() const {
    return selected_aircraft_;
  }
  const std::optional<std::string>& selected_seat() const {
    return selected_seat_;
  }
  const std::optional<std::string>& start_error() const { return start_error_; }
  const std::optional<LoadedSeat>& loaded_seat() const { return loaded_; }
  const std::optional<std::string>& load_error() const { return load_error_; }
  bool loading() const { return loading_; }

 private:
  struct Picker {
    std::optional<std::string> picked;
    std::optional<WalkProgress> progress;  // scanning while set
    std::optional<std::string> error;
  };

  // One folder read off the loop: the name it opens under, how it was
  // opened, and its files.
  struct FolderRead {
    std::string name;
    OpenedFolder folder;
    std::vector<SourceFile> files;
  };

  Picker& picker(PickerId id) {
    return id == PickerId::kStart ? start_picker_ : mods_picker_;
  }
  bool Idle(PickerId id);
  std::function<void(const WalkProgress&)> ProgressTo(PickerId id);
  void Open(PickerId id, const OpenedFolder& opened);
  Result<FolderRead> ReadFolder(
      const OpenedFolder& folder,
      const std::function<void(const WalkProgress&)>& progress) const;
  void OpenReads(std::vector<FolderRead> reads, bool from_start,
                 bool named = true);
  void ApplyCatalogue(uint64_t open_id, std::optional<AddedFolder> added,
                      const std::optional<std::string>& folder_name,
                      const std::vector<OpenedFolder>& opened, bool from_start);
  void Remember(const std::vector<OpenedFolder>& opened, bool from_start);
  bool Discovered(const std::string& path) const;
  void ChangeSelection(std::optional<std::string> aircraft,
                       std::optional<std::string> seat);
  void StartBackground();
  void Reload();
  std::vector<AircraftSummary> Filtered() const;
  const AircraftSummary* Summary(const std::string& id) const;
  PickerState PickerStateOf(const Picker& p) const;

  SettingsStore& settings_;
  TaskRunner& runner_;
  WindowServices services_;

  std::vector<InstallRecord> installs_;
  bool installs_offered_ = false;
  std::vector<RecentFolder> recent_;
  // The folder opened on the start screen, whose mod folders later folders
  // are remembered as.
  std::optional<std::string> start_folder_;
  Picker start_picker_;
  Picker mods_picker_;

  std::optional<Catalogue> catalogue_;
  std::vector<AircraftSummary> listing_;
  std::vector<SourceFile> files_so_far_;
  std::vector<std::string> roots_so_far_;
  bool busy_ = false;
  bool authoring_ = false;
  Tab tab_ = Tab::kAssign;
  TypeFilter type_filter_ = TypeFilter::kAll;
  bool missing_dialog_open_ = false;
  std::optional<std::string> start_error_;
  std::optional<std::string> selected_aircraft_;
  std::optional<std::string> selected_seat_;
  std::map<std::string, AircraftType> types_;
  SharedCommandNumbers numbers_;

  std::optional<LoadedSeat> loaded_;
  std::optional<std::string> load_error_;
  bool loading_ = false;

  // Tokens that tell a current result from a superseded one.
  uint64_t open_generation_ = 0;
  uint64_t catalogue_generation_ = 0;
  uint64_t load_generation_ = 0;
};

// ---- Texts built from data
// ----------------------------------------------------

// The start error of a pick without aircraft, for a folder name (nullopt:
// "that folder").
std::string NoAircraftMessage(const std::optional<std::string>& folder_name);

// The folder name an installation button opens under: the path without
// trailing forward slashes, cut after its last forward slash (a path with
// backslashes only stays whole).
std::string InstallFolderName(std::string_view path);

// "1,234 files checked · 56 kept".
std::string ProgressText(const WalkProgress& progress);

}  // namespace stickwise
