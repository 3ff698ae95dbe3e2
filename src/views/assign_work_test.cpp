/*
 * Drives the work of an assign view over an in-memory store and a hand-moved clock, to pin when an
 * edit counts as unexported, when it reaches the store and when its record goes. The fixture opens
 * a two-command seat on the device "stick"; the tests then bind, clear and switch devices, and
 * look at both the work's state and the stored record.
 */
#include "views/assign_work.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "data/settings_records.h"

namespace stickwise {
namespace {

Command Button(std::string name, std::string key) {
  Command command;
  command.name = std::move(name);
  command.categories = {"Weapons"};
  command.key = std::move(key);
  command.key_source = KeySource::kStock;
  return command;
}

class AssignWorkTest : public ::testing::Test {
 protected:
  AssignWorkTest() {
    seat_.aircraft =
        AircraftSummary{"F-16C_50", "F-16C Viper", {{"F-16C", "F-16C"}}};
    seat_.seat = "F-16C";
    seat_.commands = {Button("Trigger", "d1"), Button("Chaff", "d2")};
    work_.Open(seat_, "stick");
  }

  // Reads the record straight from the store, past the work, so nullopt means nothing is stored
  // for that device yet.
  std::optional<std::string> Stored(const char* device) {
    return store_.Get(WorkKey("F-16C_50", "F-16C", device));
  }

  FakeClock clock_{1'700'000'000'000};
  MemorySettingsStore store_;
  LoadedSeat seat_;
  // Declared last so that it is destroyed first: it refers to the store and the clock and was
  // opened on seat_.
  AssignWork work_{store_, clock_};
};

TEST_F(AssignWorkTest, EditsMarkTheWorkUnexportedAndAreStoredAfterAPause) {
  EXPECT_FALSE(work_.dirty());
  EXPECT_EQ(work_.Bind(0, "JOY_BTN1", DefaultLayout(), false), std::nullopt);
  EXPECT_TRUE(work_.dirty());
  EXPECT_EQ(Stored("stick"), std::nullopt);  // waits for the pause
  clock_.Advance(300);
  EXPECT_NE(Stored("stick"), std::nullopt);

  work_.Exported();
  EXPECT_FALSE(work_.dirty());
  // A command already on a control asks before it goes on a second one.
  EXPECT_NE(work_.Bind(0, "JOY_BTN2", DefaultLayout(), false), std::nullopt);
  // The bind that was answered with a dialog changed nothing, so the work still counts as
  // exported.
  EXPECT_FALSE(work_.dirty());
  EXPECT_EQ(work_.Bind(0, "JOY_BTN2", DefaultLayout(), true), std::nullopt);
  EXPECT_TRUE(work_.dirty());
}

TEST_F(AssignWorkTest, ClearAllArmsFirstAndThenForgetsTheRecord) {
  work_.ClearAll();  // nothing to clear: stays unarmed
  EXPECT_FALSE(work_.clear_armed());
  (void)work_.Bind(1, "JOY_BTN1", DefaultLayout(), false);
  work_.ClearAll();
  EXPECT_TRUE(work_.clear_armed());
  EXPECT_EQ(work_.entries().size(), 1u);
  work_.Unbind("d2", "JOY_BTN1");  // any edit disarms
  EXPECT_FALSE(work_.clear_armed());
  (void)work_.Bind(1, "JOY_BTN1", DefaultLayout(), false);
  work_.ClearAll();
  work_.ClearAll();
  EXPECT_TRUE(work_.entries().empty());
  EXPECT_FALSE(work_.dirty());
  // The clock has stood still since the first bind, so a store still waiting from it would fire
  // here and bring the record back.
  clock_.Advance(300);
  EXPECT_EQ(Stored("stick"), std::nullopt);
}

TEST_F(AssignWorkTest, SwitchingDevicesStoresOneWorkAndRestoresTheOther) {
  (void)work_.Bind(0, "JOY_BTN1", DefaultLayout(), false);
  work_.SwitchDevice("throttle", /*carry=*/false);
  EXPECT_TRUE(work_.entries().empty());
  EXPECT_NE(Stored("stick"), std::nullopt);  // stored at once on a switch

  work_.SwitchDevice("stick", /*carry=*/false);
  ASSERT_EQ(work_.entries().size(), 1u);
  EXPECT_TRUE(work_.dirty());  // restored work is not yet exported
  EXPECT_TRUE(work_.restored_at());
  work_.Discard();
  EXPECT_TRUE(work_.entries().empty());
  EXPECT_FALSE(work_.restored_at());

  // A loaded profile's work goes along with the device it names.
  (void)work_.Bind(1, "JOY_BTN3", DefaultLayout(), false);
  work_.SwitchDevice("throttle", /*carry=*/true);
  EXPECT_EQ(work_.entries().size(), 1u);
}

}  // namespace
}  // namespace stickwise
