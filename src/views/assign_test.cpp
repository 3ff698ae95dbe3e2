/*
 * Drives AssignView through its public calls and checks the JSON that the page would receive,
 * along with the entries and the stored records. The fixture opens a small made-up seat on an
 * in-memory store and a fake clock, so a delayed write happens only when a test advances the time.
 * Most tests select a control, pick a command and then read a fresh state, because a Json taken
 * earlier does not follow later calls. Tests about reopening build a second view on the same
 * store, which is the only link between the two.
 */
#include "views/assign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/settings_records.h"

namespace stickwise {
namespace {

// Builds a command with one category. A command without a key stands for one that the picker must
// leave out and that cannot be bound.
Command Cmd(std::string name, std::optional<std::string> key, bool axis,
            std::string category = "Systems") {
  Command command;
  command.name = std::move(name);
  command.categories = {std::move(category)};
  command.key = std::move(key);
  // Reads command.key and not the parameter, which has already been moved from.
  command.key_source = command.key ? KeySource::kStock : KeySource::kNone;
  command.is_axis = axis;
  return command;
}

// Command indices of the fixture seat.
enum : size_t { kTrigger, kPitch, kChaff, kFlare, kNoKey, kRoll };

// The list of seats must not be empty, because the first one becomes the loaded seat.
LoadedSeat Seat(std::vector<SeatOption> seats = {{"F-16C", "F-16C"}}) {
  LoadedSeat seat;
  seat.aircraft = AircraftSummary{"F-16C_50", "F-16C Viper", std::move(seats)};
  // Taken from the aircraft, since the parameter was moved into it on the line before.
  seat.seat = seat.aircraft.seats.front().id;
  // The order has to follow the enumerators above, which the tests use as indices. Pitch and Roll
  // are the axis commands, and Light is the one without a key, at kNoKey.
  seat.commands = {Cmd("Trigger", "d1", false, "Weapons"),
                   Cmd("Pitch", "a1", true, "Flight Control"),
                   Cmd("Chaff", "d2", false, "Countermeasures"),
                   Cmd("Flare", "d3", false, "Countermeasures"),
                   Cmd("Light", std::nullopt, false),
                   Cmd("Roll", "a2", true, "Flight Control")};
  seat.categories = {"Flight Control", "Weapons", "Countermeasures", "Systems"};
  return seat;
}

class AssignTest : public ::testing::Test {
 protected:
  // The members declared further down are already constructed when this body runs, so the view can
  // be opened here. Each test thus starts with an open seat and an empty store.
  AssignTest() { view_.Open(Seat()); }

  // "command@control" for every binding in `added` and `changed`.
  std::string Bindings() const {
    // Follows the order of the entries, and within one entry lists added before changed. Removed
    // bindings are left out, so an empty string means that nothing is bound.
    std::string text;
    for (const DiffEntry& entry : view_.entries()) {
      for (const auto* list : {&entry.added, &entry.changed}) {
        for (const Binding& binding : *list) {
          if (!text.empty()) text += " ";
          text += entry.name + "@" + binding.key;
        }
      }
    }
    return text;
  }

  // Selects the control and picks the command, as two clicks would. A command that is already
  // bound elsewhere leaves a question open instead of a binding, and both calls still return true.
  // A failed ASSERT here leaves only this helper, not the test that called it.
  void Put(size_t command, const std::string& control) {
    ASSERT_TRUE(view_.SelectControl(control));
    ASSERT_TRUE(view_.PickCommand(command));
  }

  Json State() const { return view_.ToJson(); }

  // Looks into the store directly, past the view, so it shows what has been written and not what
  // is still waiting for the delay.
  std::optional<std::string> Stored(const std::string& device) {
    return store_.Get(WorkKey("F-16C_50", "F-16C", device));
  }

