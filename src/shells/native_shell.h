// The Shell of the program's window on Windows (app_window.h): the system's
// own file dialogs (the common item dialogs, folders picked with the open
// dialog), the URL opener of the desktop, and the user's Downloads folder
// as the system names it. Windows only (native_shell_windows.cpp).
//
// Dialogs run on the calling command thread, which enters COM's
// single-threaded apartment for the dialog's life, one dialog at a time.
// The page lives in another program's window, so a dialog has no owner
// there: it is shown in front of every window instead.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/shell.h"

namespace stickwise {

class NativeShell final : public Shell {
 public:
  // With `scripted`, dialogs are answered from it instead.
  explicit NativeShell(std::unique_ptr<ScriptedDialogs> scripted)
      : scripted_(std::move(scripted)) {}

  std::string Kind() const override { return "window"; }
  bool HasNativeDialogs() const override { return true; }
  Result<std::optional<std::string>> SaveDialog(
      const SaveDialogOptions& options) override;
  Result<std::optional<std::string>> OpenDialog(
      const OpenDialogOptions& options) override;
  Status OpenUrl(const std::string& url) override;
  Result<std::string> Download(const std::string& file_name,
                               const std::string& contents) override;

 private:
  std::unique_ptr<ScriptedDialogs> scripted_;
  // One dialog at a time: a second request waits for the first answer.
  std::mutex dialog_mutex_;
};

// Hands a web, mailto or tel address to the desktop (ShellExecute); fails
// with "<url> is not a web, mailto or tel address" for anything else, and
// with "no browser could be opened on <url>" when the desktop cannot.
Status OpenUrlOnDesktop(const std::string& url);

// The user's Downloads folder (the known folder, else
// %USERPROFILE%\Downloads).
std::string KnownDownloadsFolder();

}  // namespace stickwise
