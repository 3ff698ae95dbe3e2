/*
 * Holds the state behind the window: which folders are open, the catalogue built from them, the
 * chosen aircraft and seat, and that seat's commands. Slow work goes to the task runner with
 * copies of what it needs, and its results are posted back, where the members are changed. A
 * folder travels from a picker through reading and catalogue building to a selection, which then
 * loads the seat. Generation counters drop results that a newer request has overtaken. The page
 * gets value snapshots of all this, and its calls come back as selections, filters and tabs.
 */
#include "views/window.h"

#include <algorithm>
#include <utility>

#include "base/constants.h"
#include "base/settings_store.h"
#include "base/text_format.h"
#include "data/settings_records.h"

namespace stickwise {
namespace {

// A made-up id in the aircraft box. SelectAircraft catches it before any lookup and opens the
// missing-aircraft dialog, leaving the selection as it was.
constexpr const char* kNotListed = "__not-listed__";

// The filter of each aircraft type, in the order the type filter lists them.
constexpr std::pair<TypeFilter, AircraftType> kTypes[] = {
    {TypeFilter::kJet, AircraftType::kJet},
    {TypeFilter::kProp, AircraftType::kProp},
    {TypeFilter::kHelicopter, AircraftType::kHelicopter}};

// The type `filter` shows; none for "all".
std::optional<AircraftType> TypeOf(TypeFilter filter) {
  for (const auto& [each, type] : kTypes) {
    if (each == filter) return type;
  }
  return std::nullopt;
}

// Keeps the order of the seats, for DefaultSeat to choose from.
std::vector<std::string> SeatIds(const AircraftSummary& aircraft) {
  std::vector<std::string> ids;
  for (const auto& seat : aircraft.seats) ids.push_back(seat.id);
  return ids;
}

bool HasSeat(const AircraftSummary& aircraft, const std::string& seat_id) {
  return std::any_of(aircraft.seats.begin(), aircraft.seats.end(),
                     [&](const SeatOption& s) { return s.id == seat_id; });
}

// Only exactly 1 stays singular, so zero reads "0 commands".
std::string Plural(int64_t count, std::string_view word) {
  std::string text = GroupDigits(count) + " " + std::string(word);
  if (count != 1) text += "s";
  return text;
}

}  // namespace

std::string NoAircraftMessage(const std::optional<std::string>& folder_name) {
  std::string where = folder_name ? "\"" + *folder_name + "\"" : "that folder";
  return "No aircraft found in " + where +
         ". Pick your DCS World folder \u2014 the one containing Mods, Config "
         "and bin \u2014 or its Mods\\aircraft folder. Not an individual "
         "module, Input or joystick folder: the aircraft and seat names come "
         "from the folder path, so choosing too deep leaves nothing to "
         "identify them by.";
}

// Trailing slashes go first, or the last part would come out empty: "games/DCS World//" becomes
// "games/DCS World" and then "DCS World". A path made only of slashes gives an empty name.
std::string InstallFolderName(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path);
}

std::string ProgressText(const WalkProgress& progress) {
  return GroupDigits(progress.scanned) + " files checked \u00B7 " +
         std::to_string(progress.kept) + " kept";
}

WindowServices WindowServices::Real(const DiscoverySources& sources) {
  WindowServices services;
  // The sources are captured by value because this function object outlives the call. The
  // remember_saved_games hook is not set here, which is why Open tests it before use.
  services.list_installs = [sources] { return DcsInstalls(sources); };
  services.scan_installation = ScanInstallation;
  services.walk_folder = WalkInputFolder;
  services.shared_numbers = CollectSharedCommandNumbers;
  services.classify = ClassifyAircraftTypes;
  // Makes a reader for the given roots on each load, so a seat is read against the folders that
  // were open when its load was requested.
  services.load_seat = [](const ModuleEntry& module, const std::string& seat,
                          const std::map<std::string, SourceFile>& shared,
                          const SharedCommandNumbers& numbers,
                          const std::vector<std::string>& roots) {
    return LoadSeat(module, seat, shared, numbers, InstallationReader(roots));
  };
  return services;
}

