/*
 * Checks file naming, folder suggestion, the save plan and every outcome of an export against
 * temporary folders on disk. SaveFixture supplies a Saved Games folder, a settings store and a
 * locator, while FakeShell answers dialogs from a prepared list and records what was asked. Writes
 * use the real WriteFile, so the tests can look at the resulting files and backups. Export tests
 * start from the request made by StickExport and change only what their case needs.
 */
#include "data/profile_saving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/install_files.h"
#include "data/settings_records.h"
#include "data/temp_saved_games.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as written, so the comparison is byte for byte. A file that
// cannot be opened reads as an empty string, which fails a comparison with expected text.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BuildFileNameTest, CleansAndJoinsTheParts) {
  using Parts = std::vector<std::optional<std::string>>;
  struct Case {
    Parts parts;
    const char* expected;
  };
  // Beyond plain joins, the cases cover each forbidden character, multi-byte white space at both
  // ends of a part, and a list with no usable part, which leaves the extension alone.
  const Case cases[] = {
      {{"F-16C Viper", std::nullopt, "Saitek Pro Flight X-56 Rhino Stick"},
       "F-16C Viper - Saitek Pro Flight X-56 Rhino Stick.diff.lua"},
      {{"A-10C II Warthog", std::nullopt, "Throttle"},
       "A-10C II Warthog - Throttle.diff.lua"},
      {{"F-4E Phantom II", "WSO", "Throttle"},
       "F-4E Phantom II - WSO - Throttle.diff.lua"},
      {{"Stick: Pro?"}, "Stick Pro.diff.lua"},
      {{"a\\b/c:d*e?f\"g<h>i|j"}, "abcdefghij.diff.lua"},
      {{"  Mi-24P \t", "", "\xC2\xA0Pedals\xE3\x80\x80"},
       "Mi-24P - Pedals.diff.lua"},
      // A part made only of removed characters stays as an empty part.
      {{"F-16C", "???", "Stick"}, "F-16C -  - Stick.diff.lua"},
      {{std::nullopt, ""}, ".diff.lua"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildFileName(c.parts), c.expected);
  }
}

// A Saved Games folder that the locator finds through the command-line
// option, with a memory store for the chosen folder.
class SaveFixture : public ::testing::Test {
 protected:
  // The locator is given the path of `sg_`, and members are initialised in the order they are
  // declared, so `sg_` has to stay above `locator_`.
  SaveFixture() : locator_(DiscoverySources{}, sg_.path()) {}
  TempSavedGames sg_;
  MemorySettingsStore store_;
  SavedGamesLocator locator_;
};

// Goes through the sources in turn: the located folder, a chosen folder without aircraft, a chosen
// Saved Games folder, and neither. Each step changes the store left by the one before, so their
// order matters.
TEST_F(SaveFixture, SuggestsTheAircraftsJoystickFolderOrTheChosenFolder) {
  sg_.Aircraft("F-16C");
  TempSavedGames other;  // another Saved Games folder, chosen by the user
  other.Aircraft("F-16C_50");
  TempSavedGames plain;  // a chosen folder without Config/Input

  auto suggest = [&](const char* module) {
    return SuggestFolder(store_, locator_, module, std::nullopt);
  };
  EXPECT_EQ(suggest("F-16C"), sg_ / "Config/Input/F-16C/joystick");
  // Only F-16C was created, and without a stored folder there is nothing to fall back on.
  EXPECT_EQ(suggest("Ka-50"), std::nullopt);

  StoreSaveFolder(store_, plain.path());
  // The located folder still holds F-16C, so this shows that the user's choice wins over it.
  EXPECT_EQ(suggest("F-16C"), plain.path());
  EXPECT_EQ(suggest("Ka-50"), plain.path());

  StoreSaveFolder(store_, other.path());
  // The module F-16C is matched to the folder F-16C_50, and the result lies in the chosen folder,
  // not in `sg_`.
  EXPECT_EQ(suggest("F-16C"), other / "Config/Input/F-16C_50/joystick");
  EXPECT_EQ(suggest("Ka-50"), other.path());

  SavedGamesLocator nowhere(DiscoverySources{}, std::nullopt);
  // Without this removal the folder stored above would answer before the empty locator is asked.
  store_.Remove(kSaveDirKey);
  EXPECT_EQ(SuggestFolder(store_, nowhere, "F-16C", std::nullopt),
            std::nullopt);
}

