/*
 * Checks the built file names, the action bar's values and the refusal of an empty export on
 * hand-made seats. The lookups are either left out or replaced by small lambdas, so each expected
 * text follows from the inputs in the same test.
 */
#include "views/export_plan.h"

#include <gtest/gtest.h>

namespace stickwise {
namespace {

// Selects the last of the given seats, so the list must not be empty. The id is read from the
// aircraft because `seats` has been moved from by then.
LoadedSeat Seat(std::vector<SeatOption> seats) {
  LoadedSeat seat;
  seat.aircraft = AircraftSummary{"F-14B", "F-14B Tomcat", std::move(seats)};
  seat.seat = seat.aircraft.seats.back().id;
  return seat;
}

// The second case selects the RIO seat, whose id and label differ, so it also shows that the label
// is what gets into the name.
TEST(ExportPlanTest, NamesTheSeatOnlyWhenTheAircraftHasSeveral) {
  struct Case {
    std::vector<SeatOption> seats;
    const char* file_name;
  } cases[] = {
      {{{"F-14B", "F-14B"}}, "F-14B Tomcat - X-56 Stick.diff.lua"},
      {{{"F-14B-Pilot", "Pilot"}, {"F-14B-RIO", "RIO"}},
       "F-14B Tomcat - RIO - X-56 Stick.diff.lua"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildFileName(ExportNameParts(Seat(c.seats), "X-56 Stick")),
              c.file_name);
  }
}

TEST(ExportPlanTest, WithoutLookupsTheBuiltNameIsSavedAsADcsProfile) {
  ExportPlan plan{AssignServices{}};
  const LoadedSeat seat = Seat({{"F-14B", "F-14B"}});
  plan.Refresh(seat, "X-56 Stick");
  AssignState state;
  plan.Fill(state, seat, "X-56 Stick");
  EXPECT_EQ(state.file_name, "F-14B Tomcat - X-56 Stick.diff.lua");
  ASSERT_TRUE(state.folder);
  EXPECT_EQ(state.folder->suggested, std::nullopt);
  EXPECT_EQ(state.folder->title, "No DCS folder found for this aircraft");
  // Two levels: the field has been filled in, and its value is not null.
  ASSERT_TRUE(state.save_dialog && *state.save_dialog);
  EXPECT_EQ((*state.save_dialog)->default_path,
            "F-14B Tomcat - X-56 Stick.diff.lua");

  SavePlan fallback = PlanWithoutFolder("x.diff.lua");
  ASSERT_EQ(fallback.dialog.filters.size(), 1u);
  EXPECT_EQ(fallback.dialog.filters[0].name, "DCS profile");
}

TEST(ExportPlanTest, TheLookedUpPlanAndStoredFolderReachTheActionBar) {
  AssignServices services;
  services.plan_save = [](const std::string& module,
                          const std::optional<std::string>& seat,
                          const std::string& device, const std::string&) {
    // Named after the device alone, unlike the built name, so the checks below can tell which of
    // the two was used.
    SavePlan plan = PlanWithoutFolder(device + ".diff.lua");
    plan.suggested_folder = "Saved Games/" + module + "/" + *seat;
    return plan;
  };
  services.has_stored_folder = [] { return true; };
  ExportPlan plan{services};
  const LoadedSeat seat = Seat({{"F-14B", "F-14B"}});
  AssignState state;
  plan.Fill(state, seat, "Pedals");  // not looked up yet: the built name
  EXPECT_EQ(state.file_name, "F-14B Tomcat - Pedals.diff.lua");
  // The lookup would already say true, but Fill shows only what Refresh has stored.
  EXPECT_FALSE(state.folder->has_stored);

  plan.Refresh(seat, "Pedals");
  plan.Fill(state, seat, "Pedals");
  EXPECT_EQ(state.file_name, "Pedals.diff.lua");
  EXPECT_EQ(state.folder->suggested, "Saved Games/F-14B/F-14B");
  EXPECT_EQ(state.folder->title, "Saved Games/F-14B/F-14B");
  EXPECT_TRUE(state.folder->has_stored);

  // Having a plan makes no difference: without entries there is no request.
  EXPECT_EQ(plan.Prepare(seat, "Pedals", {}), std::nullopt);
}

}  // namespace
}  // namespace stickwise