WindowModel::WindowModel(SettingsStore& settings, TaskRunner& runner,
                         WindowServices services)
    : settings_(settings),
      runner_(runner),
      services_(std::move(services)),
      recent_(LoadRecentFolders(settings)) {}

void WindowModel::Start() {
  // The registry answers at once, so the pickers have their buttons with
  // the first state the page sees.
  if (!installs_offered_ && services_.list_installs) {
    installs_ = services_.list_installs();
  }
}

void WindowModel::OfferInstalls(std::vector<InstallRecord> installs) {
  installs_ = std::move(installs);
  installs_offered_ = true;
}

// A picker is held up by window-wide work or by its own scan, but not by a scan running in the
// other picker.
bool WindowModel::Idle(PickerId id) { return !busy_ && !picker(id).progress; }

// The returned function is called from the reading task, so it touches no member itself and posts
// each report back.
std::function<void(const WalkProgress&)> WindowModel::ProgressTo(PickerId id) {
  return [this, id](const WalkProgress& progress) {
    runner_.Post([this, id, progress] {
      Picker& p = picker(id);
      // A report is taken only while the scan is on. One that arrived after the result would
      // otherwise set the progress again, and the picker would look busy with nothing left to
      // clear it.
      if (p.progress) p.progress = progress;
    });
  };
}

void WindowModel::OpenInstall(PickerId id, const std::string& path) {
  // A remembered folder opens the way it was opened before: a folder chosen
  // by hand is walked again rather than scanned as an installation.
  bool installation = true;
  // What discovery found is scanned as an installation even if it was once remembered as a
  // hand-picked folder. A path that is neither discovered nor remembered counts as an installation
  // too.
  if (!Discovered(path)) {
    for (const RecentFolder& recent : recent_) {
      if (recent.folder.path == path) installation = recent.folder.installation;
    }
  }
  Open(id, OpenedFolder{path, installation});
}

bool WindowModel::Discovered(const std::string& path) const {
  return std::any_of(
      installs_.begin(), installs_.end(),
      [&](const InstallRecord& install) { return install.path == path; });
}

void WindowModel::OpenFolder(PickerId id, const std::string& root) {
  Open(id, OpenedFolder{root, false});
}

// Runs inside tasks, so it uses only its arguments and the services and leaves the window's state
// alone. The two branches differ in the name: an installation takes it from its path, a walked
// folder from the walk.
Result<WindowModel::FolderRead> WindowModel::ReadFolder(
    const OpenedFolder& folder,
    const std::function<void(const WalkProgress&)>& progress) const {
  if (folder.installation) {
    auto files = services_.scan_installation(folder.path, progress);
    if (!files) return Error(files.error());
    return FolderRead{InstallFolderName(folder.path), folder,
                      std::move(*files)};
  }
  auto walked = services_.walk_folder(folder.path, progress);
  if (!walked) return Error(walked.error());
  return FolderRead{std::move(walked->name), folder, std::move(walked->files)};
}

