// The desktop services of the shell on Linux: the XDG Downloads folder and
// xdg-open.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/shell.h"

extern char** environ;

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// Reads XDG_DOWNLOAD_DIR="$HOME/..." from user-dirs.dirs.
std::optional<std::string> XdgDownloadDir(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path file =
      (config && *config) ? fs::path(config) : fs::path(home) / ".config";
  std::ifstream in(file / "user-dirs.dirs");
  std::string line;
  const std::string kKey = "XDG_DOWNLOAD_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(kKey, 0) != 0) continue;
    std::string value = line.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return std::nullopt;
}

}  // namespace

std::string DownloadsFolder() {
  const char* home = std::getenv("HOME");
  std::string base;
  if (home && *home) {
    base = home;
  } else {
    std::error_code ec;
    base = fs::temp_directory_path(ec).string();
    if (ec) base = "/tmp";
  }
  if (auto xdg = XdgDownloadDir(base)) return *xdg;
  return (fs::path(base) / "Downloads").string();
}

Status LaunchUrlOpener(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    return Error(url + " is not a web, mailto or tel address");
  }
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  // Without a desktop, xdg-open tries one text browser after another and
  // reports each it lacks; its exit status says all that is needed, and a
  // terminal browser must not take over this program's terminal.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&quiet, fd, "/dev/null",
                                     fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // The browser it starts must answer Ctrl+C and SIGTERM, though this
  // program may hold them blocked for its own watcher: the child starts
  // with no signal blocked and those two at their default action.
  posix_spawnattr_t fresh;
  posix_spawnattr_init(&fresh);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&fresh, &none);
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  posix_spawnattr_setsigdefault(&fresh, &stops);
  posix_spawnattr_setflags(&fresh,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", &quiet, &fresh,
                        const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&fresh);
  posix_spawn_file_actions_destroy(&quiet);
  if (rc != 0)
    return Error(std::string("cannot start xdg-open: ") + std::strerror(rc));
  // xdg-open hands the address over and exits; reap it so no zombie stays.
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Error("no browser could be opened on " + url);
  }
  return Ok();
}

}  // namespace stickwise
