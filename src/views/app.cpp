/*
 * Runs changes to the window, assign and map view models under one lock and publishes the results
 * as versioned JSON slices. Change bumps the version and calls SyncLocked, which brings the assign
 * view and the map in line with the window and passes the slices to PublishLocked. Readers send
 * the versions they hold and get the slices that are newer. Slow work runs on Runner threads and
 * returns through Post as a further change.
 */
#include "views/app.h"

#include <algorithm>
#include <utility>

#include "base/install_files.h"
#include "data/saved_games.h"
#include "data/settings_records.h"
#include "data/settings_recovery.h"
#include "views/live_controllers.h"

namespace stickwise {
namespace {

// Takes the address of the App's locator pointer, not its value, so a locator set or reset after
// construction is seen at the next call.
WindowServices RememberingIn(WindowServices services,
                             SavedGamesLocator* const* locator) {
  // Called under the App's lock, which guards the locator pointer.
  services.remember_saved_games = [locator](std::optional<std::string> dir) {
    if (*locator) (*locator)->SetOpenedInstallSavedGames(std::move(dir));
  };
  return services;
}

}  // namespace

App::App(SettingsStore& settings, Clock& clock)
    : App(settings, clock, WindowServices::Real(SystemDiscoverySources())) {}

App::App(SettingsStore& settings, Clock& clock, WindowServices services)
    : settings_(settings),
      clock_(clock),
      window_(settings_, runner_,
              RememberingIn(std::move(services), &locator_)),
      assign_(settings_, clock_, AssignServicesOf()),
      map_(settings_, clock_, runner_) {
  settings_.SetListener([this] { SettingsTroubleChanged(); });
  // Starting inside a change makes the first sync fill the slices, at version 2, before the
  // constructor returns.
  Change([&] { window_.Start(); });
}

AssignServices App::AssignServicesOf() {
  // Called under the App's lock, which guards the locator pointer.
  AssignServices services;
  services.plan_save = [this](const std::string& module_id,
                              const std::optional<std::string>& seat_id,
                              const std::string& device_name,
                              const std::string& built) {
    if (locator_ == nullptr) return PlanWithoutFolder(built);
    return PlanSave(
        settings_, *locator_, module_id,
        seat_id ? std::optional<std::string_view>(*seat_id) : std::nullopt,
        device_name, built);
  };
  services.has_stored_folder = [this] {
    return StoredSaveFolder(settings_).has_value();
  };
  return services;
}

void App::SettingsTroubleChanged() {
  // A write made inside a change is published by that change's own bump
  // (and its lock is held); any other needs one of its own. The assign
  // view's delayed store writes under its own lock, which a change may be
  // waiting for while it holds the App's: such a write's bump is left to a
  // thread of its own rather than waited for.
  if (changing_thread_.load() == std::this_thread::get_id()) return;
  {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
      // The empty change does no work of its own; its bump and sync publish the new storage
      // notice.
      runner_.Run([this] { Change([] {}); });
      return;
    }
    // Does by hand what Change would do, because mutex_ is already held here and cannot be locked
    // twice.
    ++version_;
    SyncLocked();
  }
  changed_.notify_all();
}

App::~App() {
  // The order matters: waiters are released first, then the controllers lose the listener that
  // captures this App, and the jobs, which may still post changes to it, are joined while its
  // members are alive.
  Close();
  AttachControllers(nullptr);
  runner_.JoinAll();
}

void App::Runner::Run(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  // Finished workers are reaped at each start, so the list does not grow with every job; a worker
  // marked done has nothing left to run, so its join is brief.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  // The thread keeps a reference to its Worker. List nodes do not move when others are added,
  // erased or spliced, so the reference stays good.
  Worker& worker = workers_.emplace_back();
  // The mutex is held until the handle is stored, so even a job that ends at once cannot be reaped
  // before its thread can be joined.
  worker.thread = std::thread([&worker, job = std::move(job)] {
    job();
    worker.done = true;
  });
}

