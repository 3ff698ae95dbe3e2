#include "views/app.h"

#include <algorithm>
#include <utility>

#include "base/install_files.h"
#include "data/saved_games.h"
#include "data/settings_recovery.h"
#include "views/live_controllers.h"

namespace stickwise {
namespace {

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
    : App(settings, clock, WindowServices::Real(SystemPlatform())) {}

App::App(SettingsStore& settings, Clock& clock, WindowServices services)
    : settings_(settings),
      clock_(clock),
      window_(settings_, runner_,
              RememberingIn(std::move(services), &locator_)) {
  settings_.SetListener([this] { SettingsTroubleChanged(); });
  window_.Start();
}

void App::SettingsTroubleChanged() {
  // A write made inside a change is published by that change's own bump
  // (and its lock is held); any other needs one of its own.
  if (changing_thread_.load() == std::this_thread::get_id()) return;
  Change([] {});
}

App::~App() {
  Close();
  AttachControllers(nullptr);
  runner_.JoinAll();
}

void App::Runner::Run(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  Worker& worker = workers_.emplace_back();
  worker.thread = std::thread([&worker, job = std::move(job)] {
    job();
    worker.done = true;
  });
}

void App::Runner::Post(std::function<void()> change) {
  app_.Change([&] { change(); });
}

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

void App::OpenDemo(const std::string& path) {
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
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

Json App::State() const {
  std::lock_guard lock(mutex_);
  Json state = Json::object();
  state["version"] = version_;
  state["window"] = window_.ToJson();
  state["dialogs"] = live_ != nullptr
                         ? live_->DialogsState()
                         : Json{{"detect", nullptr}, {"identify", nullptr}};
  std::optional<std::string> trouble = settings_.WriteTrouble();
  state["storage"] = Json::object();
  state["storage"]["notice"] =
      trouble ? Json(WorkNotStoredNote(*trouble)) : Json(nullptr);
  return state;
}

}  // namespace stickwise
