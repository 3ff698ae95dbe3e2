// The application core: owns the view models and the state version that
// every change increments. The page learns of changes the native side makes
// on its own (scan progress, background results) by long-polling
// `app.wait {sinceVersion}`, the same in both shells.
//
// Thread safety: every public method may be called from any thread. Changes
// run one at a time under the App's lock; waiters are woken on each change.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "native/json.h"

namespace stickwise {

class CommandTable;
class SettingsStore;

// Progress of a folder walk started from the page.
struct ScanProgress {
  int64_t scanned = 0;  // files looked at
  int64_t kept = 0;     // files kept
  std::string where;    // the folder being read, relative to the root
  bool done = false;
  std::optional<std::string> error;
};

class App {
 public:
  explicit App(SettingsStore& settings);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  uint64_t version() const;

  // Answers as soon as the version passes `since_version`, or after
  // `timeout` with no change; returns the version then current.
  uint64_t WaitForChange(uint64_t since_version,
                         std::chrono::milliseconds timeout) const;

  // The state the page renders: {"version", "scan"}.
  Json State() const;

  // Starts walking `root` in the background (a walk already running is left
  // to finish first). Progress is published every 400 files and at the end.
  void StartScan(const std::string& root);

  // Wakes every waiter at once and makes later waits answer immediately:
  // called when the window closes, so no long poll holds up the exit.
  void Close();

  SettingsStore& settings() { return settings_; }

 protected:
  // Runs `change` under the lock and then bumps the version.
  template <class F>
  void Change(F&& change) {
    {
      std::lock_guard lock(mutex_);
      change();
      ++version_;
    }
    changed_.notify_all();
  }

 private:
  SettingsStore& settings_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  uint64_t version_ = 1;
  bool closed_ = false;
  std::optional<ScanProgress> scan_;
  std::thread scan_thread_;
};

// Registers app.state, app.wait {sinceVersion} and app.scan_folder {root}.
// `app` must outlive the table.
void RegisterAppCommands(CommandTable& table, App& app);

}  // namespace stickwise