void WindowModel::Open(PickerId id, const OpenedFolder& opened) {
  // A second pick during a scan or a build is dropped silently, not queued.
  if (!Idle(id)) return;
  Picker& p = picker(id);
  // A new attempt replaces what the last one said.
  p.error.reset();
  start_error_.reset();
  // Setting the progress is also what marks this picker as busy. It stays so until the posted
  // result below resets it, whether the read worked or not.
  p.progress = WalkProgress{0, 0, opened.path};
  if (opened.installation) {
    // The Saved Games folder of the installation opened last serves the
    // profile lookups, even when this installation has none.
    std::optional<std::string> saved_games;
    for (const auto& install : installs_) {
      if (install.path == opened.path) {
        saved_games = install.saved_games;
        break;
      }
    }
    if (services_.remember_saved_games) {
      services_.remember_saved_games(saved_games);
    }
  }
  // Opening a remembered folder on the start screen brings back the mod
  // folders that were open with it, oldest first as they were added, so
  // that the saved selection finds a mod aircraft.
  std::vector<OpenedFolder> mods;
  if (id == PickerId::kStart && !catalogue_) {
    for (const RecentFolder& recent : recent_) {
      if (recent.folder.path == opened.path) {
        // The remembered mods are stored newest first, hence the reverse: a list of C, B is opened
        // as B, then C.
        mods.assign(recent.mods.rbegin(), recent.mods.rend());
      }
    }
  }
  runner_.Run([this, id, opened, mods] {
    auto first = ReadFolder(opened, ProgressTo(id));
    std::vector<FolderRead> more;
    std::optional<std::string> mods_error;
    // Mod folders are read only when the main folder could be. One that fails is skipped and the
    // rest still open; only the first failure is kept for display.
    if (first) {
      for (const OpenedFolder& mod : mods) {
        auto read = ReadFolder(mod, ProgressTo(id));
        if (read) {
          more.push_back(std::move(*read));
        } else if (!mods_error) {
          mods_error = read.error();
        }
      }
    }
    runner_.Post([this, id, first = std::move(first), more = std::move(more),
                  mods_error]() mutable {
      Picker& p = picker(id);
      p.progress.reset();
      if (!first) {
        p.error = first.error();
        return;
      }
      // An empty folder on the start screen with no mods read is let through: the catalogue build
      // then finds no aircraft and sets the start error instead of this picker's error.
      if (first->files.empty() && (catalogue_ || !more.empty())) {
        // Nothing was added: say so under this picker, not as if added. Nor
        // do the remembered mod folders open on their own, as if they were
        // the whole installation.
        p.error = NoAircraftMessage(first->name);
        return;
      }
      p.picked = first->name;
      // Several mod folders may have opened, but the picker has room for one name, so it shows the
      // last.
      if (!more.empty()) mods_picker_.picked = more.back().name;
      if (mods_error) mods_picker_.error = mods_error;
      std::vector<FolderRead> reads;
      reads.push_back(std::move(*first));
      for (auto& read : more) reads.push_back(std::move(read));
      // The catalogue is checked again here, not remembered from the start of the scan: if the
      // other picker has filled the window meanwhile, this folder joins as a later one.
      OpenReads(std::move(reads), id == PickerId::kStart && !catalogue_);
    });
  });
}

// Entry point for files that are already read. A missing root becomes an empty path, which is
// neither added to the roots nor remembered. A missing name makes the message say "that folder"
// instead of quoting an empty name.
void WindowModel::OpenFiles(std::vector<SourceFile> files,
                            std::optional<std::string> folder_name,
                            std::optional<std::string> root) {
  std::vector<FolderRead> reads;
  reads.push_back(FolderRead{folder_name.value_or(""),
                             OpenedFolder{root.value_or(""), false},
                             std::move(files)});
  OpenReads(std::move(reads), false, folder_name.has_value());
}

