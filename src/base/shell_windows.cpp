// The desktop services of the shell on Windows: the known Downloads folder
// and the shell's "open" action.
#include <windows.h>
// After windows.h, which these need.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include "base/platform.h"
#include "base/shell.h"
#include "base/windows_text.h"

namespace stickwise {

std::string DownloadsFolder() {
  wchar_t* path = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &path)) &&
      path != nullptr) {
    std::string folder = Narrow(path);
    CoTaskMemFree(path);
    return folder;
  }
  CoTaskMemFree(path);
  std::optional<std::string> profile = SystemGetenv("USERPROFILE");
  return JoinPath(profile ? *profile : std::string("."), "Downloads");
}

Status LaunchUrlOpener(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    return Error(url + " is not a web, mailto or tel address");
  }
  // ShellExecuteEx hands the address to its registered program; with
  // SEE_MASK_NOASYNC it returns only once that is done.
  std::wstring wide = Wide(url);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    return Error("no browser could be opened on " + url);
  }
  return Ok();
}

}  // namespace stickwise