TEST_F(SaveFixture, PlanProposesTheSimulatorsFileInTheSuggestedFolder) {
  const std::string known = "Throttle - HOTAS Warthog {AF76-9569}.diff.lua";
  // The file has the device name followed by a group in braces, so the lookup should prefer it to
  // "built.diff.lua".
  sg_.Put("Config/Input/F-16C_50/joystick/" + known);
  SavePlan plan = PlanSave(store_, locator_, "F-16C", "F-16C",
                           "Throttle - HOTAS Warthog", "built.diff.lua");
  EXPECT_EQ(plan.suggested_folder, sg_ / "Config/Input/F-16C_50/joystick");
  EXPECT_EQ(plan.file_name, known);
  EXPECT_EQ(plan.dialog.title, "Save the profile where DCS will read it");
  EXPECT_EQ(plan.dialog.default_path,
            sg_ / "Config/Input/F-16C_50/joystick/" + known);
  ASSERT_EQ(plan.dialog.filters.size(), 1u);
  EXPECT_EQ(plan.dialog.filters[0].name, "DCS profile");
  EXPECT_EQ(plan.dialog.filters[0].extensions, std::vector<std::string>{"lua"});

  // Neither the aircraft nor the device has anything on disk, so the fallback name is proposed
  // without a folder.
  SavePlan unknown = PlanSave(store_, locator_, "Ka-50", std::nullopt,
                              "VKB Gladiator", "built.diff.lua");
  EXPECT_EQ(unknown.suggested_folder, std::nullopt);
  EXPECT_EQ(unknown.dialog.default_path, "built.diff.lua");
}

// Services that record what the export asked for.
struct FakeShell {
  // Answers are used up from the front, and the save and open dialogs draw on the same list.
  std::vector<Result<std::optional<std::string>>> dialog_answers;
  std::vector<SaveDialogOptions> save_dialogs;
  std::vector<OpenDialogOptions> open_dialogs;
  std::vector<std::pair<std::string, std::string>> downloads;
  // When set, the download fails with this message and is not added to `downloads`.
  std::optional<std::string> download_failure;

  // The lambdas capture `this`, so the FakeShell must stay alive and in place while the services
  // are in use.
  SaveServices Services() {
    SaveServices services;
    services.save_dialog = [this](const SaveDialogOptions& options) {
      save_dialogs.push_back(options);
      return Next();
    };
    services.open_dialog = [this](const OpenDialogOptions& options) {
      open_dialogs.push_back(options);
      return Next();
    };
    // The real function is used so that backups and write failures come from the file system
    // rather than from a script.
    services.write_file = WriteFile;
    services.download =
        [this](const std::string& name,
               const std::string& contents) -> Result<std::string> {
      if (download_failure) return Error(*download_failure);
      downloads.emplace_back(name, contents);
      return "/home/p/Downloads/" + name;
    };
    return services;
  }
  // Calling front() on an empty vector is undefined, so a test must queue one answer for each
  // dialog it expects to open.
  Result<std::optional<std::string>> Next() {
    auto answer = dialog_answers.front();
    dialog_answers.erase(dialog_answers.begin());
    return answer;
  }
};

// The parts build "F-16C Viper - Saitek Pro Flight X-56 Rhino Stick.diff.lua", which differs from
// the device's file name with braces, so a test can tell which of the two was used.
ExportRequest StickExport() {
  ExportRequest request;
  request.module_id = "F-16C";
  request.seat_id = "F-16C";
  request.aircraft_name = "F-16C Viper";
  request.device_name = "Saitek Pro Flight X-56 Rhino Stick";
  request.name_parts = {"F-16C Viper", std::nullopt,
                        "Saitek Pro Flight X-56 Rhino Stick"};
  request.contents = "local diff = {\n}\nreturn diff";
  return request;
}

