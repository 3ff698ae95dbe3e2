// The window's Shell on Windows: the common item dialogs, ShellExecute and
// the known Downloads folder.
// clang-format off
// windows.h first: the shell's headers need its types.
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include <filesystem>
#include <vector>

#include "base/windows_text.h"
#include "shells/native_shell.h"

namespace stickwise {
namespace {

// Holds one COM interface pointer and releases it.
template <class T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** out() { return &p_; }

 private:
  T* p_ = nullptr;
};

// COM in a single-threaded apartment on this thread for this object's
// life, as the dialogs and ShellExecute need. A thread already in COM
// stays as it was.
class ComApartment {
 public:
  ComApartment()
      : result_(::CoInitializeEx(
            nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

// A hidden window that stays in front of every other: the owner of a
// dialog whose page lives in another program's window, so that the dialog
// shows in front of that window instead of behind it, and blocks nothing
// else.
class FrontOwner {
 public:
  FrontOwner() {
    window_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC",
                                L"Stickwise", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) return;
    // Centred on the screen the user is working on, so the dialog is too.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoW(::MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY),
                          &monitor)) {
      const RECT& area = monitor.rcWork;
      ::SetWindowPos(window_, HWND_TOPMOST, (area.left + area.right) / 2,
                     (area.top + area.bottom) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ::SetForegroundWindow(window_);
  }
  ~FrontOwner() {
    if (window_ != nullptr) ::DestroyWindow(window_);
  }
  FrontOwner(const FrontOwner&) = delete;
  FrontOwner& operator=(const FrontOwner&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

Error DialogError(HRESULT result) {
  return Error("the file dialog failed: " +
               WindowsErrorText(static_cast<unsigned long>(result)));
}

// The folder item for `path`, or nothing when it names no folder.
bool FolderItem(const std::filesystem::path& path, Com<IShellItem>& item) {
  std::error_code error;
  if (path.empty() || !path.is_absolute() ||
      !std::filesystem::is_directory(path, error)) {
    return false;
  }
  return SUCCEEDED(::SHCreateItemFromParsingName(path.c_str(), nullptr,
                                                 IID_PPV_ARGS(item.out())));
}

// Shows `dialog` and answers the chosen place's file-system path, or
// nothing when the user cancelled.
Result<std::optional<std::string>> ShowAndAnswer(IFileDialog* dialog) {
  FrontOwner owner;
  HRESULT shown = dialog->Show(owner.get());
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
    return std::optional<std::string>();
  }
  if (FAILED(shown)) return DialogError(shown);
  Com<IShellItem> item;
  if (FAILED(dialog->GetResult(item.out()))) {
    return Error("the chosen place is not on this computer");
  }
  wchar_t* path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) ||
      path == nullptr) {
    return Error("the chosen place is not on this computer");
  }
  std::string chosen = Narrow(path);
  ::CoTaskMemFree(path);
  return std::optional<std::string>(std::move(chosen));
}

}  // namespace

Result<std::optional<std::string>> NativeShell::SaveDialog(
    const SaveDialogOptions& options) {
  if (scripted_) return scripted_->Next();
  std::lock_guard serial(dialog_mutex_);
  ComApartment apartment;
  Com<IFileSaveDialog> dialog;
  HRESULT made =
      ::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                         IID_PPV_ARGS(dialog.out()));
  if (FAILED(made)) return DialogError(made);
  FILEOPENDIALOGOPTIONS flags = 0;
  dialog->GetOptions(&flags);
  dialog->SetOptions(flags | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM |
                     FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
  dialog->SetTitle(
      Wide(options.title.empty() ? "Save" : options.title).c_str());

  // The filters as the dialog takes them: "Name" and "*.lua;*.txt". The
  // system compares extensions without regard to case.
  std::vector<std::wstring> names, patterns;
  for (const FileFilter& filter : options.filters) {
    std::string pattern;
    for (const std::string& extension : filter.extensions) {
      if (!pattern.empty()) pattern += ";";
      pattern += "*." + extension;
    }
    if (pattern.empty()) continue;
    names.push_back(Wide(filter.name));
    patterns.push_back(Wide(pattern));
  }
  std::vector<COMDLG_FILTERSPEC> specs;
  for (size_t i = 0; i < names.size(); ++i)
    specs.push_back({names[i].c_str(), patterns[i].c_str()});
  if (!specs.empty()) {
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    // A name typed without an extension gets the first filter's.
    const std::string& first = options.filters.front().extensions.front();
    dialog->SetDefaultExtension(Wide(first).c_str());
  }

  if (!options.default_path.empty()) {
    const std::filesystem::path path(Wide(options.default_path));
    Com<IShellItem> folder;
    if (FolderItem(path, folder)) {
      dialog->SetFolder(folder.get());
    } else {
      Com<IShellItem> parent;
      if (FolderItem(path.parent_path(), parent))
        dialog->SetFolder(parent.get());
      dialog->SetFileName(path.filename().c_str());
    }
  }
  return ShowAndAnswer(dialog.get());
}

Result<std::optional<std::string>> NativeShell::OpenDialog(
    const OpenDialogOptions& options) {
  if (scripted_) return scripted_->Next();
  std::lock_guard serial(dialog_mutex_);
  ComApartment apartment;
  Com<IFileOpenDialog> dialog;
  HRESULT made =
      ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                         IID_PPV_ARGS(dialog.out()));
  if (FAILED(made)) return DialogError(made);
  FILEOPENDIALOGOPTIONS flags = 0;
  dialog->GetOptions(&flags);
  flags |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST |
           FOS_NOCHANGEDIR;
  if (options.directory) flags |= FOS_PICKFOLDERS;
  dialog->SetOptions(flags);
  const std::string title = !options.title.empty() ? options.title
                            : options.directory    ? "Choose a folder"
                                                   : "Open";
  dialog->SetTitle(Wide(title).c_str());
  return ShowAndAnswer(dialog.get());
}

Status OpenUrlOnDesktop(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    return Error(url + " is not a web, mailto or tel address");
  }
  ComApartment apartment;
  const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
      nullptr, L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return Error("no browser could be opened on " + url);
  return Ok();
}

Status NativeShell::OpenUrl(const std::string& url) {
  return OpenUrlOnDesktop(url);
}

std::string KnownDownloadsFolder() {
  wchar_t* path = nullptr;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT,
                                       nullptr, &path)) &&
      path != nullptr) {
    std::string folder = Narrow(path);
    ::CoTaskMemFree(path);
    return folder;
  }
  if (path != nullptr) ::CoTaskMemFree(path);
  const wchar_t* profile = ::_wgetenv(L"USERPROFILE");
  if (profile != nullptr && *profile != L'\0')
    return Narrow(profile) + "\\Downloads";
  return "Downloads";
}

Result<std::string> NativeShell::Download(const std::string& file_name,
                                          const std::string& contents) {
  return SaveDownload(KnownDownloadsFolder(), file_name, contents);
}

}  // namespace stickwise
