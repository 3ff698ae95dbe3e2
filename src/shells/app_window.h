// The program's window on Windows: browser mode's page shown in an app
// window of the system's Edge (a window with no tabs or address bar), with a
// browser profile folder of the program's own so that it neither touches the
// user's browsing nor joins a browser already open. Without Edge the page
// opens in the default browser. The environment variable STICKWISE_BROWSER
// names a browser program to start instead, with the address as its one
// argument (for tests).
//
// The browser's window cannot be watched for closing (Edge may even hand
// the page to a process it already runs and exit at once), so the program
// ends once the page has stopped calling (PageWatch, kPageGoneAfter).
//
// This header holds the decisions, which are the same on every platform and
// tested on Linux; app_window_windows.cpp asks the system and starts the
// browser.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/dispatch.h"

namespace stickwise {

// The page long-polls every few seconds while it is open; this much silence
// means it has been closed.
inline constexpr std::chrono::milliseconds kPageGoneAfter{15'000};

// The window's first size, in logical pixels. A browser's window has no
// minimum size the program can set.
inline constexpr int kAppWindowWidth = 1440;
inline constexpr int kAppWindowHeight = 960;

// What the system tells about where the browser might be.
struct BrowserPlaces {
  // STICKWISE_BROWSER; empty or absent: not set.
  std::optional<std::string> override_command;
  // The default values of the App Paths entries for msedge.exe, the
  // current user's first, each possibly in double quotes; absent ones are
  // left out.
  std::vector<std::string> edge_app_paths;
  // %ProgramFiles(x86)% and %ProgramFiles%, when set.
  std::vector<std::string> program_files;
  // %LOCALAPPDATA%.
  std::string local_app_data;
};

// How to show the page.
struct BrowserLaunch {
  enum class Kind {
    kProgram,         // start `program` with `arguments`
    kDefaultBrowser,  // hand the address to the system
  };
  Kind kind = Kind::kDefaultBrowser;
  std::string program;
  std::vector<std::string> arguments;
  // The browser profile folder to make first; empty: none.
  std::string profile_folder;

  bool operator==(const BrowserLaunch&) const = default;
};

// The places to look for msedge.exe, in order: the App Paths entries
// (quotes taken off), then Microsoft\Edge\Application\msedge.exe under
// each Program Files folder.
std::vector<std::string> EdgeCandidates(const BrowserPlaces& places);

// %LOCALAPPDATA%\Stickwise\browser.
std::string BrowserProfileFolder(const std::string& local_app_data);

// The override when set; else the first Edge candidate for which `exists`
// holds, as an app window on `url` with the program's own profile folder,
// its first size, and no first-run or default-browser questions; else the
// default browser.
BrowserLaunch ChooseBrowser(
    const std::string& url, const BrowserPlaces& places,
    const std::function<bool(const std::string&)>& exists);

// One command-line argument quoted so that the program's C runtime
// (CommandLineToArgvW's rules) reads it back unchanged.
std::string QuoteWindowsArgument(const std::string& argument);

// The program and its arguments as one Windows command line.
std::string WindowsCommandLine(const std::string& program,
                               const std::vector<std::string>& arguments);

// --- Windows only (app_window_windows.cpp) ---------------------------------

struct AppWindowOptions {
  // --script-dialogs FILE: dialog answers in order instead of the system's
  // file dialogs.
  std::optional<std::string> script_dialogs_file;
  // Called once the program is to end (the page has gone, or Ctrl+C in a
  // console); a chance to wake long polls. May be empty.
  std::function<void()> on_closed;
};

// Registers the shell.* commands on `table` with the system's file dialogs,
// serves the page, shows it (ChooseBrowser) and runs until the page has
// gone. Answers the exit code; failures (to listen, to read the scripted
// dialogs, to start a browser) are printed to `err`.
int RunAppWindow(CommandTable& table, const AppWindowOptions& options,
                 std::ostream& out, std::ostream& err);

}  // namespace stickwise
