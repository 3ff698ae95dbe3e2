// Saving an exported profile where the simulator reads it: the file name
// built from the name parts, the suggested folder (the aircraft's joystick
// folder under Saved Games, or the folder the user chose), the save dialog
// and the write that keeps an earlier file as ".backup", the download when
// saving fails, and the texts of the two confirmations shown afterwards.
//
// The dialogs, the write and the download are handed in (SaveServices) so
// the flow can run against the shell of either window or against fakes.
//
// Thread safety: the functions keep no state; they may run on any thread at
// once with a store and locator that may be shared.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/install_files.h"
#include "base/json.h"
#include "base/result.h"
#include "base/settings_store.h"
#include "base/shape.h"
#include "base/shell.h"
#include "base/text_run.h"
#include "data/saved_games.h"

namespace stickwise {

inline constexpr const char* kChooseFolderTitle =
    "Where should profiles be saved?";
inline constexpr const char* kSaveDialogTitle =
    "Save the profile where DCS will read it";

// The parts that are present and not empty, each without the characters
// \ / : * ? " < > | and trimmed of white space, joined with " - ", then
// ".diff.lua": {"F-16C Viper", null, "X-56 Stick"} gives
// "F-16C Viper - X-56 Stick.diff.lua".
std::string BuildFileName(const std::vector<std::optional<std::string>>& parts);

// The folder a profile of the module's seat is suggested to go to: with a
// stored folder, the aircraft's joystick folder inside it when it is a Saved
// Games folder holding the aircraft, else the stored folder itself; without
// one, the aircraft's joystick folder in the located Saved Games folder, or
// nullopt.
std::optional<std::string> SuggestFolder(
    SettingsStore& store, const SavedGamesLocator& saved_games,
    std::string_view module_id, std::optional<std::string_view> seat_id);

// What a save offers before the dialog opens.
struct SavePlan {
  std::optional<std::string> suggested_folder;
  // The simulator's file name for the device, else the built file name.
  std::string file_name;
  SaveDialogOptions dialog;  // title, defaultPath, one "DCS profile" filter
};

// Looks up the suggested folder and the device file name at the same time.
// `fallback_file_name` is the built file name.
SavePlan PlanSave(SettingsStore& store, const SavedGamesLocator& saved_games,
                  std::string_view module_id,
                  std::optional<std::string_view> seat_id,
                  std::string_view device_name,
                  const std::string& fallback_file_name);

// The plan when no folder can be looked up: `file_name` in the save dialog,
// which offers "DCS profile" files.
SavePlan PlanWithoutFolder(std::string file_name);

struct SaveServices {
  // The chosen path, nullopt when cancelled.
  std::function<Result<std::optional<std::string>>(const SaveDialogOptions&)>
      save_dialog;
  std::function<Result<std::optional<std::string>>(const OpenDialogOptions&)>
      open_dialog;
  // Writes keeping an earlier file as ".backup" (WriteFile).
  std::function<Result<WrittenFile>(const std::string& path,
                                    const std::string& contents)>
      write_file;
  // Hands the text over as a download; answers the path written.
  std::function<Result<std::string>(const std::string& file_name,
                                    const std::string& contents)>
      download;
};

// The save services of `shell`: its dialogs and downloads, and WriteFile.
// With no shell, dialogs fail with "there is no window to ask in" and
// downloads with "there is no window to download in".
SaveServices SaveServicesFor(Shell* shell);

// Opens the folder dialog titled "Where should profiles be saved?"; the
// chosen folder, or nullopt when cancelled. Failure: the dialog's message.
Result<std::optional<std::string>> ChooseFolder(const SaveServices& services);

// Plans the save, opens the save dialog (unless `chosen_path` is given: the
// page asked for the path itself) and writes the file. nullopt when the
// user cancelled (nothing is written). Failure: the dialog's or the write's
// message.
Result<std::optional<WrittenFile>> SaveProfile(
    const SaveServices& services, const SavePlan& plan,
    const std::optional<std::string>& chosen_path, const std::string& contents);

// The confirmation an export opens: "Saved into DCS" after a save (with
// the path and the kept earlier file, null when there was none), "Profile
// saved" after a download (with how to load it and a checkbox to stop
// showing it).
enum class ConfirmationKind { kSavedIntoDcs, kProfileSaved };

template <>
struct EnumShape<ConfirmationKind> {
  static constexpr const char* kName = nullptr;
  static constexpr auto Names() {
    return std::array{"savedIntoDcs", "profileSaved"};
  }
};

struct Confirmation {
  ConfirmationKind kind = ConfirmationKind::kSavedIntoDcs;
  std::string title;
  TextRuns lede;
  std::optional<std::string> path;                        // saved only
  std::optional<std::optional<std::string>> backup_path;  // saved only
  std::optional<TextRuns> note;                           // downloaded only
  std::optional<std::string> checkbox;                    // downloaded only
  std::string button;

  bool operator==(const Confirmation&) const = default;

  static constexpr const char* kShapeName = "Confirmation";
  static auto Fields() {
    using C = Confirmation;
    return std::tuple(Member("kind", &C::kind), Member("title", &C::title),
                      Member("lede", &C::lede),
                      OmittedWhenEmpty("path", &C::path),
                      OmittedWhenEmpty("backupPath", &C::backup_path),
                      OmittedWhenEmpty("note", &C::note),
                      OmittedWhenEmpty("checkbox", &C::checkbox),
                      Member("button", &C::button));
  }
};

// What an export asks the page to show.
struct ExportOutcome {
  enum class Kind { kCancelled, kSaved, kDownloaded, kFailed };
  Kind kind = Kind::kCancelled;
  std::optional<std::string> path;           // the file written
  std::optional<std::string> status;         // the status message to show
  std::optional<Confirmation> confirmation;  // the confirmation to open

  static constexpr const char* kShapeName = "ExportOutcome";
  static auto Fields() {
    using O = ExportOutcome;
    return std::tuple(Member("outcome", &O::kind), Member("path", &O::path),
                      Member("status", &O::status),
                      Member("confirmation", &O::confirmation));
  }
};

template <>
struct EnumShape<ExportOutcome::Kind> {
  static constexpr const char* kName = nullptr;
  static constexpr auto Names() {
    return std::array{"cancelled", "saved", "downloaded", "failed"};
  }
};

struct ExportRequest {
  std::string module_id;
  std::optional<std::string> seat_id;
  std::string aircraft_name;  // display name
  std::string device_name;
  std::vector<std::optional<std::string>> name_parts;
  std::string contents;                    // the profile text
  std::optional<std::string> chosen_path;  // asked for by the page itself
};

// The whole export: save; on a cancelled dialog nothing happens; once saved,
// the "Saved into DCS" confirmation; when saving fails, the status message
// "Could not save: <message>. Saved to your downloads instead.", the
// download under the built file name, and the "Profile saved" confirmation
// unless the user turned it off.
ExportOutcome ExportProfile(SettingsStore& store,
                            const SavedGamesLocator& saved_games,
                            const SaveServices& services,
                            const ExportRequest& request);

// The confirmation after a save; `backup_path` is null unless an earlier
// file was kept.
Confirmation SavedIntoDcsConfirmation(
    const std::string& path, const std::string& aircraft_name,
    const std::string& device_name,
    const std::optional<std::string>& backup_path);

// The confirmation after a download, with its "Don't show this again".
Confirmation ProfileSavedConfirmation(const std::string& file_name,
                                      const std::string& aircraft_name,
                                      const std::string& device_name);

}  // namespace stickwise
