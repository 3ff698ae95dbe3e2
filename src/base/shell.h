// Services of the shell the page runs in: file dialogs, the URL opener and
// downloads. The desktop window and browser mode each implement it; a
// scripted implementation answers dialogs from a file for automated runs.
//
// Thread safety: every method may be called from a command worker thread; an
// implementation that must run on a UI thread marshals the call and waits.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/shape.h"

namespace stickwise {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots: "lua"
};

struct SaveDialogOptions {
  std::string title;
  std::string default_path;
  std::vector<FileFilter> filters;
};

struct OpenDialogOptions {
  bool directory = true;
  bool multiple = false;
  std::string title;
};

// A path the page must ask the user for with its own dialog, because the
// shell has no native one (browser mode): a folder, or where to save a file.
enum class PathKind { kFolder, kSave };

template <>
struct EnumShape<PathKind> {
  static constexpr const char* kName = "PathKind";
  static constexpr auto Names() { return std::array{"folder", "save"}; }
};

struct PathRequest {
  PathKind kind = PathKind::kFolder;
  std::string title;
  std::string default_path;  // pre-fills the page's path field; may be ""

  static constexpr const char* kShapeName = "PathRequest";
  static auto Fields() {
    return std::tuple(Member("kind", &PathRequest::kind),
                      Member("title", &PathRequest::title),
                      Member("defaultPath", &PathRequest::default_path));
  }
};

// What asking for a path gave: the path chosen (nullopt: cancelled, or
// asked of the page), and the request for the page when the shell has no
// native dialog.
struct PathAnswer {
  std::optional<std::string> path;
  std::optional<PathRequest> page_asks;

  static constexpr const char* kShapeName = "PathAnswer";
  static auto Fields() {
    return std::tuple(Member("path", &PathAnswer::path),
                      Member("pageAsks", &PathAnswer::page_asks));
  }
};

class Shell {
 public:
  virtual ~Shell() = default;

  // "window" for the desktop window, "browser" for browser mode.
  virtual std::string Kind() const = 0;
  // False when the page must ask for paths with its own dialog (browser mode
  // without scripted answers): the dialog methods are then never called.
  virtual bool HasNativeDialogs() const = 0;

  // The chosen path, or nullopt when the user cancelled.
  virtual Result<std::optional<std::string>> SaveDialog(
      const SaveDialogOptions& options) = 0;
  virtual Result<std::optional<std::string>> OpenDialog(
      const OpenDialogOptions& options) = 0;

  // Hands a web, mailto or tel address to the desktop. Anything else fails
  // with "<url> is not a web, mailto or tel address" and opens nothing.
  virtual Status OpenUrl(const std::string& url) = 0;

  // Writes `contents` into the user's Downloads folder under `file_name`
  // (made unique with " (2)", " (3)"... before the extension) and answers
  // the path written.
  virtual Result<std::string> Download(const std::string& file_name,
                                       const std::string& contents) = 0;
};

// The one place that decides how a folder is asked for: through the
// shell's native dialog when it has one (an empty answer counts as
// cancelled), else by handing the page the request to show.
Result<PathAnswer> AskForFolder(Shell& shell, const std::string& title,
                                const std::string& default_path = "");

// True for http:, https:, mailto: and tel: addresses (scheme in any case).
bool IsOpenableUrl(const std::string& url);

// The user's Downloads folder: on Linux XDG_DOWNLOAD_DIR from
// user-dirs.dirs, else $HOME/Downloads; on Windows the system's known
// Downloads folder, else %USERPROFILE%\Downloads. (shell_posix.cpp,
// shell_windows.cpp)
std::string DownloadsFolder();

// Writes a download into `folder` as described for Shell::Download. A file
// name holding "/", "\" or ".." is refused.
Result<std::string> SaveDownload(const std::string& folder,
                                 const std::string& file_name,
                                 const std::string& contents);

// Launches the desktop's opener (xdg-open on Linux, the shell's "open"
// action on Windows) on an address already checked by IsOpenableUrl,
// without a command shell, and waits for it to hand the address over.
// Fails when the opener cannot be started or finds no browser.
Status LaunchUrlOpener(const std::string& url);

// Dialog answers read from a JSON array file: each a path string or null for
// a cancelled dialog, consumed in order by save and open dialogs alike.
class ScriptedDialogs {
 public:
  static Result<std::unique_ptr<ScriptedDialogs>> Load(const std::string& file);
  explicit ScriptedDialogs(std::vector<std::optional<std::string>> answers);
  // The next answer; fails with "no scripted dialog answer is left" when the
  // list is used up.
  Result<std::optional<std::string>> Next();

 private:
  std::mutex mutex_;
  std::vector<std::optional<std::string>> answers_;
  size_t next_ = 0;
};

}  // namespace stickwise
