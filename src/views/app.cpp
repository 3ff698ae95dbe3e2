#include "views/app.h"

#include <algorithm>

#include "native/dispatch.h"
#include "native/install_files.h"

namespace stickwise {
namespace {

Json ToJson(const ScanProgress& scan) {
  Json json = Json::object();
  json["scanned"] = scan.scanned;
  json["kept"] = scan.kept;
  json["where"] = scan.where;
  json["done"] = scan.done;
  json["error"] = scan.error ? Json(*scan.error) : Json(nullptr);
  return json;
}

bool EndsWithLua(std::string_view path) {
  if (path.size() < 4) return false;
  std::string_view tail = path.substr(path.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'l' && (tail[2] | 0x20) == 'u' &&
         (tail[3] | 0x20) == 'a';
}

}  // namespace

App::App(SettingsStore& settings) : settings_(settings) {}

App::~App() {
  if (scan_thread_.joinable()) scan_thread_.join();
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
  state["scan"] = scan_ ? ToJson(*scan_) : Json(nullptr);
  return state;
}

void App::StartScan(const std::string& root) {
  std::lock_guard lock(mutex_);
  if (scan_ && !scan_->done) return;
  if (scan_thread_.joinable()) scan_thread_.join();
  scan_ = ScanProgress{};
  scan_->where = root;
  ++version_;
  changed_.notify_all();
  scan_thread_ = std::thread([this, root] {
    auto found = WalkFolder(
        root, [](std::string_view path) { return EndsWithLua(path); },
        [this](const WalkProgress& progress) {
          Change([&] {
            scan_->scanned = progress.scanned;
            scan_->kept = progress.kept;
            scan_->where = progress.where;
          });
        });
    Change([&] {
      scan_->done = true;
      if (!found) scan_->error = found.error();
    });
  });
}

void RegisterAppCommands(CommandTable& table, App& app) {
  table.Add("app.state", {},
            [&app](const Args&) -> Result<Json> { return app.State(); });
  table.Add("app.wait", {{"sinceVersion", ArgType::kInteger}},
            [&app](const Args& args) -> Result<Json> {
              long long since = std::max(0LL, args.Int("sinceVersion"));
              std::chrono::milliseconds timeout(5000);
              if (args.Has("timeoutMs") && args.Raw("timeoutMs").is_number()) {
                timeout = std::chrono::milliseconds(std::clamp(
                    args.Raw("timeoutMs").get<long long>(), 0LL, 25000LL));
              }
              Json answer = Json::object();
              answer["version"] =
                  app.WaitForChange(static_cast<uint64_t>(since), timeout);
              return answer;
            });
  table.Add("app.scan_folder", {{"root", ArgType::kString}},
            [&app](const Args& args) -> Result<Json> {
              app.StartScan(args.Str("root"));
              return app.State();
            });
}

}  // namespace stickwise
