#include "views/app.h"

#include <algorithm>

#include "base/install_files.h"
#include "data/saved_games.h"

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

App::App(SettingsStore& settings)
    : App(settings, WindowServices::Real(SystemPlatform())) {}

App::App(SettingsStore& settings, WindowServices services)
    : settings_(settings),
      window_(settings, runner_,
              RememberingIn(std::move(services), &locator_)) {
  window_.Start();
}

App::~App() {
  Close();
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

uint64_t App::WaitForChange(uint64_t since_version,
                            std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout,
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
  return state;
}

}  // namespace stickwise