// Open files: busy shows first, the catalogue is built off the loop from the
// files so far followed by each folder's in turn; a build without aircraft
// only sets the start error (files so far and the catalogue stay), a build
// with aircraft replaces both, restores the saved selection and starts the
// background work.
void WindowModel::OpenReads(std::vector<FolderRead> reads, bool from_start,
                            bool named) {
  start_error_.reset();
  // The busy flag may have been raised by BeginAddFolder or AddFolder, so it has to be lowered on
  // this early way out as well.
  if (reads.size() == 1 && reads.front().files.empty() && catalogue_) {
    // Nothing to add: rebuilding would only reload the seat.
    busy_ = false;
    return;
  }
  busy_ = true;
  // Each build takes a new number, and only the build holding the latest one is applied.
  uint64_t open_id = ++open_generation_;
  runner_.Run([this, open_id, earlier = files_so_far_, reads = std::move(reads),
               from_start, named]() mutable {
    std::optional<AddedFolder> added;
    std::vector<OpenedFolder> opened;
    // Each folder is added on top of the files gathered so far, which this pointer follows: first
    // the earlier files, then those of the last successful result.
    const std::vector<SourceFile>* base = &earlier;
    for (FolderRead& read : reads) {
      std::optional<AddedFolder> next = stickwise::AddFolder(*base, read.files);
      // A folder that yields no result leaves the base alone and is not listed as opened. If the
      // second of A, B and C yields none, C is added to A's files, and only A and C are passed on.
      if (!next) continue;
      added = std::move(next);
      // Must follow the move: the files now live in the outer variable, while the loop's own one
      // ends with this round.
      base = &added->files;
      opened.push_back(read.folder);
    }
    std::optional<std::string> first_name;
    if (named) first_name = reads.front().name;
    runner_.Post([this, open_id, added = std::move(added),
                  opened = std::move(opened), first_name,
                  from_start]() mutable {
      ApplyCatalogue(open_id, std::move(added), first_name, opened, from_start);
    });
  });
}

void WindowModel::ApplyCatalogue(uint64_t open_id,
                                 std::optional<AddedFolder> added,
                                 const std::optional<std::string>& folder_name,
                                 const std::vector<OpenedFolder>& opened,
                                 bool from_start) {
  // Returning before the flag is cleared matters, since the newer build is still running and will
  // clear it itself.
  if (open_id != open_generation_) return;  // a newer pick holds busy
  busy_ = false;
  if (!added) {
    start_error_ = NoAircraftMessage(folder_name);
    return;
  }
  files_so_far_ = std::move(added->files);
  // Each root is kept once, in the order of opening. The mods picker uses this list to hide
  // installations that are already open.
  for (const OpenedFolder& folder : opened) {
    if (!folder.path.empty() &&
        std::find(roots_so_far_.begin(), roots_so_far_.end(), folder.path) ==
            roots_so_far_.end()) {
      roots_so_far_.push_back(folder.path);
    }
  }
  Remember(opened, from_start);
  catalogue_ = std::move(added->catalogue);
  // Rebuilt before any lookup below, because Summary hands out pointers into this list.
  listing_ = ListAircraft(*catalogue_);
  // From here on, background results worked out for the previous catalogue no longer match and are
  // dropped.
  ++catalogue_generation_;

  // Falls back in steps. A saved aircraft that is still listed is kept, with its saved seat if it
  // has that seat and its default seat otherwise. If the aircraft is gone, the first one listed is
  // taken with its default seat.
  std::optional<SavedSelection> saved = LoadSelection(settings_);
  const AircraftSummary* aircraft = saved ? Summary(saved->module_id) : nullptr;
  std::optional<std::string> seat;
  if (aircraft && saved->seat_id && HasSeat(*aircraft, *saved->seat_id)) {
    seat = saved->seat_id;
  }
  if (!aircraft) aircraft = &listing_.front();
  if (!seat) seat = DefaultSeat(SeatIds(*aircraft), aircraft->id);
  ChangeSelection(aircraft->id, seat);
  // The catalogue's shared files changed with it: the seat loads again.
  Reload();
  // Comes after the seat load, so the seat can appear without waiting for the shared numbers. If
  // those turn out different, it loads once more.
  StartBackground();
}

// The folders that went in are remembered for the next run: the first
// folder of the start screen heads the list, and later folders join it as
// its mod folders.
void WindowModel::Remember(const std::vector<OpenedFolder>& opened,
                           bool from_start) {
  // Files opened without a path cannot be opened again by a later run, so nothing is recorded for
  // them.
  if (opened.empty() || opened.front().path.empty()) return;
  size_t first_mod = 0;
  if (from_start) {
    start_folder_ = opened.front().path;
    recent_ = RememberFolder(std::move(recent_), opened.front());
    // With A, M1 and M2 opened from the start screen, A heads the list and the loop files M1 and
    // M2 under it. When M3 is added later, the loop starts at 0 and files M3 under A as well.
    first_mod = 1;
  }
  // Mods are stored under a start folder; without one there is no entry to attach them to.
  if (!start_folder_) return;
  for (size_t i = first_mod; i < opened.size(); ++i) {
    recent_ = RememberMods(std::move(recent_), *start_folder_, opened[i]);
  }
  SaveRecentFolders(settings_, recent_);
}

