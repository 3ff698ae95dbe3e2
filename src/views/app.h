// The application core: owns the view models and the state the page renders,
// in named slices, each with the version of the change that last altered it:
//   window  the window and start screen (small)
//   seat    the loaded seat's command list (large; changes only by a load)
//   assign  the assign view
//   sheet   the assign view's printed reference sheet (PrintSheet), or null
//           while the view is closed
//   device  the assign view's current device: its layout and diagram
//   tuning  the assign view's axis tuning panels (changes only with the
//           work's axis bindings, so a search keystroke does not ship it)
//   dialogs the live controllers' dialogs: {"detect", "identify"}, each
//           null while no live controllers are attached
//   storage {"notice"}: a sentence while settings writes fail, else null
//   map     the command map tab (authoring), {open: false} unless shown
// Every change increments one version; after it, each slice whose content
// differs from what was published takes that version. So an intent answers
// only the slices it changed, and the page's long poll `app.wait {since}`
// wakes with only the slices that passed the versions the page holds, the
// same in both shells. The changes the native side makes on its own
// (background results, the live controllers' dialogs) reach the page that
// way. Every settings write goes through one watched store, so that the
// page can say when unfinished work is not being kept. The long poll's
// time-out and the assign view's timers run on the App's clock.
//
// Thread safety: every public method may be called from any thread. Changes
// run one at a time under the App's lock; waiters are woken on each change.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>

#include "base/clock.h"
#include "base/json.h"
#include "base/settings_store.h"
#include "base/shape.h"
#include "views/assign.h"
#include "views/command_map_view.h"
#include "views/window.h"

namespace stickwise {

class LiveControllers;
class SavedGamesLocator;

// The `storage` slice.
struct StorageState {
  // A sentence while settings writes fail, else absent.
  std::optional<std::string> notice;
  static constexpr const char* kShapeName = "StorageState";
  static auto Fields() {
    return std::tuple(Member("notice", &StorageState::notice));
  }
};

class App {
 public:
  // The window's slow work uses the real installation, folder and seat
  // functions of this machine. `settings` and `clock` must outlive the App.
  App(SettingsStore& settings, Clock& clock);
  // For tests: the window's slow work through `services`.
  App(SettingsStore& settings, Clock& clock, WindowServices services);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  uint64_t version() const;

  // Answers as soon as the version passes `since_version`, or after
  // `timeout` on the clock with no change; returns the version then current.
  uint64_t WaitForChange(uint64_t since_version,
                         std::chrono::milliseconds timeout) const;

  // Slice versions by name; a slice the page lacks counts as version 0.
  using SliceVersions = std::map<std::string, uint64_t, std::less<>>;

  // Every slice: {"version", "versions": {slice: version}, <slice>: data…}.
  Json State() const;

  // The slices that passed `since`, in the form of State (only those
  // slices' data; "version" and "versions" always).
  Json SlicesSince(const SliceVersions& since) const;

  // Answers SlicesSince(since) as soon as a slice passes `since`, or after
  // `timeout` with no such change (then with no slice data).
  Json WaitForSlices(const SliceVersions& since,
                     std::chrono::milliseconds timeout) const;

  // Runs `intent` on the window's view model as one change and answers its
  // outcome; waiters see the new version.
  Status ChangeWindow(const std::function<Status(WindowModel&)>& intent);

  // Runs `intent` on one view model (WindowModel, AssignView or
  // CommandMapView) as one change; answers the slices it changed, or the
  // intent's failure (the change still counts: an intent may change some
  // state before it fails).
  template <class View>
  Result<Json> Intent(const std::function<Status(View&)>& intent) {
    return Intent([&]() -> Status {
      if constexpr (std::is_same_v<View, WindowModel>) {
        return intent(window_);
      } else if constexpr (std::is_same_v<View, AssignView>) {
        return intent(assign_);
      } else {
        static_assert(std::is_same_v<View, CommandMapView>);
        return intent(map_);
      }
    });
  }

  // Reads `read` of the assign view under the lock.
  template <class F>
  auto ReadAssign(F&& read) const {
    std::lock_guard lock(mutex_);
    return read(assign_);
  }

