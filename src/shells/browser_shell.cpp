/*
 * Answers both file dialogs from one shared sequence of scripted answers, in the order the calls
 * come, and returns an error when there is no script; addresses and downloads go to shared helpers
 * without touching that sequence.
 */
#include "shells/browser_shell.h"

namespace stickwise {

Result<std::optional<std::string>> BrowserShell::SaveDialog(
    const SaveDialogOptions&) {
  if (!scripted_)
    return Error("the page asks for paths itself in browser mode");
  return scripted_->Next();
}

Result<std::optional<std::string>> BrowserShell::OpenDialog(
    const OpenDialogOptions&) {
  if (!scripted_)
    return Error("the page asks for paths itself in browser mode");
  return scripted_->Next();
}

Status BrowserShell::OpenUrl(const std::string& url) {
  return LaunchUrlOpener(url);
}

Result<std::string> BrowserShell::Download(const std::string& file_name,
                                           const std::string& contents) {
  return SaveDownload(DownloadsFolder(), file_name, contents);
}

}  // namespace stickwise
