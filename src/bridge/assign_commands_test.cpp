#include "bridge/assign_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/install_files.h"
#include "base/settings_store.h"
#include "base/shell.h"
#include "bridge/app_commands.h"
#include "bridge/dispatch.h"
#include "data/saved_games.h"
#include "data/settings_records.h"
#include "data/temp_saved_games.h"
#include "views/app.h"

namespace stickwise {
namespace {

// Browser mode's shell: no native dialog, so the page asks for paths.
class BrowserShell : public Shell {
 public:
  std::string Kind() const override { return "browser"; }
  bool HasNativeDialogs() const override { return false; }
  Result<std::optional<std::string>> SaveDialog(
      const SaveDialogOptions&) override {
    ADD_FAILURE() << "no save dialog in browser mode";
    return std::optional<std::string>();
  }
  Result<std::optional<std::string>> OpenDialog(
      const OpenDialogOptions&) override {
    ADD_FAILURE() << "no open dialog in browser mode";
    return std::optional<std::string>();
  }
  Status OpenUrl(const std::string&) override { return Ok(); }
  Result<std::string> Download(const std::string&,
                               const std::string&) override {
    return Error("no downloads here");
  }
};

// A shell with native dialogs that answer from a list (a failure where the
// text starts with "!"), keeping what it was asked and its downloads.
class ListShell : public Shell {
 public:
  std::string Kind() const override { return "window"; }
  bool HasNativeDialogs() const override { return true; }
  Result<std::optional<std::string>> SaveDialog(
      const SaveDialogOptions& options) override {
    asked.push_back(options.title);
    return Next();
  }
  Result<std::optional<std::string>> OpenDialog(
      const OpenDialogOptions& options) override {
    asked.push_back(options.title);
    return Next();
  }
  Status OpenUrl(const std::string&) override { return Ok(); }
  Result<std::string> Download(const std::string& file_name,
                               const std::string& contents) override {
    downloads.push_back(file_name + ": " + contents);
    return "/downloads/" + file_name;
  }
  std::vector<std::optional<std::string>> answers;
  std::vector<std::string> asked;
  std::vector<std::string> downloads;

 private:
  Result<std::optional<std::string>> Next() {
    std::optional<std::string> answer = answers.at(asked.size() - 1);
    if (answer && answer->starts_with("!")) return Error(answer->substr(1));
    return answer;
  }
};

// The assign view through the bridge on the demo installation's F-16C, with
// the App on a fake clock and a Saved Games folder of its own. Every answer
// is held against its declaration (the test binary checks answers), so the
// journey also proves the slices' declared shapes in the states it reaches.
class AssignCommandsTest : public ::testing::Test {
 protected:
  AssignCommandsTest() {
    app_.SetSavedGamesLocator(&locator_);
    RegisterAppCommands(table_, app_);
    RegisterAssignCommands(table_, app_, locator_);
  }

  // Opens the demo's F-16C; answers the seat slice.
  Json OpenTheViper() {
    Call("window.open_install",
         {{"picker", "start"},
          {"path", std::string(STICKWISE_FIXTURES) + "/demo"}});
    app_.WaitForBackground();
    Call("window.select_aircraft", {{"moduleId", "F-16C"}});
    app_.WaitForBackground();
    const Json state = Call("app.state");
    EXPECT_EQ(state["assign"]["open"], true) << state["window"]["loadError"];
    return state["seat"];
  }

  Json Call(const char* name, const Json& args = Json::object()) {
    Result<Json> answer = table_.Invoke(name, args);
    EXPECT_TRUE(answer) << name << ": " << answer.error();
    return answer ? *answer : Json();
  }

  // The names of the slices an answer carries.
  static std::string SlicesOf(const Json& answer) {
    std::string names;
    for (const auto& [name, value] : answer.items()) {
      if (name != "version" && name != "versions" && name != "export" &&
          name != "pathRequest") {
        names += name + " ";
      }
    }
    return names;
  }

  // The first keyed command of the seat of this kind, after `after`.
  static size_t Keyed(const Json& seat, bool axis, size_t after = 0) {
    const Json& commands = seat["commands"];
    for (size_t i = after; i < commands.size(); ++i) {
      if (commands[i]["isAxis"] == axis && commands[i]["key"].is_string()) {
        return i;
      }
    }
    ADD_FAILURE() << "no keyed " << (axis ? "axis" : "button") << " command";
    return 0;
  }