  // Reads `read` of the command map tab's view model under the lock.
  template <class F>
  auto ReadMap(F&& read) const {
    std::lock_guard lock(mutex_);
    return read(map_);
  }
  // Reads `read` of the window's view model under the lock.
  template <class F>
  auto ReadWindow(F&& read) const {
    std::lock_guard lock(mutex_);
    return read(window_);
  }

  // The demo: offers `path` as the one installation and opens it at once.
  void OpenDemo(const std::string& path);

  // The Saved Games lookups learn which installation was opened last.
  // `locator` must outlive the App (or be reset to nullptr first).
  void SetSavedGamesLocator(SavedGamesLocator* locator);

  // Makes the live controllers' dialogs part of the App: State shows them,
  // and each change of theirs is a change of the App. `live` must outlive
  // the App, or be replaced (nullptr: none) first.
  // REQUIRES: not called from within a dialog's change.
  void AttachControllers(LiveControllers* live);

  // Blocks until every background job has ended and no new one is queued.
  // For tests and shutdown.
  void WaitForBackground();

  // Wakes every waiter at once and makes later waits answer immediately:
  // called when the window closes, so no long poll holds up the exit.
  void Close();

  // The store every view and command writes through.
  SettingsStore& settings() { return settings_; }
  Clock& clock() { return clock_; }

 protected:
  // Runs `change` under the lock and then bumps the version; `after` runs
  // under the lock once the slices are published, with the version the
  // change started from.
  template <class F>
  void Change(F&& change,
              const std::function<void(uint64_t before)>& after = {}) {
    {
      std::lock_guard lock(mutex_);
      const uint64_t before = version_;
      changing_thread_ = std::this_thread::get_id();
      change();
      ++version_;
      SyncLocked();
      if (after) after(before);
      changing_thread_ = std::thread::id();
    }
    changed_.notify_all();
  }

 private:
  Result<Json> Intent(const std::function<Status()>& intent);

  // Bumps the version for a change made outside the App (a dialog's).
  void Changed();

  // Runs the window's jobs on threads of their own and posts their changes
  // under the lock.
  class Runner : public TaskRunner {
   public:
    explicit Runner(App& app) : app_(app) {}
    void Run(std::function<void()> job) override;
    void Post(std::function<void()> change) override;
    void JoinAll();

   private:
    struct Worker {
      std::thread thread;
      std::atomic<bool> done{false};
    };
    App& app_;
    std::mutex mutex_;
    std::list<Worker> workers_;
  };

  struct Slice {
    uint64_t version = 0;
    Json data;
    std::string dump;  // to tell a changed slice from an unchanged one
  };

  // Follows the window's loaded seat with the assign view and republishes
  // the slices that changed. REQUIRES: mutex_ held.
  void SyncLocked();
  void PublishLocked(const char* name, Json data, bool compare);
  Json SlicesSinceLocked(const SliceVersions& since) const;
  bool PassedLocked(const SliceVersions& since) const;
  AssignServices AssignServicesOf();

  // Publishes a change of the settings' write trouble.
  void SettingsTroubleChanged();

  WatchedSettingsStore settings_;
  Clock& clock_;
  mutable std::mutex mutex_;
  // The thread running a change, whose version bump also publishes what
  // its settings writes did.
  std::atomic<std::thread::id> changing_thread_;
  mutable std::condition_variable changed_;
  uint64_t version_ = 1;
  bool closed_ = false;
  SavedGamesLocator* locator_ = nullptr;  // guarded by mutex_
  LiveControllers* live_ = nullptr;       // guarded by mutex_
  Runner runner_{*this};
  WindowModel window_;                                // guarded by mutex_
  AssignView assign_;                                 // guarded by mutex_
  CommandMapView map_;                                // guarded by mutex_
  std::map<std::string, Slice, std::less<>> slices_;  // guarded by mutex_
  std::string seat_fingerprint_;                      // guarded by mutex_
  std::string device_published_;                      // guarded by mutex_
};

}  // namespace stickwise
