/*
 * Asks for a folder, checks addresses, saves downloads and replays scripted dialog answers, with
 * failures passed back as Result errors. A download goes to a temporary file first and is then
 * renamed to the first free name. Scripted answers are parsed in full at load and then handed out
 * one at a time.
 */
#include "base/shell.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/install_files.h"
#include "base/json_parse.h"
#include "base/platform.h"
#include "base/text_format.h"

namespace stickwise {

Result<PathAnswer> AskForFolder(Shell& shell, const std::string& title,
                                const std::string& default_path) {
  PathAnswer answer;
  if (!shell.HasNativeDialogs()) {
    answer.page_asks = PathRequest{PathKind::kFolder, title, default_path};
    return answer;
  }
  OpenDialogOptions options;
  options.directory = true;
  options.multiple = false;
  options.title = title;
  auto chosen = shell.OpenDialog(options);
  // A dialog that fails is an error; a cancelled one is a success that leaves both members of the
  // answer empty.
  if (!chosen) return Error(chosen.error());
  if (*chosen && !(*chosen)->empty()) answer.path = **chosen;
  return answer;
}

bool IsOpenableUrl(const std::string& url) {
  std::string lower = AsciiLowered(url.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
         lower.rfind("mailto:", 0) == 0 || lower.rfind("tel:", 0) == 0;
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
  // "Stick.diff.lua" splits at index 5; ".profile" has no dot after its first character, so a
  // second copy becomes ".profile (2)".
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
  // The first pass tries the plain name; n is the number for the next try, so a taken "Stick.lua"
  // leads to "Stick (2).lua", then "Stick (3).lua".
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

ScriptedDialogs::ScriptedDialogs(
    std::vector<std::optional<std::string>> answers)
    : answers_(std::move(answers)) {}

Result<std::unique_ptr<ScriptedDialogs>> ScriptedDialogs::Load(
    const std::string& file) {
  std::ifstream in(PathFromUtf8(file), std::ios::binary);
  if (!in) return Error(file + ": " + std::strerror(errno));
  std::stringstream text;
  text << in.rdbuf();
  Result<Json> parsed = ParseJson(text.str());
  // Text that does not parse becomes a null Json, so it fails the array check and gets the same
  // message as JSON of the wrong shape.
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
  // The lock covers both the bounds check and the step forward, so two worker threads cannot
  // receive the same answer.
  std::lock_guard lock(mutex_);
  if (next_ >= answers_.size()) {
    return Error("no scripted dialog answer is left");
  }
  return answers_[next_++];
}

}  // namespace stickwise