  MemorySettingsStore settings_;
  FakeClock clock_;
  TempSavedGames sg_;
  SavedGamesLocator locator_{DiscoverySources{}, sg_.path()};
  App app_{settings_, clock_};
  CommandTable table_;
};

TEST_F(AssignCommandsTest, AJourneyAnswersTheSlicesItChanges) {
  const Json seat = OpenTheViper();
  const Json state = Call("app.state");
  const size_t button = Keyed(seat, false);
  const size_t axis = Keyed(seat, true);
  const std::string device = state["assign"]["deviceId"];
  const std::string work_key = WorkKey(seat["aircraftId"].get<std::string>(),
                                       seat["seat"].get<std::string>(), device);

  // Selecting and searching change the assign slice only; binding changes
  // the printed sheet too.
  EXPECT_EQ(SlicesOf(Call("assign.select_control", {{"control", "JOY_BTN1"}})),
            "assign ");
  EXPECT_EQ(SlicesOf(Call("assign.set_search", {{"text", "gear"}})), "assign ");
  Call("assign.set_search", {{"text", ""}});
  Json answer = Call("assign.pick_command", {{"command", button}});
  EXPECT_EQ(SlicesOf(answer), "assign sheet ");
  EXPECT_EQ(answer["sheet"]["table"]["heading"], "All bindings");
  EXPECT_TRUE(answer["assign"]["bound"].contains("JOY_BTN1"));
  EXPECT_EQ(answer["assign"]["dirty"], true);

  // An axis command dropped on a button binds nothing and says why; the
  // drop counts even when the drag's end came first.
  Call("assign.drag_start", {{"command", axis}});
  EXPECT_FALSE(Call("app.state")["assign"]["drag"].is_null());
  Call("assign.drag_end");
  answer = Call("assign.drop", {{"command", axis}, {"control", "JOY_BTN2"}});
  EXPECT_TRUE(answer["assign"]["pickerMessage"].is_string());
  EXPECT_FALSE(answer["assign"]["bound"].contains("JOY_BTN2"));

  // The same command on a second control asks first.
  Call("assign.select_control", {{"control", "JOY_BTN2"}});
  answer = Call("assign.pick_command", {{"command", button}});
  EXPECT_EQ(answer["assign"]["alreadyBound"]["already"],
            Json::array({"JOY_BTN1"}));
  answer = Call("assign.confirm_bind");
  EXPECT_TRUE(answer["assign"]["alreadyBound"].is_null());
  EXPECT_TRUE(answer["assign"]["bound"].contains("JOY_BTN2"));

  // The work is stored 300 ms after the last edit, on the App's clock.
  clock_.Advance(kWorkWriteDelayMs - 1);
  EXPECT_FALSE(settings_.Get(work_key).has_value());
  clock_.Advance(1);
  EXPECT_TRUE(settings_.Get(work_key).has_value());

  // An export to a path the page asked for: the file, the confirmation, a
  // clean action bar.
  const std::string path = sg_ / "chosen.diff.lua";
  answer = Call("assign.export", {{"path", path}});
  EXPECT_EQ(answer["export"]["outcome"], "saved") << answer["export"];
  EXPECT_EQ(answer["assign"]["confirmation"]["kind"], "savedIntoDcs");
  EXPECT_EQ(answer["assign"]["dirty"], false);
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(
      SlicesOf(Call("assign.close_confirmation", {{"dontShowAgain", false}})),
      "assign ");

  // Where the shell has no native dialog, the program asks the page to ask
  // and writes nothing; the path comes back through the same intent.
  BrowserShell browser;
  table_.AttachShell(&browser);
  Call("assign.pick_command", {{"command", Keyed(seat, false, button + 1)}});
  answer = Call("assign.export");
  EXPECT_EQ(answer["export"]["outcome"], "cancelled");
  EXPECT_EQ(answer["pathRequest"]["kind"], "save");
  EXPECT_EQ(answer["pathRequest"]["title"],
            "Save the profile where DCS will read it");
  EXPECT_EQ(Call("app.state")["assign"]["dirty"], true);  // nothing written
  answer = Call("assign.choose_folder");
  EXPECT_EQ(answer["pathRequest"]["kind"], "folder");
  EXPECT_FALSE(StoredSaveFolder(settings_).has_value());
  answer = Call("assign.choose_folder", {{"folder", sg_.path()}});
  EXPECT_TRUE(answer["pathRequest"].is_null());
  EXPECT_EQ(StoredSaveFolder(settings_), sg_.path());
  EXPECT_EQ(answer["assign"]["folder"]["hasStored"], true);
  answer = Call("assign.use_dcs_folder");
  EXPECT_FALSE(StoredSaveFolder(settings_).has_value());
  EXPECT_EQ(answer["assign"]["folder"]["hasStored"], false);

  // Another device brings its own layout in the device slice.
  answer = Call("assign.select_device", {{"deviceId", "x56-throttle"}});
  EXPECT_EQ(SlicesOf(answer), "assign device sheet ");
  EXPECT_EQ(answer["device"]["layout"]["id"], "x56-throttle");
  EXPECT_EQ(answer["assign"]["bound"], Json::object());
}

TEST_F(AssignCommandsTest, ExportAsksTheNativeDialogAndFallsBackToADownload) {
  const Json seat = OpenTheViper();
  ListShell shell;
  table_.AttachShell(&shell);
  const std::string target = sg_ / "Stick.diff.lua";
  shell.answers = {target, "!the chooser broke", std::nullopt, sg_.path()};
  Call("assign.select_control", {{"control", "JOY_BTN1"}});
  Call("assign.pick_command", {{"command", Keyed(seat, false)}});

  Json answer = Call("assign.export");
  EXPECT_EQ(answer["export"]["outcome"], "saved") << answer["export"];
  EXPECT_EQ(answer["export"]["path"], target);
  EXPECT_TRUE(answer["pathRequest"].is_null());
  EXPECT_TRUE(std::filesystem::is_regular_file(target));
  Call("assign.close_confirmation", {{"dontShowAgain", true}});

  // A dialog that fails hands the profile over as a download and says so.
  answer = Call("assign.export");
  EXPECT_EQ(answer["export"]["outcome"], "downloaded");
  EXPECT_EQ(answer["export"]["status"],
            "Could not save: the chooser broke. Saved to your downloads "
            "instead.");
  ASSERT_EQ(shell.downloads.size(), 1u);
  EXPECT_TRUE(shell.downloads[0].find(".diff.lua: ") != std::string::npos);

  // A cancelled dialog writes nothing; the folder dialog stores its choice.
  EXPECT_EQ(Call("assign.export")["export"]["outcome"], "cancelled");
  answer = Call("assign.choose_folder");
  EXPECT_EQ(StoredSaveFolder(settings_), sg_.path());
  EXPECT_EQ(answer["assign"]["folder"]["hasStored"], true);
  ASSERT_EQ(shell.asked.size(), 4u);
  EXPECT_EQ(shell.asked[0], "Save the profile where DCS will read it");
}

}  // namespace
}  // namespace stickwise