// Stores the choice but loads nothing, so callers follow it with Reload. The parameters are taken
// by value because SelectSeat passes the member itself, which is then assigned. Settings are
// written only on a real change.
void WindowModel::ChangeSelection(std::optional<std::string> aircraft,
                                  std::optional<std::string> seat) {
  bool changed = aircraft != selected_aircraft_ || seat != selected_seat_;
  selected_aircraft_ = std::move(aircraft);
  selected_seat_ = std::move(seat);
  if (changed && selected_aircraft_) {
    SaveSelection(settings_,
                  SavedSelection{*selected_aircraft_, selected_seat_});
  }
}

void WindowModel::StartBackground() {
  uint64_t generation = catalogue_generation_;
  // Copied, since the tasks may still be running when another folder replaces the catalogue.
  std::vector<ModuleEntry> modules = catalogue_->modules;
  if (services_.shared_numbers) {
    runner_.Run([this, generation, modules] {
      auto numbers = services_.shared_numbers(modules);
      runner_.Post([this, generation, numbers = std::move(numbers)] {
        // A failure keeps the numbers the window had.
        if (generation != catalogue_generation_ || !numbers) return;
        // Equal numbers would give the same seat again, so the load, which blanks the commands on
        // screen, is spared.
        if (*numbers == numbers_) return;
        numbers_ = *numbers;
        // The seat loaded so far was read with the old numbers, and Reload passes on the new ones.
        Reload();
      });
    });
  }
  if (services_.classify) {
    runner_.Run([this, generation, modules] {
      auto types = services_.classify(modules);
      runner_.Post([this, generation, types = std::move(types)] {
        if (generation == catalogue_generation_) types_ = types;
      });
    });
  }
}

// Starts the load of the selected seat. The old commands and error are cleared at once, so the
// window never shows one seat's commands under another's name while the new one loads.
void WindowModel::Reload() {
  const ModuleEntry* module = catalogue_ && selected_aircraft_
                                  ? catalogue_->Find(*selected_aircraft_)
                                  : nullptr;
  // Counted up even when there is nothing to load, so that a load still under way cannot fill in a
  // seat that is no longer selected.
  uint64_t generation = ++load_generation_;
  loaded_.reset();
  load_error_.reset();
  loading_ = module && selected_seat_;
  if (!loading_) return;
  // Everything the load needs is copied into the task, the module included: its pointer leads into
  // the catalogue, which may be replaced before the task is done.
  runner_.Run([this, generation, module = *module, seat = *selected_seat_,
               shared = catalogue_->shared, numbers = numbers_,
               roots = roots_so_far_] {
    auto result = services_.load_seat(module, seat, shared, numbers, roots);
    runner_.Post([this, generation, result = std::move(result)]() mutable {
      // Leaves the loading flag up, because it now belongs to the newer load.
      if (generation != load_generation_) return;  // superseded
      loading_ = false;
      if (result) {
        loaded_ = std::move(*result);
      } else {
        load_error_ = result.error();
      }
    });
  });
}

