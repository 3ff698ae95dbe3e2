// The application core: owns the view models and the state version that
// every change increments. Every settings write goes through one watched
// store, so that the page can say when unfinished work is not being kept.
// The page learns of changes the native side makes on its own (background
// results, the live controllers' dialogs, failing settings writes) by
// long-polling `app.wait {sinceVersion}`, the same in both shells. The long
// poll's time-out runs on the App's clock.
//
// Thread safety: every public method may be called from any thread. Changes
// run one at a time under the App's lock; waiters are woken on each change.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/clock.h"
#include "base/json.h"
#include "base/settings_store.h"
#include "views/window.h"

namespace stickwise {

class LiveControllers;
class SavedGamesLocator;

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

  // The state the page renders: {"version", "window", "dialogs",
  // "storage"}; dialogs is {"detect", "identify"} (see
  // LiveControllers::DialogsState), each null while no live controllers are
  // attached; storage is {"notice": text while settings writes fail, else
  // null}.
  Json State() const;

  // Runs `intent` on the window's view model as one change and answers its
  // outcome; waiters see the new version.
  Status ChangeWindow(const std::function<Status(WindowModel&)>& intent);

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
  // Runs `change` under the lock and then bumps the version.
  template <class F>
  void Change(F&& change) {
    {
      std::lock_guard lock(mutex_);
      changing_thread_ = std::this_thread::get_id();
      change();
      changing_thread_ = std::thread::id();
      ++version_;
    }
    changed_.notify_all();
  }

 private:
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
  WindowModel window_;  // guarded by mutex_
};

}  // namespace stickwise
