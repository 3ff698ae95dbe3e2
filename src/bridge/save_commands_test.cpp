/*
 * Runs the save commands through CommandTable::Invoke with settings held in memory. The first test
 * has no shell and checks file names, the stored folder and an export that fails. The second
 * attaches a shell with scripted dialog answers and takes one table through a save, a fall-back
 * download, a cancel and a folder choice. Its calls must keep the order of the scripted answers.
 */
#include "bridge/save_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/settings_store.h"
#include "base/shell.h"
#include "base/temp_dir.h"
#include "bridge/dispatch.h"
#include "bridge/shell_commands.h"
#include "data/saved_games.h"
#include "data/settings_records.h"

namespace stickwise {
namespace {

class SaveCommandsTest : public ::testing::Test {
 protected:
  // The tests rely on this locator finding nothing: suggestedFolder must be null once the stored
  // choice is forgotten.
  SaveCommandsTest() : locator_(DiscoverySources{}, std::nullopt) {
    RegisterSaveCommands(table_, store_, locator_);
  }
  // A failed command is reported with its message and yields a null Json, so the test goes on
  // without reading an answer that is not there.
  Json Call(const char* name, const char* args) {
    auto answer = table_.Invoke(name, Json::parse(args));
    EXPECT_TRUE(answer) << name << ": " << answer.error();
    return answer ? *answer : Json();
  }
  // The table is declared last and so destroyed first, before the store and the locator that its
  // handlers point to.
  MemorySettingsStore store_;
  SavedGamesLocator locator_;
  CommandTable table_;
};

TEST_F(SaveCommandsTest, FileNameAndStoredFolder) {
  EXPECT_EQ(Call("save.file_name",
                 R"({"nameParts":["F-4E Phantom II","WSO","Throttle"]})"),
            "F-4E Phantom II - WSO - Throttle.diff.lua");
  // The message names the bad part by its index: "a" at 0 passes, the number at 1 does not.
  EXPECT_EQ(
      table_.Invoke("save.file_name", Json::parse(R"({"nameParts":["a",1]})"))
          .error(),
      "the argument nameParts[1] of save.file_name must be a string or null, "
      "not an integer");
  Json stored = Call("save.store_folder",
                     R"({"moduleId":"F-16C","folder":"/home/p/profiles"})");
  EXPECT_EQ(stored["storedFolder"], "/home/p/profiles");
  EXPECT_EQ(stored["suggestedFolder"], "/home/p/profiles");
  // Read straight from the store, so the test fixes the key too; under another key, folders
  // already stored would no longer be found.
  EXPECT_EQ(*store_.Get("stickwise.saveDir.v1"), "/home/p/profiles");
  Json forgotten =
      Call("save.store_folder", R"({"moduleId":"F-16C","folder":null})");
  EXPECT_TRUE(forgotten["storedFolder"].is_null());
  EXPECT_TRUE(forgotten["suggestedFolder"].is_null());
  EXPECT_FALSE(store_.Get("stickwise.saveDir.v1"));

  // Without a shell a save cannot ask for a path: it fails over to a
  // download, which cannot happen either, and says so.
  Json outcome = Call("save.export", R"({"moduleId":"F-16C",
      "aircraftName":"F-16C Viper","deviceName":"Stick",
      "nameParts":["F-16C Viper",null,"Stick"],"contents":"x"})");
  EXPECT_EQ(outcome["outcome"], "failed");
}

// A shell whose dialogs answer from a list (a failure where the text starts
// with "!") and whose downloads are kept in memory.
class ListShell : public Shell {
 public:
  std::string Kind() const override { return "window"; }
  bool HasNativeDialogs() const override { return true; }
  Result<std::optional<std::string>> SaveDialog(
      const SaveDialogOptions& options) override {
    asked.push_back(options.title + " at " + options.default_path);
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
  // The caller must push to `asked` first, since the count picks the answer: after the second
  // question, asked.size() is 2 and answers[1] is taken. "!the chooser broke" becomes the error
  // "the chooser broke", and an empty optional passes through as a cancelled dialog. A question
  // beyond the list makes at() throw.
  Result<std::optional<std::string>> Next() {
    std::optional<std::string> answer = answers.at(asked.size() - 1);
    if (answer && answer->starts_with("!")) return Error(answer->substr(1));
    return answer;
  }
};

TEST_F(SaveCommandsTest, SavingAsksTheShellAndFallsBackToItsDownloads) {
  TempDir dir;
  ListShell shell;
  RegisterShellCommands(table_, shell);
  const std::string target = dir.path() + "/Stick.diff.lua";
  // Used up in order by the four calls below: a path to save to, a failing dialog, a cancel, and
  // the folder for save.choose_folder.
  shell.answers = {target, "!the chooser broke", std::nullopt, dir.path()};
  const char* request = R"({"moduleId":"F-16C","aircraftName":"F-16C Viper",
      "deviceName":"Stick","nameParts":["F-16C Viper",null,"Stick"],
      "contents":"profile text"})";

  Json saved = Call("save.export", request);
  EXPECT_EQ(saved["outcome"], "saved");
  EXPECT_EQ(saved["path"], target);
  std::ifstream in(target);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), "profile text");

  Json downloaded = Call("save.export", request);
  EXPECT_EQ(downloaded["outcome"], "downloaded");
  EXPECT_EQ(downloaded["status"],
            "Could not save: the chooser broke. Saved to your downloads "
            "instead.");
  // The null part leaves no gap or extra separator in the name.
  EXPECT_EQ(shell.downloads, std::vector<std::string>{
                                 "F-16C Viper - Stick.diff.lua: profile text"});

  EXPECT_EQ(Call("save.export", request)["outcome"], "cancelled");

  Json chosen = Call("save.choose_folder", R"({"moduleId":"F-16C"})");
  EXPECT_EQ(chosen["chosen"], dir.path());
  EXPECT_EQ(chosen["storedFolder"], dir.path());
  // Four questions for four calls: the fall-back download asked nothing. The assertion also guards
  // the index below.
  ASSERT_EQ(shell.asked.size(), 4u);
  // No folder was stored or found at the first export, so the default path is the bare file name.
  EXPECT_EQ(shell.asked[0],
            "Save the profile where DCS will read it at F-16C Viper - "
            "Stick.diff.lua");
}

}  // namespace
}  // namespace stickwise
