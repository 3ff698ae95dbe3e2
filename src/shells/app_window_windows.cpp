// The program's window on Windows: what the system tells about the browsers
// (environment, App Paths, known folders), and starting the one chosen.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/windows_text.h"
#include "bridge/shell_commands.h"
#include "shells/app_window.h"
#include "shells/http_server.h"
#include "shells/http_socket.h"
#include "shells/native_shell.h"

namespace stickwise {
namespace {

std::optional<std::string> Environment(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return Narrow(value);
}

// The default value of `root`\...\App Paths\msedge.exe, or nothing.
std::optional<std::string> EdgeAppPath(HKEY root) {
  constexpr wchar_t kKey[] =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
  DWORD bytes = 0;
  if (::RegGetValueW(root, kKey, nullptr, RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS ||
      bytes < sizeof(wchar_t)) {
    return std::nullopt;
  }
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(root, kKey, nullptr, RRF_RT_REG_SZ, nullptr, value.data(),
                     &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(::wcsnlen(value.c_str(), value.size()));
  return Narrow(value);
}

std::string LocalAppData() {
  wchar_t* path = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT,
                                       nullptr, &path)) &&
      path != nullptr) {
    folder = Narrow(path);
  }
  if (path != nullptr) ::CoTaskMemFree(path);
  if (folder.empty()) folder = Environment(L"LOCALAPPDATA").value_or("");
  return folder;
}

BrowserPlaces AskTheSystem() {
  BrowserPlaces places;
  places.override_command = Environment(L"STICKWISE_BROWSER");
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (std::optional<std::string> path = EdgeAppPath(root))
      places.edge_app_paths.push_back(*path);
  }
  for (const wchar_t* name : {L"ProgramFiles(x86)", L"ProgramFiles"}) {
    if (std::optional<std::string> folder = Environment(name))
      places.program_files.push_back(*folder);
  }
  places.local_app_data = LocalAppData();
  return places;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Starts `launch.program` without waiting for it. The browser is left
// running when this program ends: it is the user's window.
Status StartProgram(const BrowserLaunch& launch) {
  if (!launch.profile_folder.empty()) {
    std::error_code ignored;  // the browser makes it itself if it must
    std::filesystem::create_directories(
        std::filesystem::path(Wide(launch.profile_folder)), ignored);
  }
  std::wstring line =
      Wide(WindowsCommandLine(launch.program, launch.arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(Wide(launch.program).c_str(), line.data(), nullptr,
                        nullptr, /*bInheritHandles=*/FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return Error("cannot start " + launch.program + ": " +
                 WindowsErrorText(::GetLastError()));
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return Ok();
}

Status ShowPage(const std::string& url) {
  const BrowserLaunch launch = ChooseBrowser(url, AskTheSystem(), IsFile);
  if (launch.kind == BrowserLaunch::Kind::kProgram) {
    Status started = StartProgram(launch);
    // An Edge that is there but will not start leaves the default browser;
    // a browser named by STICKWISE_BROWSER is the only one to try.
    const bool edge = !launch.profile_folder.empty();
    if (started || !edge) return started;
  }
  return OpenUrlOnDesktop(url);
}

}  // namespace

int RunAppWindow(CommandTable& table, const AppWindowOptions& options,
                 std::ostream& out, std::ostream& err) {
  std::unique_ptr<ScriptedDialogs> scripted;
  if (options.script_dialogs_file) {
    auto loaded = ScriptedDialogs::Load(*options.script_dialogs_file);
    if (!loaded) {
      err << "stickwise: " << loaded.error() << "\n";
      return 1;
    }
    scripted = std::move(loaded).value();
  }
  NativeShell shell(std::move(scripted));
  RegisterShellCommands(table, shell);
  ServeOptions serve;
  serve.page_gone_after = kPageGoneAfter;
  serve.open_page = ShowPage;
  serve.on_stop = options.on_closed;
  // Windows hands Ctrl+C and the closing console to a handler of the
  // process, so no thread can die of them: made here, late, is in time.
  net::StopRequests stop_requests;
  return RunServe(table, serve, stop_requests, out, err);
}

}  // namespace stickwise