TEST_F(SaveFixture, SavingOverTheSimulatorsFileKeepsItAsBackup) {
  const std::string target =
      sg_ /
      "Config/Input/F-16C_50/joystick/Saitek Pro Flight X-56 Rhino "
      "Stick {E2B1}.diff.lua";
  // The earlier file serves twice: its name is what the plan should propose, and its text is what
  // should end up in the backup.
  sg_.Put(
      "Config/Input/F-16C_50/joystick/Saitek Pro Flight X-56 Rhino "
      "Stick {E2B1}.diff.lua",
      "old profile");
  FakeShell shell;
  shell.dialog_answers = {std::optional<std::string>(target)};

  ExportOutcome outcome =
      ExportProfile(store_, locator_, shell.Services(), StickExport());

  ASSERT_EQ(shell.save_dialogs.size(), 1u);
  // The dialog's answer is scripted, so only this line shows that the plan itself arrived at the
  // existing file.
  EXPECT_EQ(shell.save_dialogs[0].default_path, target);
  EXPECT_EQ(outcome.kind, ExportOutcome::Kind::kSaved);
  EXPECT_EQ(outcome.path, target);
  EXPECT_EQ(outcome.status, std::nullopt);
  EXPECT_EQ(Slurp(target), "local diff = {\n}\nreturn diff");
  EXPECT_EQ(Slurp(target + ".backup"), "old profile");
  ASSERT_TRUE(outcome.confirmation);
  const Json confirmation = ToJson(*outcome.confirmation);
  EXPECT_EQ(confirmation["title"], "Saved into DCS");
  EXPECT_EQ(confirmation["path"], target);
  EXPECT_EQ(confirmation["backupPath"], target + ".backup");
  EXPECT_EQ(confirmation["lede"], Json::parse(R"([
    {"text": "Your Saitek Pro Flight X-56 Rhino Stick profile for the F-16C Viper is in place. Nothing to copy and nothing to load — ", "style": ""},
    {"text": "restart DCS", "style": "bold"},
    {"text": " and it is there.", "style": ""}])"));
  EXPECT_TRUE(shell.downloads.empty());
}

TEST_F(SaveFixture, CancellingWritesNothing) {
  sg_.Aircraft("F-16C_50");
  FakeShell shell;
  // A successful answer with no path in it stands for cancelling; an Error here would start the
  // download instead.
  shell.dialog_answers = {std::optional<std::string>()};
  ExportOutcome outcome =
      ExportProfile(store_, locator_, shell.Services(), StickExport());
  EXPECT_EQ(ToJson(outcome), Json::parse(R"({"outcome": "cancelled",
      "path": null, "status": null, "confirmation": null})"));
  // The aircraft's folder starts out empty, so a stray profile or backup would show up here.
  EXPECT_TRUE(fs::is_empty(sg_ / "Config/Input/F-16C_50/joystick"));
  EXPECT_TRUE(shell.downloads.empty());
}

