/*
 * Builds a file name for an exported profile, works out where to propose saving it, and carries
 * the export through to one of four outcomes. ExportProfile drives the flow: BuildFileName makes
 * the name, PlanSave fills the dialog options, and SaveProfile asks for a path and writes. A
 * cancelled dialog ends the export there, while a failed dialog or write leads to a download of
 * the same text. Window access goes through SaveServices, and no state is kept between calls.
 */
#include "data/profile_saving.h"

#include <future>
#include <utility>

#include "base/install_files.h"
#include "data/profile_format.h"
#include "data/settings_records.h"

namespace stickwise {
namespace {

constexpr std::string_view kForbidden = "\\/:*?\"<>|";

// The length of the UTF-8 white space (as JavaScript's trim knows it) that
// starts at `text[i]`, or 0.
size_t WhiteSpaceAt(std::string_view text, size_t i) {
  // Reading past the end yields 0, which matches none of the bytes tested below, so a sequence cut
  // off at the end of the text is not taken for white space.
  auto byte = [&](size_t k) -> unsigned char {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
  };
  unsigned char c = byte(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && byte(i + 1) == 0xA0) return 2;  // no-break space
  if (c == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3;
  if (c == 0xE2 && byte(i + 1) == 0x80) {
    // These characters share their first two bytes, so the third alone decides.
    unsigned char d = byte(i + 2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) {
      return 3;
    }
  }
  if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3;
  if (c == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3;
  if (c == 0xEF && byte(i + 1) == 0xBB && byte(i + 2) == 0xBF) return 3;
  return 0;
}

// Text made only of white space gives an empty string, since `end` then stays at `start`. For "
// Mi-24P \t", `start` is 2 and `end` stops at 8.
std::string TrimWhiteSpace(std::string_view text) {
  size_t start = 0;
  while (size_t n = WhiteSpaceAt(text, start)) start += n;
  // Find the end by scanning forward, remembering where trailing white
  // space began, since UTF-8 cannot be read backwards character by
  // character here without the same table.
  size_t end = start;
  size_t i = start;
  while (i < text.size()) {
    if (size_t n = WhiteSpaceAt(text, i)) {
      i += n;
    } else {
      // One byte at a time is enough: in valid UTF-8 no continuation byte can open a white space
      // sequence, so a match cannot begin inside a character.
      ++i;
      end = i;
    }
  }
  return std::string(text.substr(start, end - start));
}

// Walks back from the end to the last separator; a path without one comes back whole, and one that
// ends in a separator gives an empty string.
std::string BaseName(const std::string& path) {
  size_t cut = path.size();
  while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
  return path.substr(cut);
}

}  // namespace

std::string BuildFileName(
    const std::vector<std::optional<std::string>>& parts) {
  std::string name;
  bool first = true;
  for (const std::optional<std::string>& part : parts) {
    // Emptiness is tested before cleaning, so a part that loses all its characters below still
    // brings its separator.
    if (!part || part->empty()) continue;
    std::string kept;
    for (char c : *part) {
      if (kForbidden.find(c) == std::string_view::npos) kept += c;
    }
    if (!first) name += " - ";
    // Trimming comes after the removal so that white space uncovered by a dropped character goes
    // too: "? Stick" becomes " Stick", then "Stick".
    name += TrimWhiteSpace(kept);
    first = false;
  }
  return name + std::string(kProfileExtension);
}

std::optional<std::string> SuggestFolder(
    SettingsStore& store, const SavedGamesLocator& saved_games,
    std::string_view module_id, std::optional<std::string_view> seat_id) {
  // A stored folder settles the answer: the located Saved Games folder is not consulted, even when
  // the stored one has no joystick folder for the aircraft.
  if (std::optional<std::string> stored = StoredSaveFolder(store)) {
    if (auto joystick = AircraftJoystickFolder(stored, module_id, seat_id)) {
      return joystick;
    }
    return stored;
  }
  return AircraftJoystickFolder(saved_games.SavedGamesFolder(), module_id,
                                seat_id);
}

SavePlan PlanSave(SettingsStore& store, const SavedGamesLocator& saved_games,
                  std::string_view module_id,
                  std::optional<std::string_view> seat_id,
                  std::string_view device_name,
                  const std::string& fallback_file_name) {
  // Both lookups read folders; they run side by side.
  std::string module(module_id);
  std::optional<std::string> seat =
      seat_id ? std::optional<std::string>(*seat_id) : std::nullopt;
  // The task borrows `module` and `seat`. They are declared before the future, whose destructor
  // waits for the task, so they outlive it even if the lookup below throws. Both threads may ask
  // the locator for its folder at once.
  auto folder = std::async(std::launch::async, [&] {
    return SuggestFolder(
        store, saved_games, module,
        seat ? std::optional<std::string_view>(*seat) : std::nullopt);
  });
  // The name is looked up in the located Saved Games folder even when a stored folder is the one
  // suggested.
  std::string file_name = DeviceFileName(saved_games.SavedGamesFolder(),
                                         device_name, fallback_file_name);
  SavePlan plan = PlanWithoutFolder(std::move(file_name));
  plan.suggested_folder = folder.get();
  if (plan.suggested_folder) {
    // Replaces the bare file name set by PlanWithoutFolder, which stays as the default path when
    // there is no folder.
    plan.dialog.default_path = JoinPath(*plan.suggested_folder, plan.file_name);
  }
  return plan;
}

SavePlan PlanWithoutFolder(std::string file_name) {
  SavePlan plan;
  plan.file_name = std::move(file_name);
  plan.dialog.title = kSaveDialogTitle;
  // Reads the plan's copy because the parameter has been moved from.
  plan.dialog.default_path = plan.file_name;
  plan.dialog.filters = {FileFilter{"DCS profile", {"lua"}}};
  return plan;
}

// The lambdas keep the bare pointer, so the shell must outlive the returned services. Null is
// checked when a service is called, which lets the services be built without a window; writing a
// file works even then.
SaveServices SaveServicesFor(Shell* shell) {
  SaveServices services;
  services.save_dialog = [shell](const SaveDialogOptions& options)
      -> Result<std::optional<std::string>> {
    if (shell == nullptr) return Error("there is no window to ask in");
    return shell->SaveDialog(options);
  };
  services.open_dialog = [shell](const OpenDialogOptions& options)
      -> Result<std::optional<std::string>> {
    if (shell == nullptr) return Error("there is no window to ask in");
    return shell->OpenDialog(options);
  };
  services.write_file = WriteFile;
  services.download = [shell](
                          const std::string& file_name,
                          const std::string& contents) -> Result<std::string> {
    if (shell == nullptr) return Error("there is no window to download in");
    return shell->Download(file_name, contents);
  };
  return services;
}

Result<std::optional<std::string>> ChooseFolder(const SaveServices& services) {
  OpenDialogOptions options;
  options.directory = true;
  options.multiple = false;
  options.title = kChooseFolderTitle;
  return services.open_dialog(options);
}

Result<std::optional<WrittenFile>> SaveProfile(
    const SaveServices& services, const SavePlan& plan,
    const std::optional<std::string>& chosen_path,
    const std::string& contents) {
  std::optional<std::string> path = chosen_path;
  if (!path) {
    auto answer = services.save_dialog(plan.dialog);
    if (!answer) return Error(answer.error());
    // Cancelling is a success holding an empty optional, so the caller can tell it from a failure
    // and does not start a download.
    if (!*answer) return std::optional<WrittenFile>();
    path = **answer;
  }
  auto written = services.write_file(*path, contents);
  if (!written) return Error(written.error());
  return std::optional<WrittenFile>(std::move(written).value());
}

ExportOutcome ExportProfile(SettingsStore& store,
                            const SavedGamesLocator& saved_games,
                            const SaveServices& services,
                            const ExportRequest& request) {
  std::string built = BuildFileName(request.name_parts);
  // The plan's folder and file name only feed the save dialog; a path the
  // user already chose needs neither, nor the folder listings behind them.
  SavePlan plan;
  if (!request.chosen_path) {
    plan = PlanSave(store, saved_games, request.module_id,
                    request.seat_id
                        ? std::optional<std::string_view>(*request.seat_id)
                        : std::nullopt,
                    request.device_name, built);
  }
  ExportOutcome outcome;
  auto saved =
      SaveProfile(services, plan, request.chosen_path, request.contents);
  // The untouched outcome already has the kind kCancelled. Past the next block, `saved` can only
  // be a failure, which is why its error is read without another check.
  if (saved && !*saved) return outcome;  // cancelled: nothing changes
  if (saved) {
    const WrittenFile& written = **saved;
    outcome.kind = ExportOutcome::Kind::kSaved;
    outcome.path = written.path;
    outcome.confirmation =
        SavedIntoDcsConfirmation(written.path, request.aircraft_name,
                                 request.device_name, written.backup);
    return outcome;
  }
  // The download takes the name built from the parts, not the device file name the plan may have
  // found.
  std::string download_name = DownloadFileName(built);
  auto downloaded = services.download(download_name, request.contents);
  if (!downloaded) {
    // Saying the text is in the downloads folder would be untrue.
    outcome.kind = ExportOutcome::Kind::kFailed;
    outcome.status = "Could not save: " + saved.error() +
                     ". The download failed too: " + downloaded.error() + ".";
    return outcome;
  }
  outcome.kind = ExportOutcome::Kind::kDownloaded;
  outcome.path = *downloaded;
  outcome.status =
      "Could not save: " + saved.error() + ". Saved to your downloads instead.";
  // The user's switch silences only this confirmation; the status is set either way, and the one
  // after a save does not consult it.
  if (!ExportDialogOff(store)) {
    outcome.confirmation = ProfileSavedConfirmation(
        BaseName(*downloaded), request.aircraft_name, request.device_name);
  }
  return outcome;
}

Confirmation SavedIntoDcsConfirmation(
    const std::string& path, const std::string& aircraft_name,
    const std::string& device_name,
    const std::optional<std::string>& backup_path) {
  Confirmation confirmation;
  confirmation.kind = ConfirmationKind::kSavedIntoDcs;
  confirmation.title = "Saved into DCS";
  confirmation.lede = {
      Plain("Your " + device_name + " profile for the " + aircraft_name +
            " is in place. Nothing to copy and nothing to load — "),
      Bold("restart DCS"),
      Plain(" and it is there."),
  };
  confirmation.path = path;
  // This sets the outer optional even when there is no backup, so the field is present and null
  // rather than left unset as in ProfileSavedConfirmation.
  confirmation.backup_path = backup_path;
  confirmation.button = "Done";
  return confirmation;
}

Confirmation ProfileSavedConfirmation(const std::string& file_name,
                                      const std::string& aircraft_name,
                                      const std::string& device_name) {
  Confirmation confirmation;
  confirmation.kind = ConfirmationKind::kProfileSaved;
  confirmation.title = "Profile saved";
  // The runs are shown one after another, so each carries its own spaces at the joins.
  confirmation.lede = {
      Code(file_name),
      Plain(" is in your downloads folder — the complete " + device_name +
            " profile for the " + aircraft_name + "."),
  };
  confirmation.note = TextRuns{
      Plain("In DCS: "),
      Bold("Options → Controls"),
      Plain(", pick the " + aircraft_name +
            ", click your device's column header, choose "),
      Bold("Load Profile"),
      Plain(" and browse to it. Do not copy it into the DCS install folder — "
            "an update will delete it."),
  };
  confirmation.checkbox = "Don't show this again";
  confirmation.button = "Done";
  return confirmation;
}

}  // namespace stickwise