Status WindowModel::SelectAircraft(const std::string& module_id) {
  if (module_id == kNotListed) {
    missing_dialog_open_ = true;
    return Ok();
  }
  if (!catalogue_) return Error("No installation is open yet");
  const AircraftSummary* aircraft = Summary(module_id);
  if (!aircraft) return Error("No aircraft " + module_id + " in the list");
  // The current seat is kept if the new aircraft has one with the same id; otherwise that
  // aircraft's default seat is used.
  std::optional<std::string> seat = selected_seat_;
  if (!seat || !HasSeat(*aircraft, *seat)) {
    seat = DefaultSeat(SeatIds(*aircraft), aircraft->id);
  }
  // Choosing what is already chosen does not reload, so the commands stay on screen.
  if (aircraft->id == selected_aircraft_ && seat == selected_seat_) {
    return Ok();
  }
  ChangeSelection(aircraft->id, seat);
  Reload();
  return Ok();
}

Status WindowModel::SelectSeat(const std::string& seat_id) {
  const AircraftSummary* aircraft =
      selected_aircraft_ ? Summary(*selected_aircraft_) : nullptr;
  if (!aircraft) return Error("No aircraft is selected");
  if (!HasSeat(*aircraft, seat_id)) {
    return Error(aircraft->display_name + " has no seat " + seat_id);
  }
  if (seat_id == selected_seat_) return Ok();
  ChangeSelection(selected_aircraft_, seat_id);
  Reload();
  return Ok();
}

// Gives a loader that works apart from this model: it captures copies and not the model itself, so
// folders opened later do not show in it until a new source is asked for.
std::optional<SeatSource> WindowModel::MapSource() const {
  if (!catalogue_) return std::nullopt;
  SeatSource source;
  source.aircraft = listing_;
  source.load = [modules = catalogue_->modules, shared = catalogue_->shared,
                 roots = roots_so_far_, load_seat = services_.load_seat](
                    const std::string& module_id,
                    const std::string& seat_id) -> Result<LoadedSeat> {
    for (const ModuleEntry& module : modules) {
      if (module.id == module_id) {
        // Passes empty shared numbers, not those the window has collected.
        return load_seat(module, seat_id, shared, SharedCommandNumbers{},
                         roots);
      }
    }
    return Error("No aircraft " + module_id + " in the list");
  };
  return source;
}

Status WindowModel::SetTab(const std::string& tab) {
  std::optional<Tab> named = EnumFromName<Tab>(tab);
  // The map tab exists only while authoring is on; otherwise its name is refused like an unknown
  // one.
  if (!named || (*named == Tab::kMap && !authoring_)) {
    return Error("No tab " + tab + " in this window");
  }
  tab_ = *named;
  return Ok();
}

Status WindowModel::SetTypeFilter(const std::string& filter) {
  std::optional<TypeFilter> named = EnumFromName<TypeFilter>(filter);
  // Handled first because "all" has no aircraft type and would be refused below.
  if (named == TypeFilter::kAll) {
    type_filter_ = *named;
    return Ok();
  }
  std::optional<AircraftType> type =
      named ? TypeOf(*named) : std::optional<AircraftType>();
  if (!type) return Error("No aircraft type " + filter);
  // Refusing an empty type is what allows the front of the filtered list to be taken further down.
  // Until the types have been worked out none is known, so each type filter is refused.
  bool any = std::any_of(listing_.begin(), listing_.end(), [&](const auto& a) {
    auto found = types_.find(a.id);
    return found != types_.end() && found->second == *type;
  });
  if (!any) return Error("No aircraft of type " + filter + " in the list");
  // Set before Filtered is called, which reads it.
  type_filter_ = *named;
  // The Aircraft box follows the filter: an aircraft it hides gives way to
  // the first one it shows, rather than leaving the box blank while the
  // hidden aircraft's commands stay on screen.
  const std::vector<AircraftSummary> shown = Filtered();
  const bool still_shown = std::any_of(
      shown.begin(), shown.end(),
      [&](const AircraftSummary& a) { return a.id == selected_aircraft_; });
  if (!still_shown) return SelectAircraft(shown.front().id);
  return Ok();
}

void WindowModel::SetAuthoring(bool authoring) {
  authoring_ = authoring;
  // The map tab goes away with authoring, so a window showing it falls back to the assign tab.
  if (!authoring_ && tab_ == Tab::kMap) tab_ = Tab::kAssign;
}