void App::Runner::Post(std::function<void()> change) {
  // Takes the App's lock, so it must not be called from inside a change.
  app_.Change([&] { change(); });
}

// The caller must not hold the App's lock: a job waiting to post would never end.
void App::Runner::JoinAll() {
  // A job may start another (a scan posts the catalogue build), so the list
  // is taken again until it stays empty; no lock is held while joining.
  for (;;) {
    std::list<Worker> running;
    {
      std::lock_guard lock(mutex_);
      running.splice(running.end(), workers_);
    }
    if (running.empty()) return;
    for (auto& worker : running) worker.thread.join();
  }
}

void App::WaitForBackground() { runner_.JoinAll(); }

Status App::ChangeWindow(const std::function<Status(WindowModel&)>& intent) {
  Status status = Ok();
  Change([&] { status = intent(window_); });
  return status;
}

Result<Json> App::Intent(const std::function<Status()>& intent) {
  Status status = Ok();
  Json answer;
  Change([&] { status = intent(); },
         [&](uint64_t before) {
           // Slices this change published carry before + 1, so asking for what passed before picks
           // out just those: with before at 7, a slice now at 8 is sent. The lock is still held,
           // so no other change mixes in.
           SliceVersions since;
           for (const auto& [name, slice] : slices_) since[name] = before;
           answer = SlicesSinceLocked(since);
         });
  if (!status) return Error(status.error());
  return answer;
}

void App::PublishLocked(const char* name, Json data, bool compare) {
  Slice& slice = slices_[name];
  if (compare) {
    std::string dump = data.dump();
    // Version 0 marks a slice just created by the lookup above, so a first publication is never
    // skipped. An unchanged slice keeps its old version and is not sent again.
    if (slice.version != 0 && dump == slice.dump) return;
    slice.dump = std::move(dump);
  }
  slice.data = std::move(data);
  slice.version = version_;
}

void App::SyncLocked() {
  const std::optional<LoadedSeat>& loaded = window_.loaded_seat();
  std::string fingerprint;
  // A cheap key for the large command list: aircraft, seat, number of commands and how many have a
  // key. If 150 of 200 commands had keys and 151 have them now, the slice is published again.
  if (loaded) {
    size_t keyed = 0;
    for (const Command& command : loaded->commands)
      keyed += command.key ? 1 : 0;
    fingerprint = loaded->aircraft.id + "\n" + loaded->seat + "\n" +
                  std::to_string(loaded->commands.size()) + "\n" +
                  std::to_string(keyed);
  }
  // With no seat loaded the fingerprint equals its initial value, so the count check is what
  // publishes the slice the first time.
  if (fingerprint != seat_fingerprint_ || slices_.count("seat") == 0) {
    if (!loaded) {
      assign_.Close();
    } else if (assign_.is_open() &&
               assign_.seat()->aircraft.id == loaded->aircraft.id &&
               assign_.seat()->seat == loaded->seat) {
      // The same aircraft and seat with a new list: Reload keeps the device, selection and mode,
      // which Open would reset.
      assign_.Reload(*loaded);
    } else {
      assign_.Open(*loaded);
    }
    seat_fingerprint_ = fingerprint;
    PublishLocked("seat", window_.SeatJson(), /*compare=*/false);
  }
  // Serialised after the assign view has followed the seat, so one version does not mix two seats.
  PublishLocked("window", window_.ToJson(), /*compare=*/true);
  PublishLocked("assign", assign_.ToJson(), /*compare=*/true);
  PublishLocked("tuning", assign_.TuningJson(), /*compare=*/true);
  // The command map is rebuilt each time its tab opens.
  const bool map_shown = window_.tab() == "map" && window_.has_catalogue();
  if (map_shown && !map_.is_open()) {
    // Without a source the map stays closed, and the next sync tries again.
    if (std::optional<SeatSource> source = window_.MapSource()) {
      map_.Open(std::move(*source));
    }
  } else if (!map_shown && map_.is_open()) {
    map_.Close();
  }
  PublishLocked("map", map_.ToJson(), /*compare=*/true);
  PublishLocked("sheet",
                assign_.is_open() ? assign_.Sheet().ToJson() : Json(nullptr),
                /*compare=*/true);
  PublishLocked("dialogs",
                ToJson(live_ != nullptr ? live_->Dialogs() : DialogsState{}),
                /*compare=*/true);
  StorageState storage;
  if (std::optional<std::string> trouble = settings_.WriteTrouble()) {
    storage.notice = WorkNotStoredNote(*trouble);
  }
  PublishLocked("storage", ToJson(storage), /*compare=*/true);
  // Comparing ids avoids serialising the layout and diagram on each change.
  if (device_published_ != assign_.device().id ||
      slices_.count("device") == 0) {
    device_published_ = assign_.device().id;
    PublishLocked("device", assign_.DeviceJson(), /*compare=*/false);
  }
}