TEST_F(SaveFixture, AFailedSaveFallsBackToTheDownload) {
  // A path below a plain file cannot be created, so writing to "blocker/x.diff.lua" fails without
  // any change to permissions.
  sg_.Put("blocker", "a file where a folder is needed");
  struct Case {
    const char* what;
    Result<std::optional<std::string>> dialog;
    bool dialog_off;
  };
  const Case cases[] = {
      {"write fails", std::optional<std::string>(sg_ / "blocker/x.diff.lua"),
       false},
      {"dialog fails", Error("the dialog went away"), false},
      {"confirmation turned off",
       std::optional<std::string>(sg_ / "blocker/x.diff.lua"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh store for each case keeps the switched-off confirmation from carrying over to
    // another one.
    MemorySettingsStore store;
    if (c.dialog_off) SetExportDialogOff(store);
    FakeShell shell;
    shell.dialog_answers = {c.dialog};
    ExportOutcome outcome =
        ExportProfile(store, locator_, shell.Services(), StickExport());
    EXPECT_EQ(outcome.kind, ExportOutcome::Kind::kDownloaded);
    ASSERT_EQ(shell.downloads.size(), 1u);
    // The name comes from the request's parts, whichever path the dialog gave and whether the
    // dialog or the write failed.
    EXPECT_EQ(shell.downloads[0].first,
              "F-16C Viper - Saitek Pro Flight X-56 Rhino Stick.diff.lua");
    EXPECT_EQ(shell.downloads[0].second, StickExport().contents);
    ASSERT_TRUE(outcome.status);
    EXPECT_TRUE(outcome.status->starts_with("Could not save: "));
    EXPECT_TRUE(
        outcome.status->ends_with(". Saved to your downloads instead."));
    // The exact message is known only for the scripted dialog error; for a failed write just the
    // fixed start and end of the status are checked.
    if (!c.dialog.ok()) {
      EXPECT_EQ(*outcome.status,
                "Could not save: the dialog went away. Saved to your "
                "downloads instead.");
    }
    // The failed write must not have moved the blocking file aside as if it were an earlier
    // profile.
    EXPECT_FALSE(fs::exists(sg_ / "blocker.backup"));
    // Turning the confirmation off leaves the status in place, as the checks above have already
    // shown for this case too.
    if (c.dialog_off) {
      EXPECT_EQ(outcome.confirmation, std::nullopt);
    } else {
      ASSERT_TRUE(outcome.confirmation);
      EXPECT_EQ(ToJson(*outcome.confirmation)["title"], "Profile saved");
      EXPECT_EQ(ToJson(*outcome.confirmation)["lede"][0]["text"],
                "F-16C Viper - Saitek Pro Flight X-56 Rhino Stick.diff.lua");
    }
  }
}

// Both messages have to reach the user, the save's first, and no confirmation may claim that a
// file exists.
TEST_F(SaveFixture, ADownloadThatFailsTooIsReportedAsSuch) {
  FakeShell shell;
  shell.dialog_answers = {Error("no dialog")};
  shell.download_failure = "Permission denied";
  ExportOutcome outcome =
      ExportProfile(store_, locator_, shell.Services(), StickExport());
  EXPECT_EQ(outcome.kind, ExportOutcome::Kind::kFailed);
  EXPECT_EQ(outcome.status,
            "Could not save: no dialog. The download failed too: Permission "
            "denied.");
  EXPECT_EQ(outcome.confirmation, std::nullopt);
}

// No dialog answer is queued because the path in the request should keep the save dialog from
// opening.
TEST_F(SaveFixture, AChosenPathSkipsTheDialog) {
  FakeShell shell;
  ExportRequest request = StickExport();
  request.chosen_path = sg_ / "mine.diff.lua";
  ExportOutcome outcome =
      ExportProfile(store_, locator_, shell.Services(), request);
  EXPECT_EQ(outcome.kind, ExportOutcome::Kind::kSaved);
  EXPECT_TRUE(shell.save_dialogs.empty());
  EXPECT_EQ(Slurp(sg_ / "mine.diff.lua"), request.contents);
  // Nothing existed at the path before, so no backup was kept and the field reads as null.
  EXPECT_TRUE(ToJson(*outcome.confirmation)["backupPath"].is_null());
}

// The fake's answer should come back unchanged, and the recorded options show that one folder, not
// a file or several, was asked for.
TEST(ChooseFolderTest, AsksForOneFolder) {
  FakeShell shell;
  shell.dialog_answers = {std::optional<std::string>("/home/p/profiles")};
  auto chosen = ChooseFolder(shell.Services());
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, "/home/p/profiles");
  ASSERT_EQ(shell.open_dialogs.size(), 1u);
  EXPECT_EQ(shell.open_dialogs[0].title, "Where should profiles be saved?");
  EXPECT_TRUE(shell.open_dialogs[0].directory);
  EXPECT_FALSE(shell.open_dialogs[0].multiple);
}

// Compares whole run lists, so a lost space at a join or a changed style fails as well as changed
// wording.
TEST(ConfirmationTest, ProfileSavedTellsHowToLoadTheFile) {
  Json json = ToJson(ProfileSavedConfirmation("F-16C Viper - Stick.diff.lua",
                                              "F-16C Viper", "X-56 Stick"));
  EXPECT_EQ(json["lede"], Json::parse(R"([
    {"text": "F-16C Viper - Stick.diff.lua", "style": "code"},
    {"text": " is in your downloads folder — the complete X-56 Stick profile for the F-16C Viper.", "style": ""}])"));
  EXPECT_EQ(json["note"], Json::parse(R"([
    {"text": "In DCS: ", "style": ""},
    {"text": "Options → Controls", "style": "bold"},
    {"text": ", pick the F-16C Viper, click your device's column header, choose ", "style": ""},
    {"text": "Load Profile", "style": "bold"},
    {"text": " and browse to it. Do not copy it into the DCS install folder — an update will delete it.", "style": ""}])"));
  EXPECT_EQ(json["checkbox"], "Don't show this again");
  EXPECT_EQ(json["button"], "Done");
}

}  // namespace
}  // namespace stickwise
