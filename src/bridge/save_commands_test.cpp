#include "bridge/save_commands.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/settings_store.h"
#include "bridge/dispatch.h"
#include "data/saved_games.h"
#include "data/settings_records.h"

namespace stickwise {
namespace {

class SaveCommandsTest : public ::testing::Test {
 protected:
  SaveCommandsTest() : locator_(Platform{}, std::nullopt) {
    RegisterSaveCommands(table_, store_, locator_, clock_,
                         "the old file was moved");
  }
  Json Call(const char* name, const char* args) {
    auto answer = table_.Invoke(name, Json::parse(args));
    EXPECT_TRUE(answer) << name << ": " << answer.error();
    return answer ? *answer : Json();
  }
  MemorySettingsStore store_;
  FakeClock clock_;
  SavedGamesLocator locator_;
  CommandTable table_;
};

TEST_F(SaveCommandsTest, WorkRoundTripsThroughTheBridge) {
  const char* context =
      R"({"moduleId":"F-16C","seatId":"F-16C","deviceId":"x56-stick"})";
  EXPECT_TRUE(Call("work.load", context).is_null());
  EXPECT_EQ(Call("work.save", R"({"moduleId":"F-16C","seatId":"F-16C",
      "deviceId":"x56-stick","record":{"entries":[{"key":"d1",
      "added":[{"key":"JOY_BTN1"}]}],"learnedFrom":null,
      "loadedFrom":"mine.diff.lua"}})"),
            true);
  Json loaded = Call("work.load", context);
  EXPECT_EQ(loaded["record"]["entries"][0]["added"][0]["key"], "JOY_BTN1");
  EXPECT_EQ(loaded["record"]["loadedFrom"], "mine.diff.lua");
  EXPECT_EQ(loaded["record"]["deviceId"], "x56-stick");
  EXPECT_EQ(loaded["record"]["savedAt"], clock_.EpochMs());
  EXPECT_EQ(loaded["elapsed"], "moments ago");
  clock_.Advance(5 * 60'000);
  EXPECT_EQ(Call("work.load", context)["elapsed"], "5 minutes ago");
  Call("work.clear", context);
  EXPECT_TRUE(Call("work.load", context).is_null());

  // A record without entries is refused rather than stored.
  auto empty = table_.Invoke(
      "work.save", Json::parse(R"({"moduleId":"F-16C","seatId":"F-16C",
          "deviceId":"x56-stick","record":{"entries":[]}})"));
  ASSERT_FALSE(empty);
}

TEST_F(SaveCommandsTest, WarningAndFileName) {
  EXPECT_EQ(Call("settings.take_warning", "{}"), "the old file was moved");
  EXPECT_TRUE(Call("settings.take_warning", "{}").is_null());
  EXPECT_EQ(Call("save.file_name",
                 R"({"nameParts":["F-4E Phantom II","WSO","Throttle"]})"),
            "F-4E Phantom II - WSO - Throttle.diff.lua");
  EXPECT_FALSE(
      table_.Invoke("save.file_name", Json::parse(R"({"nameParts":["a",1]})")));
  Json stored = Call("save.store_folder",
                     R"({"moduleId":"F-16C","folder":"/home/p/profiles"})");
  EXPECT_EQ(stored["storedFolder"], "/home/p/profiles");
  EXPECT_EQ(stored["suggestedFolder"], "/home/p/profiles");
  EXPECT_EQ(*store_.Get("stickwise.saveDir.v1"), "/home/p/profiles");
  Json forgotten =
      Call("save.store_folder", R"({"moduleId":"F-16C","folder":null})");
  EXPECT_TRUE(forgotten["storedFolder"].is_null());
  EXPECT_TRUE(forgotten["suggestedFolder"].is_null());
  EXPECT_FALSE(store_.Get("stickwise.saveDir.v1"));

  // Without the shell's commands a save cannot ask for a path: it fails
  // over to a download, which cannot happen either, and says so.
  Json outcome = Call("save.export", R"({"moduleId":"F-16C",
      "aircraftName":"F-16C Viper","deviceName":"Stick",
      "nameParts":["F-16C Viper",null,"Stick"],"contents":"x"})");
  EXPECT_EQ(outcome["outcome"], "failed");
}

}  // namespace
}  // namespace stickwise