  // The clock and the store come before the view, which is built on them; members are destroyed in
  // reverse order, so the view goes first.
  FakeClock clock_{1'700'000'000'000};
  MemorySettingsStore store_;
  AssignView view_{store_, clock_, {}};
};

TEST_F(AssignTest, AnEmptyWorkOffersNothingAndSwitchingStoresNothing) {
  Json state = State();
  EXPECT_FALSE(state["hasEntries"]);  // disables the three buttons
  EXPECT_EQ(state["boundCount"], 0);
  EXPECT_EQ(state["controlCount"], 23);
  EXPECT_TRUE(state["showHint"]);
  EXPECT_EQ(state["fileName"],
            "F-16C Viper - Saitek Pro Flight X-56 Rhino "
            "Stick.diff.lua");
  // Moving between two devices without entries must create no record for either, even after time
  // has passed.
  view_.SelectDevice("x56-throttle");
  view_.SelectDevice("x56-stick");
  clock_.Advance(1000);
  EXPECT_EQ(Stored("x56-stick"), std::nullopt);
  EXPECT_EQ(Stored("x56-throttle"), std::nullopt);
  EXPECT_FALSE(view_.PrepareExport());
}

TEST_F(AssignTest, ClickingBindsToTheSelectedControlWhichStaysSelected) {
  // Returns true although no control is selected: the command exists, and the message tells the
  // user what is missing.
  EXPECT_TRUE(view_.PickCommand(kChaff));
  EXPECT_EQ(State()["pickerMessage"],
            "Pick a control first, or drag this onto one.");
  Put(kChaff, "JOY_BTN1");
  // Picks a second command without selecting again, which works only because binding keeps
  // JOY_BTN1 selected.
  ASSERT_TRUE(view_.PickCommand(kTrigger));
  Json state = State();
  EXPECT_EQ(Bindings(), "Chaff@JOY_BTN1 Trigger@JOY_BTN1");
  EXPECT_EQ(state["selected"], "JOY_BTN1");
  EXPECT_EQ(state["pickerMessage"], nullptr);
  EXPECT_TRUE(state["dirty"]);
  EXPECT_FALSE(state["showHint"]);
  // Two commands on one control count once.
  EXPECT_EQ(state["boundCount"], 1);
  EXPECT_EQ(state["notes"]["shared"],
            "1 control carries more than one command: JOY_BTN1. DCS allows "
            "this, but check it is deliberate.");
  EXPECT_EQ(state["bound"]["JOY_BTN1"]["tooltip"],
            "(1) Trigger \u2014 Chaff, Trigger");
  EXPECT_EQ(state["picker"]["where"]["d2"]["title"], "Already on (1) Trigger");

  // Unbind takes the command's key and not its index: d2 is Chaff and d1 is Trigger.
  view_.Unbind("d2", "JOY_BTN1");
  view_.Unbind("d1", "JOY_BTN1");
  EXPECT_EQ(Bindings(), "");
  EXPECT_TRUE(State()["showHint"]);
}

TEST_F(AssignTest, AlreadyBoundAsksFirstAndCancelChangesNothing) {
  Put(kChaff, "JOY_BTN1");
  // Chaff is already on JOY_BTN1, so this pick opens the question and binds nothing until
  // ConfirmBind.
  Put(kChaff, "JOY_BTN2");
  Json dialog = State()["alreadyBound"];
  ASSERT_TRUE(dialog.is_object());
  EXPECT_EQ(dialog["confirmLabel"], "Bind to both");
  view_.CancelBind();
  EXPECT_EQ(State()["alreadyBound"], nullptr);
  EXPECT_EQ(Bindings(), "Chaff@JOY_BTN1");

  // JOY_BTN2 is still selected after the cancel, so picking the command again is enough to bring
  // the question back.
  ASSERT_TRUE(view_.PickCommand(kChaff));
  view_.ConfirmBind();
  EXPECT_EQ(Bindings(), "Chaff@JOY_BTN1 Chaff@JOY_BTN2");
  EXPECT_EQ(State()["picker"]["where"]["d2"]["labels"],
            "(1) Trigger, (2) Button A");
  Put(kChaff, "JOY_BTN3");
  // The label depends on how many controls the command already has: "Bind to both" with one, "Bind
  // anyway" with two.
  EXPECT_EQ(State()["alreadyBound"]["confirmLabel"], "Bind anyway");
}

TEST_F(AssignTest, DropsCheckTheKindOfCommandAndControl) {
  struct Case {
    size_t command;
    std::string control;
    std::string bound;
    // A Json and not a string, so that nullptr can stand for "no message" in the same comparison.
    Json message;
  };
  // First each kind of command on a control of the wrong kind, then each on a fitting one. An
  // empty `bound` marks a refusal.
  const Case cases[] = {
      {kPitch, "JOY_BTN1", "",
       "Pitch is an axis command; (1) Trigger is a button."},
      {kChaff, "JOY_Y", "",
       "Chaff is a button command; Stick - Y axis is an axis."},
      {kPitch, "JOY_Y", "Pitch@JOY_Y", nullptr},
      {kChaff, "JOY_BTN_POV1_U", "Chaff@JOY_BTN_POV1_U", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    view_.Open(Seat());
    ASSERT_TRUE(view_.StartDrag(c.command));
    Json drag = State()["drag"];
    bool droppable = false;
    // Gathers over the whole list whether the control is offered. The next check ties that to the
    // outcome: it is offered exactly when the drop binds.
    for (const Json& id : drag["droppable"]) droppable |= id == c.control;
    EXPECT_EQ(droppable, !c.bound.empty());
    // A refused drop still returns true and ends the drag; the refusal shows in the picker
    // message.
    ASSERT_TRUE(view_.Drop(c.command, c.control));
    EXPECT_EQ(Bindings(), c.bound);
    EXPECT_EQ(State()["pickerMessage"], c.message);
    EXPECT_EQ(State()["drag"], nullptr);
    // Empties the work and its record, so that the Open at the start of the next round does not
    // bring this binding back.
    view_.DiscardRestored();
  }
  // The drop and the drag's end travel on their own; a drop that comes
  // after the end still binds, and one of no command fails.
  view_.Open(Seat());
  ASSERT_TRUE(view_.StartDrag(kChaff));
  view_.EndDrag();
  ASSERT_TRUE(view_.Drop(kChaff, "JOY_BTN1"));
  EXPECT_EQ(Bindings(), "Chaff@JOY_BTN1");
  // The seat has six commands, so this index is out of range and the call must change nothing.
  EXPECT_FALSE(view_.Drop(9999, "JOY_BTN2"));
  EXPECT_EQ(Bindings(), "Chaff@JOY_BTN1");
}

TEST_F(AssignTest, PickerFiltersInOrder) {
  Put(kChaff, "JOY_BTN1");
  struct Case {
    std::optional<std::string> selected;
    std::optional<std::string> category;
    bool unassigned;
    std::string search;
    std::vector<size_t> rows;
  };
  // Light is in none of the expected rows, having no key. A selected control narrows the rows to
  // its own kind, and an unknown category acts like none. The search ignores case and outer
  // spaces, and "FL" finds only Flare although Pitch and Roll belong to "Flight Control", so
  // categories are not searched.
  const Case cases[] = {
      {std::nullopt,
       std::nullopt,
       false,
       "",
       {kTrigger, kPitch, kChaff, kFlare, kRoll}},
      {"JOY_X", std::nullopt, false, "", {kPitch, kRoll}},
      {"JOY_BTN2", std::nullopt, false, "", {kTrigger, kChaff, kFlare}},
      {std::nullopt, "Countermeasures", false, "", {kChaff, kFlare}},
      {std::nullopt, "Countermeasures", true, "", {kFlare}},
      {std::nullopt, std::nullopt, false, "  FL ", {kFlare}},
      {std::nullopt, std::nullopt, false, "nothing", {}},
      {std::nullopt,
       "No such category",
       false,
       "",
       {kTrigger, kPitch, kChaff, kFlare, kRoll}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search + c.category.value_or("-"));
    ASSERT_TRUE(view_.SelectControl(c.selected));
    view_.SetCategory(c.category);
    view_.SetUnassignedOnly(c.unassigned);
    view_.SetSearch(c.search);
    Json picker = State()["picker"];
    EXPECT_EQ(picker["rows"].get<std::vector<size_t>>(), c.rows);
    EXPECT_EQ(picker["emptyText"],
              c.rows.empty() ? Json("No command with a verified key matches.")
                             : Json(nullptr));
  }
  // The last case left an empty search and no unassigned filter, so only the selected axis narrows
  // the rows now. The counts in the labels ignore that: 5 commands have a key, and without the
  // bound Chaff 4 are unassigned.
  ASSERT_TRUE(view_.SelectControl("JOY_X"));
  Json picker = State()["picker"];
  EXPECT_EQ(picker["head"]["bold"], "Assigning to Stick - X axis");
  EXPECT_EQ(picker["head"]["rest"],
            "axis commands only \u2014 click one, or drag it anywhere");
  EXPECT_EQ(picker["categories"][0]["label"], "All categories (5)");
  EXPECT_EQ(picker["unassignedLabel"], "Unassigned only (4)");
  EXPECT_EQ(picker["coverage"], "5 of 6 commands bindable");
  EXPECT_EQ(picker["placeholder"], "Search F-16C Viper commands\u2026");
}

TEST_F(AssignTest, ThePickerShowsAtMost300Rows) {
  LoadedSeat seat = Seat();
  // With the five from the fixture this makes 405 commands with a key, well over the limit. The
  // new keys run from d100 to d499 and do not clash with d1 to d3.
  for (int i = 0; i < 400; ++i) {
    seat.commands.push_back(Cmd("Switch " + std::to_string(i),
                                "d" + std::to_string(100 + i), false));
  }
  view_.Open(seat);
  Json rows = State()["picker"]["rows"];
  ASSERT_EQ(rows.size(), kPickerRowLimit);
  // The limit cuts the end of the list, so the first command is still the first row.
  EXPECT_EQ(rows[0], kTrigger);
}

TEST_F(AssignTest, ClearAllNeedsTwoClicksAndForgetsTheStoredWork) {
  Put(kChaff, "JOY_BTN1");
  Put(kFlare, "JOY_BTN2");
  // Lets the delayed write happen, so that there is a record for ClearAll to delete.
  clock_.Advance(kWorkWriteDelayMs);
  ASSERT_TRUE(Stored("x56-stick"));
  // The first call only arms the button; the bindings stay until the second.
  view_.ClearAll();
  EXPECT_EQ(State()["clearLabel"], "Clear all 2? Click again");
  clock_.Advance(60'000);  // no time-out
  EXPECT_TRUE(State()["clearArmed"]);
  view_.ClearAll();
  Json state = State();
  EXPECT_EQ(Bindings(), "");
  EXPECT_EQ(state["clearLabel"], "Clear all");
  EXPECT_EQ(state["selected"], nullptr);
  EXPECT_FALSE(state["dirty"]);
  EXPECT_EQ(Stored("x56-stick"), std::nullopt);
}

TEST_F(AssignTest, EachDeviceKeepsItsWorkAndAReopenedViewOffersIt) {
  Put(kChaff, "JOY_BTN1");
  // One millisecond short of the delay nothing is stored yet; the next advance completes it.
  clock_.Advance(kWorkWriteDelayMs - 1);
  EXPECT_EQ(Stored("x56-stick"), std::nullopt);
  clock_.Advance(1);
  EXPECT_TRUE(Stored("x56-stick"));

  view_.SelectDevice("x56-throttle");
  EXPECT_EQ(Bindings(), "");
  EXPECT_FALSE(State()["dirty"]);
  Put(kFlare, "JOY_BTN5");
  // Coming back restores the stick's own entries, and restored work counts as unsaved again.
  view_.SelectDevice("x56-stick");
  EXPECT_EQ(Bindings(), "Chaff@JOY_BTN1");
  EXPECT_TRUE(State()["dirty"]);
  view_.SelectDevice("x56-throttle");
  EXPECT_EQ(Bindings(), "Flare@JOY_BTN5");

  // Another aircraft, then back: the view opens afresh on the stick.
  view_.Close();
  AssignView reopened(store_, clock_, {});
  // Ten seconds after the last change is still worded as "moments ago".
  clock_.Advance(10'000);
  reopened.Open(Seat());
  Json state = reopened.ToJson();
  EXPECT_EQ(state["notes"]["restored"],
            "Picked up your unfinished F-16C Viper work from moments ago "
            "\u2014 nothing was lost to the refresh.");
  EXPECT_TRUE(state["dirty"]);
  // Only hides the note. The entries stay, unlike with DiscardRestored below, which also deletes
  // the record.
  reopened.KeepGoing();
  EXPECT_EQ(reopened.ToJson()["notes"]["restored"], nullptr);
  EXPECT_EQ(reopened.entries().size(), 1u);
  reopened.DiscardRestored();
  EXPECT_TRUE(reopened.entries().empty());
  EXPECT_EQ(Stored("x56-stick"), std::nullopt);
}

TEST_F(AssignTest, ExportOutcomes) {
  Put(kChaff, "JOY_BTN1");
  std::optional<ExportRequest> request = view_.PrepareExport();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->contents, WriteProfile(view_.entries()));
  EXPECT_EQ(request->device_name, "Saitek Pro Flight X-56 Rhino Stick");

  // A default outcome stands for a cancelled dialog, so the work stays unsaved.
  view_.FinishExport(ExportOutcome{});  // cancelled
  EXPECT_TRUE(State()["dirty"]);
  EXPECT_EQ(State()["confirmation"], nullptr);

  ExportOutcome saved;
  saved.kind = ExportOutcome::Kind::kSaved;
  saved.path = "/sg/F-16C_50/joystick/x.diff.lua";
  saved.confirmation = Confirmation{};
  view_.FinishExport(saved);
  EXPECT_FALSE(State()["dirty"]);
  EXPECT_EQ(State()["confirmation"]["kind"], "savedIntoDcs");
  view_.CloseConfirmation();

  // A new binding makes the work dirty again, so the next outcome has something to reset.
  Put(kFlare, "JOY_BTN2");
  ExportOutcome downloaded;
  downloaded.kind = ExportOutcome::Kind::kDownloaded;
  downloaded.status =
      "Could not save: Permission denied. Saved to your downloads instead.";
  view_.FinishExport(downloaded);  // the "Profile saved" dialog turned off
  Json state = State();
  // A download counts as an export, even though the status reports that saving to the folder
  // failed.
  EXPECT_FALSE(state["dirty"]);
  EXPECT_EQ(state["notes"]["status"], *downloaded.status);
  EXPECT_EQ(state["confirmation"], nullptr);
  clock_.Advance(kWorkWriteDelayMs);
  EXPECT_TRUE(Stored("x56-stick"));  // an export keeps the stored work
}

TEST(AssignNames, TheFileNameHasASeatPartOnlyForSeveralSeats) {
  struct Case {
    std::vector<SeatOption> seats;
    std::string file_name;
  };
  // With several seats the name uses the seat's label, "Pilot", and not its id, "pilot".
  const Case cases[] = {
      {{{"F-16C", "F-16C"}},
       "F-16C Viper - Saitek Pro Flight X-56 Rhino Stick.diff.lua"},
      {{{"pilot", "Pilot"}, {"wso", "WSO"}},
       "F-16C Viper - Pilot - Saitek Pro Flight X-56 Rhino Stick.diff.lua"},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    MemorySettingsStore store;
    AssignView view(store, clock, {});
    view.Open(Seat(c.seats));
    EXPECT_EQ(view.ToJson()["fileName"], c.file_name);
  }
}

TEST_F(AssignTest, StaleWorkStillLoadsAndItsUnknownControlsAreExported) {
  WorkRecord record;
  record.device_id = "x56-stick";
  record.saved_at = clock_.EpochMs();
  // The three lists of an entry are added, removed and changed, in that order. The seat has no
  // command d999, and the stick has neither JOY_BTN99 nor JOY_BTN40. JOY_BTN5 is a reformer of the
  // Chaff binding and not a binding itself.
  record.entries = {
      DiffEntry{"d999",
                "Renamed by an update",
                false,
                {Binding{"JOY_BTN99", {}, std::nullopt, std::nullopt}},
                {Binding{"JOY_BTN40", {}, std::nullopt, std::nullopt}},
                {}},
      DiffEntry{"d2",
                "Chaff",
                false,
                {Binding{"JOY_BTN1", {"JOY_BTN5"}, std::nullopt, std::nullopt}},
                {Binding{"JOY_BTN2", {}, std::nullopt, std::nullopt}},
                {}}};
  ASSERT_TRUE(SaveWork(store_, "F-16C_50", "F-16C", "x56-stick", record));
  // The record went straight into the store, so the view has to open again to read it.
  view_.Open(Seat());
  Json state = State();
  EXPECT_EQ(state["offMap"], Json({"JOY_BTN40", "JOY_BTN99"}));
  // JOY_BTN99 and JOY_BTN1, the two added bindings; the removed ones do not count.
  EXPECT_EQ(state["boundCount"], 2);
  EXPECT_EQ(state["removed"]["JOY_BTN2"], "removed: Chaff");
  EXPECT_EQ(state["bound"]["JOY_BTN1"]["commands"][0]["reformers"],
            Json({"JOY_BTN5"}));
  std::string text = view_.PrepareExport()->contents;
  EXPECT_NE(text.find("JOY_BTN99"), std::string::npos);
  EXPECT_NE(text.find("JOY_BTN40"), std::string::npos);
}

TEST_F(AssignTest, NumbersFollowThePicturesThatLoaded) {
  struct Case {
    std::string device;
    std::vector<std::string> loaded;
    Json heading;
    Json first;  // the first numbered control
  };
  // With only the top picture of the stick, 17 of its 23 controls are numbered, and number 1
  // passes from JOY_BTN1 to JOY_BTN2. Without pictures there is no heading.
  const Case cases[] = {
      {"x56-stick",
       {"Logitech-G-X56-stick-TOP", "Logitech-G-X56-stick-SIDE"},
       "23 controls",
       Json{{"JOY_BTN1", 1}}},
      {"x56-stick",
       {"Logitech-G-X56-stick-TOP"},
       "17 controls",
       Json{{"JOY_BTN2", 1}}},
      {"x56-stick", {}, nullptr, Json::object()},
      {"x56-throttle",
       {"Logitech-G-X56-throttle-TOP", "Logitech-G-X56-throttle-side"},
       "41 controls",
       Json{{"JOY_BTN1", 1}}},
  };
  for (const Case& c : cases) {
    AssignView view(store_, clock_, {});
    view.Open(Seat());
    view.SelectDevice(c.device);
    EXPECT_EQ(view.ToJson()["pictures"], nullptr);
    // A late answer for a device that is no longer shown must not be taken for the current one.
    view.PicturesLoaded("another-device", c.loaded);
    EXPECT_EQ(view.ToJson()["pictures"], nullptr);
    view.PicturesLoaded(c.device, c.loaded);
    // The pictures stay known when the view opens for another seat.
    view.Open(Seat());
    view.SelectDevice(c.device);
    Json state = view.ToJson();
    EXPECT_EQ(state["legendHeading"], c.heading);
    for (const auto& [control, number] : c.first.items()) {
      EXPECT_EQ(state["numbers"][control], number);
    }
  }
}

TEST_F(AssignTest, ADetectedDeviceSelectsItsLayoutOrOpensTheUnsupportedDialog) {
  // The fifth value is the id of the matching layout, which PickDetected selects. The second
  // device below has none, so the dialog opens and the current layout stays.
  DetectedDevice throttle{"Saitek Pro Flight X-56 Rhino Throttle",
                          "0738",
                          "a221",
                          "hid",
                          "x56-throttle",
                          true};
  view_.PickDetected(throttle);
  EXPECT_EQ(view_.device().id, "x56-throttle");
  DetectedDevice other{"Thrustmaster Warthog", "044f", "0404", "hid",
                       std::nullopt,           false};
  view_.PickDetected(other);
  EXPECT_EQ(view_.device().id, "x56-throttle");
  EXPECT_EQ(State()["unsupported"]["usbId"], "044f:0404");
  view_.CloseUnsupported();
  EXPECT_EQ(State()["unsupported"], nullptr);
}

}  // namespace
}  // namespace stickwise
