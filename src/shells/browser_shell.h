// The shell of browser mode: the page asks for paths with its own dialog
// unless scripted answers are given. Kept apart from the HTTP server so that
// programs that only run one bridge command (`stickwise invoke`) need not
// link the server's library.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/shell.h"

namespace stickwise {

class BrowserShell : public Shell {
 public:
  explicit BrowserShell(std::unique_ptr<ScriptedDialogs> scripted)
      : scripted_(std::move(scripted)) {}
  std::string Kind() const override { return "browser"; }
  bool HasNativeDialogs() const override { return scripted_ != nullptr; }
  Result<std::optional<std::string>> SaveDialog(
      const SaveDialogOptions& options) override;
  Result<std::optional<std::string>> OpenDialog(
      const OpenDialogOptions& options) override;
  Status OpenUrl(const std::string& url) override;
  Result<std::string> Download(const std::string& file_name,
                               const std::string& contents) override;

 private:
  std::unique_ptr<ScriptedDialogs> scripted_;
};

}  // namespace stickwise
