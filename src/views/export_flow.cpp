/*
 * Runs each save operation as short steps inside the App's calls, with the dialogs and the file
 * writing between them. Export takes the prepared request out of the view, saves it, then reports
 * the outcome in a second call. Where the page has to ask for a path, the operation ends with that
 * question and the page's reply starts a new one.
 */
#include "views/export_flow.h"

#include <utility>

#include "base/folder_browser.h"
#include "base/platform.h"
#include "data/profile_saving.h"
#include "data/settings_records.h"

namespace stickwise {
namespace {

// A path typed in the page's own dialog: "~" is the home folder, and a
// relative path would land wherever the program happened to start.
Result<std::string> Resolved(const std::string& typed) {
  return ResolveTypedPath(typed, HomeFolder(SystemGetenv));
}

Result<Json> WithRequest(Result<Json> answer,
                         const std::optional<PathRequest>& request) {
  // A failed answer passes through as it is; a successful one has the key even without a request,
  // then as null.
  if (answer) (*answer)["pathRequest"] = ToJson(request);
  return answer;
}

}  // namespace

Result<Json> ExportFlow::Export(Shell* shell,
                                const std::optional<std::string>& typed_path) {
  std::optional<std::string> path;
  if (typed_path) {
    auto resolved = Resolved(*typed_path);
    if (!resolved) return Error(resolved.error());
    path = *resolved;
  }
  // Request and dialog options are read in one call so that both describe the same state of the
  // view. The options are set exactly when the request is, so the check below covers both.
  auto [request, dialog] = app_.ReadAssign([](const AssignView& view) {
    std::optional<ExportRequest> prepared = view.PrepareExport();
    std::optional<SaveDialogOptions> options;
    if (prepared) options = view.SaveDialog();
    return std::make_pair(std::move(prepared), std::move(options));
  });
  if (!request) return Error("There is nothing to export yet");

  ExportOutcome outcome;
  std::optional<PathRequest> ask;
  // A typed path skips the question, which is how the page's second call reaches the writing.
  if (!path && shell != nullptr && !shell->HasNativeDialogs()) {
    ask = PathRequest{PathKind::kSave, dialog->title, dialog->default_path};
  } else {
    request->chosen_path = path;
    outcome = ExportProfile(app_.settings(), saved_games_,
                            SaveServicesFor(shell), *request);
  }
  // This runs even when the page has only been asked, so the view then gets the outcome as it was
  // constructed.
  Result<Json> answer = app_.Intent<AssignView>([&](AssignView& view) {
    view.FinishExport(outcome);
    return Ok();
  });
  if (answer) (*answer)["export"] = ToJson(outcome);
  return WithRequest(std::move(answer), ask);
}

Result<Json> ExportFlow::ChooseFolder(
    Shell* shell, const std::optional<std::string>& typed_folder) {
  std::optional<std::string> folder;
  std::optional<PathRequest> ask;
  if (typed_folder) {
    auto resolved = Resolved(*typed_folder);
    if (!resolved) return Error(resolved.error());
    folder = *resolved;
  } else if (shell == nullptr) {
    return Error("there is no window to ask in");
  } else {
    // Asked before the intent below, not inside it, so that an open dialog does not hold the App's
    // lock.
    auto asked = AskForFolder(*shell, kChooseFolderTitle);
    if (!asked) return Error(asked.error());
    folder = asked->path;
    ask = asked->page_asks;
  }
  return WithRequest(app_.Intent<AssignView>([&](AssignView& view) -> Status {
    // Stored before the refresh, which would otherwise still work from the old folder.
    if (folder && !folder->empty()) StoreSaveFolder(app_.settings(), *folder);
    view.RefreshFolder();
    return Ok();
  }),
                     ask);
}

Result<Json> ExportFlow::UseDcsFolder() {
  return app_.Intent<AssignView>([&](AssignView& view) -> Status {
    ForgetSaveFolder(app_.settings());
    view.RefreshFolder();
    return Ok();
  });
}

}  // namespace stickwise