void WindowModel::SetMissingDialogOpen(bool open) {
  missing_dialog_open_ = open;
}

// Raises the busy flag before a folder has been chosen, which also blocks both pickers. AddFolder
// must follow, even when the choice is cancelled, or the flag stays up.
void WindowModel::BeginAddFolder() {
  missing_dialog_open_ = false;
  busy_ = true;
}

void WindowModel::AddFolder(const std::optional<std::string>& root) {
  // No root means the choice was cancelled; the flag raised by BeginAddFolder is lowered and
  // nothing else changes.
  if (!root) {
    busy_ = false;
    return;
  }
  busy_ = true;
  runner_.Run([this, root = *root] {
    auto walked = services_.walk_folder(root, nullptr);
    runner_.Post([this, root, walked = std::move(walked)]() mutable {
      if (!walked) {
        start_error_ = walked.error();
        // Only a failure clears the flag here. After a good walk it stays up through OpenFiles,
        // which clears it once the catalogue is applied or there is nothing to add.
        busy_ = false;
        return;
      }
      OpenFiles(std::move(walked->files), walked->name, root);
    });
  });
}

// The pointer leads into the listing and is good only until the next catalogue replaces it; null
// means the id is not listed.
const AircraftSummary* WindowModel::Summary(const std::string& id) const {
  for (const auto& aircraft : listing_) {
    if (aircraft.id == id) return &aircraft;
  }
  return nullptr;
}

std::vector<AircraftSummary> WindowModel::Filtered() const {
  std::optional<AircraftType> type = TypeOf(type_filter_);
  if (!type) return listing_;
  std::vector<AircraftSummary> shown;
  for (const auto& aircraft : listing_) {
    auto found = types_.find(aircraft.id);
    // An aircraft whose type is not known shows under "all" but under no type filter.
    if (found != types_.end() && found->second == *type) {
      shown.push_back(aircraft);
    }
  }
  return shown;
}

// Tells the pickers apart by address, so it has to be given the member itself and not a copy.
PickerState WindowModel::PickerStateOf(const Picker& p) const {
  PickerState state;
  for (const auto& install : installs_) {
    // Adding a folder that is already open would count its aircraft twice.
    const bool open = std::find(roots_so_far_.begin(), roots_so_far_.end(),
                                install.path) != roots_so_far_.end();
    // Only the mods picker hides open installations; the start picker goes on listing them.
    if (&p == &mods_picker_ && open) continue;
    state.installs.push_back(install);
  }
  if (&p == &start_picker_) {
    // Folders opened in earlier runs follow what discovery found, each once.
    for (const RecentFolder& recent : recent_) {
      // A folder that discovery also found is already in the list, with its Saved Games folder,
      // which the remembered entry lacks.
      if (Discovered(recent.folder.path)) continue;
      state.installs.push_back(
          InstallRecord{recent.folder.path, std::nullopt, "remembered"});
    }
  }
  state.picked = p.picked;
  state.scanning = p.progress.has_value();
  if (p.progress) {
    state.progress =
        PickerProgress{p.progress->scanned, p.progress->kept, p.progress->where,
                       ProgressText(*p.progress)};
  }
  state.error = p.error;
  return state;
}

