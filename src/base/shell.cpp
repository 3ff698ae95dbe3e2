#include "base/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/install_files.h"
#include "base/json_parse.h"
#include "base/text_format.h"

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

bool IsOpenableUrl(const std::string& url) {
  std::string lower = AsciiLowered(url.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
         lower.rfind("mailto:", 0) == 0 || lower.rfind("tel:", 0) == 0;
}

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

Result<std::string> SaveDownload(const std::string& folder,
                                 const std::string& file_name,
                                 const std::string& contents) {
  if (!IsPlainFileName(file_name)) {
    return Error(file_name + " is not a plain file name");
  }
  if (Status made = MakeFolders(folder); !made.ok()) {
    return Error(folder + ": " + made.error());
  }
  std::string stem = file_name, extension;
  // "Stick.diff.lua" keeps ".diff.lua" whole: the first dot after a
  // non-empty stem starts the extension.
  size_t dot = file_name.find('.', 1);
  if (dot != std::string::npos) {
    stem = file_name.substr(0, dot);
    extension = file_name.substr(dot);
  }
  // The whole text reaches the disk under a temporary name first, so a
  // full disk leaves no empty or cut-off file under the download's name.
  Result<std::string> temp = WriteTempFile(folder, file_name, contents);
  if (!temp.ok())
    return Error(JoinPath(folder, file_name) + ": " + temp.error());
  std::string target = JoinPath(folder, file_name);
  for (int n = 2;; ++n) {
    Result<bool> moved = RenameIfFree(*temp, target);
    if (!moved.ok()) {
      (void)RemoveFile(*temp);
      return Error(target + ": " + moved.error());
    }
    if (*moved) break;
    target =
        JoinPath(folder, stem + " (" + std::to_string(n) + ")" + extension);
  }
  (void)SyncFolder(folder);
  return target;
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
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", &quiet, nullptr,
                        const_cast<char* const*>(argv), environ);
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

ScriptedDialogs::ScriptedDialogs(
    std::vector<std::optional<std::string>> answers)
    : answers_(std::move(answers)) {}

Result<std::unique_ptr<ScriptedDialogs>> ScriptedDialogs::Load(
    const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error(file + ": " + std::strerror(errno));
  std::stringstream text;
  text << in.rdbuf();
  Result<Json> parsed = ParseJson(text.str());
  const Json answers = parsed ? *parsed : Json();
  if (!answers.is_array()) {
    return Error(file + " must hold a JSON array of paths and nulls");
  }
  std::vector<std::optional<std::string>> list;
  for (const Json& answer : answers) {
    if (answer.is_null()) {
      list.emplace_back(std::nullopt);
    } else if (answer.is_string()) {
      list.emplace_back(answer.get<std::string>());
    } else {
      return Error(file + " must hold a JSON array of paths and nulls");
    }
  }
  return std::make_unique<ScriptedDialogs>(std::move(list));
}

Result<std::optional<std::string>> ScriptedDialogs::Next() {
  std::lock_guard lock(mutex_);
  if (next_ >= answers_.size()) {
    return Error("no scripted dialog answer is left");
  }
  return answers_[next_++];
}

}  // namespace stickwise