Json App::SlicesSinceLocked(const SliceVersions& since) const {
  Json answer = Json::object();
  answer["version"] = version_;
  Json versions = Json::object();
  for (const auto& [name, slice] : slices_) {
    versions[name] = slice.version;
    auto held = since.find(name);
    // A name missing from since is sent whatever its version, which is how State gets everything.
    // If the caller holds window 8 and map 8 and the map is now at 9, only the map's data goes
    // out, but both versions are listed.
    if (held == since.end() || slice.version > held->second) {
      answer[name] = slice.data;
    }
  }
  answer["versions"] = std::move(versions);
  return answer;
}

// Must apply the same test as SlicesSinceLocked, or a wait could wake with nothing to send.
bool App::PassedLocked(const SliceVersions& since) const {
  for (const auto& [name, slice] : slices_) {
    auto held = since.find(name);
    if (held == since.end() || slice.version > held->second) return true;
  }
  return false;
}

Json App::SlicesSince(const SliceVersions& since) const {
  std::lock_guard lock(mutex_);
  return SlicesSinceLocked(since);
}

Json App::WaitForSlices(const SliceVersions& since,
                        std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  clock_.WaitUntil(lock, changed_, clock_.MonotonicMs() + timeout.count(),
                   [&] { return closed_ || PassedLocked(since); });
  return SlicesSinceLocked(since);
}

void App::OpenDemo(const std::string& path) {
  // Offering and opening are one change, so no reader sees the installation offered but not yet
  // opened.
  Change([&] {
    window_.OfferInstalls({InstallRecord{path, std::nullopt, "demo"}});
    window_.OpenInstall(PickerId::kStart, path);
  });
}

void App::SetSavedGamesLocator(SavedGamesLocator* locator) {
  std::lock_guard lock(mutex_);
  locator_ = locator;
}

uint64_t App::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

void App::AttachControllers(LiveControllers* live) {
  LiveControllers* previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(live_, live);
  }
  // The listeners take the App's lock, so they are set without it.
  if (previous != nullptr) previous->SetChangeListener({});
  if (live != nullptr) live->SetChangeListener([this] { Changed(); });
  // Publishes the dialogs slice for the new controllers, or its empty form for none.
  if (live != previous) Changed();
}

void App::Changed() {
  Change([] {});
}

uint64_t App::WaitForChange(uint64_t since_version,
                            std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  clock_.WaitUntil(lock, changed_, clock_.MonotonicMs() + timeout.count(),
                   [&] { return closed_ || version_ > since_version; });
  return version_;
}

void App::Close() {
  {
    // Setting the flag under the lock keeps a waiter from missing the wake-up between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

Json App::State() const {
  std::lock_guard lock(mutex_);
  return SlicesSinceLocked({});
}

}  // namespace stickwise