// Empty while a seat loads or after a load failed, since Reload clears the loaded seat first.
std::optional<SeatCommands> WindowModel::Seat() const {
  if (!loaded_) return std::nullopt;
  SeatCommands seat;
  seat.aircraft_id = loaded_->aircraft.id;
  seat.seat = loaded_->seat;
  seat.heading = loaded_->aircraft.display_name;
  // The seat is named only when there is a choice: "F-16C Viper" alone for one seat, "F-16C Viper
  // — Pilot" for one of two.
  if (loaded_->aircraft.seats.size() > 1) {
    for (const auto& option : loaded_->aircraft.seats) {
      if (option.id == loaded_->seat) seat.heading += " \u2014 " + option.label;
    }
  }
  // The keyed commands are a part of the total, so a single command without a key reads "1 command
  // · 0 with a profile key".
  const int64_t keyed = std::count_if(
      loaded_->commands.begin(), loaded_->commands.end(),
      [](const Command& command) { return command.key.has_value(); });
  seat.summary =
      Plural(static_cast<int64_t>(loaded_->commands.size()), "command") +
      " \u00B7 " + GroupDigits(keyed) + " with a profile key";
  seat.commands = loaded_->commands;
  seat.diagnostics = loaded_->diagnostics;
  return seat;
}

WindowState WindowModel::State() const {
  WindowState state;
  // The main screen depends on the catalogue alone: a failed first open stays on the start screen,
  // and a failed later one does not go back to it.
  state.screen = catalogue_ ? Screen::kMain : Screen::kStart;
  state.busy = busy_;
  state.authoring = authoring_;
  state.tab = tab_;
  state.start_error = start_error_;
  state.pickers = {PickerStateOf(start_picker_), PickerStateOf(mods_picker_)};
  if (catalogue_) {
    TopBar& top_bar = state.top_bar.emplace();
    top_bar.modules = static_cast<int64_t>(catalogue_->modules.size());
    top_bar.matched = catalogue_->matched;
    top_bar.scanned = catalogue_->scanned;
    // The made-up installation of --demo, so that nobody takes its
    // aircraft for their own.
    top_bar.demo = std::any_of(
        installs_.begin(), installs_.end(), [&](const InstallRecord& install) {
          return install.source == "demo" &&
                 std::find(roots_so_far_.begin(), roots_so_far_.end(),
                           install.path) != roots_so_far_.end();
        });
    top_bar.text = std::to_string(catalogue_->modules.size()) +
                   " aircraft \u00B7 " + std::to_string(catalogue_->matched) +
                   " files read of " + GroupDigits(catalogue_->scanned) +
                   " scanned";
  }

  state.type_filter = type_filter_;
  // Taken from the full listing, so the figure does not shrink when a type filter is on.
  const auto all = static_cast<int64_t>(listing_.size());
  state.type_options.push_back(
      {TypeFilter::kAll, "All (" + std::to_string(all) + ")", all, false});
  // Counts only aircraft of known type, so the types can add up to less than "All": of 5 aircraft
  // with 2 jets and 1 helicopter known, the counts are 2, 0 and 1. A count of zero sets the flag
  // in the last field, matching SetTypeFilter, which refuses such a type.
  for (const auto& [filter, type] : kTypes) {
    int64_t count = 0;
    for (const auto& aircraft : listing_) {
      auto found = types_.find(aircraft.id);
      if (found != types_.end() && found->second == type) ++count;
    }
    state.type_options.push_back({filter,
                                  std::string(AircraftTypeLabel(type)) + " (" +
                                      std::to_string(count) + ")",
                                  count, count == 0});
  }

  for (const auto& shown : Filtered()) {
    state.aircraft.push_back({shown.id, shown.display_name});
  }
  state.selected_aircraft = selected_aircraft_;
  // Looked up in the full listing and not in the filtered one, so the seats stay available even if
  // the filter hides the selected aircraft.
  if (const AircraftSummary* selected =
          selected_aircraft_ ? Summary(*selected_aircraft_) : nullptr) {
    state.seats = selected->seats;
  }
  state.show_seat = state.seats.size() > 1;
  state.selected_seat = selected_seat_;
  state.missing_dialog_open = missing_dialog_open_;
  state.module_shop_url = std::string(kModuleShopUrl);
  state.support_address = std::string(kSupportAddress);
  state.loading = loading_;
  state.load_error = load_error_;
  state.seat_loaded = loaded_.has_value();
  state.release = {ReleaseVersionLine(), ReleaseDateLine()};
  return state;
}

}  // namespace stickwise
