#include "shells/app_window.h"

#include <string_view>

namespace stickwise {
namespace {

// `folder` and `name` joined with a backslash (one, whatever `folder` ends
// with).
std::string WindowsJoin(std::string folder, std::string_view name) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
    folder.pop_back();
  return folder + "\\" + std::string(name);
}

}  // namespace

std::vector<std::string> EdgeCandidates(const BrowserPlaces& places) {
  std::vector<std::string> candidates;
  for (std::string path : places.edge_app_paths) {
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
      path = path.substr(1, path.size() - 2);
    if (!path.empty()) candidates.push_back(path);
  }
  for (const std::string& folder : places.program_files) {
    if (folder.empty()) continue;
    candidates.push_back(
        WindowsJoin(folder, "Microsoft\\Edge\\Application\\msedge.exe"));
  }
  return candidates;
}

std::string BrowserProfileFolder(const std::string& local_app_data) {
  return WindowsJoin(local_app_data, "Stickwise\\browser");
}

BrowserLaunch ChooseBrowser(
    const std::string& url, const BrowserPlaces& places,
    const std::function<bool(const std::string&)>& exists) {
  BrowserLaunch launch;
  if (places.override_command && !places.override_command->empty()) {
    launch.kind = BrowserLaunch::Kind::kProgram;
    launch.program = *places.override_command;
    launch.arguments = {url};
    return launch;
  }
  for (const std::string& edge : EdgeCandidates(places)) {
    if (!exists(edge)) continue;
    launch.kind = BrowserLaunch::Kind::kProgram;
    launch.program = edge;
    launch.profile_folder = BrowserProfileFolder(places.local_app_data);
    launch.arguments = {
        "--app=" + url,
        "--user-data-dir=" + launch.profile_folder,
        "--no-first-run",
        "--no-default-browser-check",
        "--window-size=" + std::to_string(kAppWindowWidth) + "," +
            std::to_string(kAppWindowHeight),
        // The page's long poll is how the program knows it is open; a
        // hidden or minimised window must keep calling.
        "--disable-background-timer-throttling",
        "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows",
    };
    return launch;
  }
  return launch;
}

std::string QuoteWindowsArgument(const std::string& argument) {
  if (!argument.empty() &&
      argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  // Backslashes are literal unless they come before a double quote; there,
  // and before the closing quote, each is doubled.
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::string WindowsCommandLine(const std::string& program,
                               const std::vector<std::string>& arguments) {
  // The program name is read by other rules: inside quotes, up to the next
  // quote, with no escapes. A path cannot hold a double quote.
  std::string line = "\"" + program + "\"";
  for (const std::string& argument : arguments)
    line += " " + QuoteWindowsArgument(argument);
  return line;
}

}  // namespace stickwise
