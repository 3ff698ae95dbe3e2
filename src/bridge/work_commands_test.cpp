/*
 * Drives the registered work and warning commands through a CommandTable, with an in-memory store
 * and a fake clock behind them. Each test gets a new fixture, so saved work and the pending
 * warning do not carry over between tests. Arguments are written as JSON text and parsed, and
 * refusals are checked by their exact wording.
 */
#include "bridge/work_commands.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/settings_store.h"

namespace stickwise {
namespace {

class WorkCommandsTest : public ::testing::Test {
 protected:
  WorkCommandsTest() {
    RegisterWorkCommands(table_, store_, clock_, "the old file was moved");
  }
  // Records a failure when a command is refused but goes on with a null Json; a test that expects
  // a refusal calls table_.Invoke itself.
  Json Call(const char* name, const char* args) {
    auto answer = table_.Invoke(name, Json::parse(args));
    EXPECT_TRUE(answer) << name << ": " << answer.error();
    return answer ? *answer : Json();
  }
  // The table is declared last and so destroyed first, which keeps the store and clock alive for
  // as long as its handlers may refer to them.
  MemorySettingsStore store_;
  FakeClock clock_;
  CommandTable table_;
};

TEST_F(WorkCommandsTest, WorkRoundTripsThroughTheBridge) {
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
  // The saved record carried neither deviceId nor savedAt: the first comes from the command's own
  // arguments, the second from the clock.
  EXPECT_EQ(loaded["record"]["deviceId"], "x56-stick");
  EXPECT_EQ(loaded["record"]["savedAt"], clock_.EpochMs());
  EXPECT_EQ(loaded["elapsed"], "moments ago");
  // 300,000 ms, which is five minutes.
  clock_.Advance(5 * 60'000);
  EXPECT_EQ(Call("work.load", context)["elapsed"], "5 minutes ago");
  Call("work.clear", context);
  EXPECT_TRUE(Call("work.load", context).is_null());

  // A record without entries is refused rather than stored, and one whose
  // binding has no key never reaches the reader.
  auto empty = table_.Invoke(
      "work.save", Json::parse(R"({"moduleId":"F-16C","seatId":"F-16C",
          "deviceId":"x56-stick","record":{"entries":[]}})"));
  EXPECT_EQ(empty.error(),
            "record must be a work record with at least one entry");
  auto keyless = table_.Invoke(
      "work.save", Json::parse(R"({"moduleId":"F-16C","seatId":"F-16C",
          "deviceId":"x56-stick","record":{"entries":[{"key":"d1",
          "added":[{"reformers":[]}]}]}})"));
  EXPECT_EQ(keyless.error(),
            "the argument record.entries[0].added[0].key of work.save must be "
            "a string, not nothing");
}

TEST_F(WorkCommandsTest, WarningIsAnsweredOnce) {
  EXPECT_EQ(Call("settings.take_warning", "{}"), "the old file was moved");
  EXPECT_TRUE(Call("settings.take_warning", "{}").is_null());
}

}  // namespace
}  // namespace stickwise
