/*
 * Checks the starting points for an assign view's work at two levels. The first tests call the
 * pure functions with small hand-built values and compare whole sentences or the JSON the page
 * gets, so a changed word or count fails. The later ones drive an AssignView over a fake clock and
 * an in-memory settings store: a load, stock start or copy goes in, and the entries, the JSON
 * state and the stored work are read back. Advancing the clock comes before reading stored work,
 * because the view saves with a delay.
 */
#include "views/assign_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/settings_store.h"
#include "data/cut_profiles.h"
#include "data/settings_records.h"
#include "views/assign.h"

namespace stickwise {
namespace {

constexpr char kStick[] = "Saitek Pro Flight X-56 Rhino Stick";
constexpr char kThrottle[] = "Saitek Pro Flight X-56 Rhino Throttle";

// The key source follows from the key, so a command built without one counts as having none rather
// than as a stock command with an empty key. The category is the one the fixtures' seats list.
Command Cmd(std::string name, std::optional<std::string> key, bool axis) {
  Command command;
  command.name = std::move(name);
  command.key = std::move(key);
  command.key_source = command.key ? KeySource::kStock : KeySource::kNone;
  command.is_axis = axis;
  command.categories = {"Systems"};
  return command;
}

// All entries built here share the key "d1", which is also the key of Gear in the seat below.
// Since entries A, B and C are still expected to count as foreign, the test pins that the status
// goes by name and not by key.
DiffEntry Named(std::string name) {
  DiffEntry entry;
  entry.name = std::move(name);
  entry.key = "d1";
  return entry;
}

TEST(LoadedProfileStatusTest, SaysWhatDidNotLineUp) {
  const std::vector<Command> seat = {Cmd("Gear", "d1", false),
                                     Cmd("Flaps", "d2", false)};
  struct Case {
    std::vector<std::string> names;
    std::string profile_device;
    bool found;
    std::optional<std::string> expected;
  };
  // The share of known names picks the second sentence: 1 of 2 is half and stays silent, 1 of 3 is
  // below half and gives the counts, 0 of 3 suggests another aircraft. The device part picks the
  // first one: a name that reveals a different kind (throttle against stick) is worded differently
  // from one that reveals nothing. The last case has both problems and shows the order in which
  // the sentences are joined.
  const std::vector<Case> cases = {
      {{"Gear", "Flaps"}, kStick, true, std::nullopt},
      // Half known is enough.
      {{"Gear", "Other"}, kStick, true, std::nullopt},
      {{"Gear", "A", "B"},
       kStick,
       true,
       "Only 1 of 3 commands belong to the F-16C Viper; the rest are kept "
       "but will not appear on the schematic."},
      {{"A", "B", "C"},
       kStick,
       true,
       "None of its 3 commands belong to the F-16C Viper. This looks like a "
       "profile for a different aircraft."},
      {{"Gear"},
       "Warthog Throttle",
       false,
       "\"Warthog Throttle\" looks like a throttle profile, but the " +
           std::string(kStick) +
           " is open. Its bindings have been loaded anyway, and they will not "
           "line up \u2014 switch Device in the sidebar, or clear them."},
      {{"A"},
       "my device",
       false,
       "The filename \"my device\" does not name a device we recognise, so "
       "the bindings were loaded onto the " +
           std::string(kStick) +
           " you already had selected. If that is wrong, change Device in the "
           "sidebar \u2014 the bindings stay. None of its 1 commands belong to "
           "the F-16C Viper. This looks like a profile for a different "
           "aircraft."},
  };
  for (const Case& c : cases) {
    std::vector<DiffEntry> entries;
    for (const std::string& name : c.names) entries.push_back(Named(name));
    EXPECT_EQ(LoadedProfileStatus(entries, c.profile_device, c.found, kStick,
                                  "F-16C Viper", seat),
              c.expected)
        << c.profile_device;
  }
}

// The file contents stay empty because offers are made from the names alone. Names have to be
// passed in sorted order, as OfferStockLayouts expects.
std::vector<StockLayout> Layouts(std::vector<std::string> names) {
  std::vector<StockLayout> layouts;
  for (std::string& name : names) {
    layouts.push_back({name, SourceFile::InMemory(name + ".diff.lua", "")});
  }
  return layouts;
}

TEST(StockLayoutsTest, MadeForTheDeviceFirstOtherKindsHidden) {
  const std::vector<StockLayout> layouts =
      Layouts({"Joystick - HOTAS Warthog Throttle", "Saitek X56 Rhino Stick",
               "Saitek X56 Rhino Throttle", "Thrustmaster Warthog Stick"});
  // The X-56 stick: its own layout is made for it (letters and digits
  // compared), the Warthog stick is of its kind, the throttles are hidden.
  StockOffer offer = OfferStockLayouts(layouts, "Saitek X-56 Rhino Stick");
  // The four layouts split into index 1 (made), index 3 (other) and the two throttles at 0 and 2,
  // which are only counted.
  EXPECT_EQ(offer.made, std::vector<size_t>{1});
  EXPECT_EQ(offer.other, std::vector<size_t>{3});
  EXPECT_EQ(offer.hidden, 2u);
  // ToJson takes the optional itself, so an offer of nothing becomes JSON null, which the last
  // check of this test relies on.
  Json json =
      ToJson(StockDropDownOf(layouts, offer, "Saitek X-56 Rhino Stick"));
  EXPECT_EQ(json["first"], "Eagle Dynamics layout\u2026");
  EXPECT_EQ(json["groups"][0]["label"], "Made for your device");
  EXPECT_EQ(json["groups"][0]["options"][0]["name"], "Saitek X56 Rhino Stick");
  EXPECT_EQ(json["groups"][1]["label"], "Other sticks");
  EXPECT_EQ(json["hidden"], "2 more, for other kinds of device \u2014 hidden");

  // A Warthog throttle and an X-56 stick layout, the X-56 stick open.
  const std::vector<StockLayout> pair =
      Layouts({"Saitek Pro Flight X-56 Rhino Stick", "Warthog Throttle"});
  offer = OfferStockLayouts(pair, kStick);
  json = ToJson(StockDropDownOf(pair, offer, kStick));
  // The stick layout is made for the open stick and no other stick is left, so the group of other
  // sticks is left out instead of being sent empty.
  EXPECT_EQ(json["groups"].size(), 1u);
  EXPECT_EQ(json["hidden"], "1 more, for other kinds of device \u2014 hidden");

  // Nothing made for the throttle: the first entry says so, without the
  // maker's prefix.
  offer = OfferStockLayouts(pair, kThrottle);
  json = ToJson(StockDropDownOf(pair, offer, kThrottle));
  EXPECT_EQ(json["first"],
            "ED layouts \u2014 none for your X-56 Rhino Throttle");
  EXPECT_EQ(json["groups"][0]["label"], "Other throttles");
  // The index points into the seat's layouts, not into the group: the throttle layout is the first
  // option shown but the second layout of the pair. The page has to send this number back to start
  // from the right one.
  EXPECT_EQ(json["groups"][0]["options"][0]["index"], 1);

  // A device of no known kind is offered only what is made for it.
  EXPECT_TRUE(
      ToJson(StockDropDownOf(pair, OfferStockLayouts(pair, "Pedals"), "Pedals"))
          .is_null());
}

// Of three commands in use, Gear has a key, Light has only a derived one and Radio has neither.
// That gives "1 of 3" assignable and "1 more" to unlock; Radio adds to the total alone.
TEST(UnconfirmedKeysTest, OnlyWhenNothingCouldConfirmTheDerivedKeys) {
  DerivationReport checked;
  // The check's own results keep their defaults, neither safe nor with any disagreement, which
  // stands for a check that found nothing to compare with.
  checked.state = DerivationReport::State::kChecked;
  checked.derived.by_name = {{"Light", "d3001pnilu3001cd1vd1vpnilvunil"}};
  const std::vector<Command> in_use = {Cmd("Gear", "d1", false),
                                       Cmd("Light", std::nullopt, false),
                                       Cmd("Radio", std::nullopt, false)};
  std::optional<UnconfirmedKeysNote> note =
      UnconfirmedKeys(checked, in_use, "Mi-8MTV2");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->lead,
            "1 of the Mi-8MTV2's 3 commands can be assigned right now \u2014 "
            "but 1 more are one click away.");
  EXPECT_EQ(note->button, "Load a Mi-8MTV2 profile\u2026");
  std::string body;
  // The runs are joined before comparing, so the wording is pinned here but not where one style
  // ends and the next begins.
  for (const TextRun& run : note->body) body += run.text;
  EXPECT_EQ(body,
            "This module ships no profiles of its own, so nothing can confirm "
            "our reading of its command identifiers, and an unconfirmed key "
            "produces a binding DCS silently ignores. A profile you made was "
            "written by DCS itself, which is proof enough: Load bindings\u2026 "
            "with any Mi-8MTV2 profile from Saved\u00A0Games and, if its keys "
            "agree with ours, the rest unlock.");

  // Each of these three reports breaks a single condition of the note: a key was contradicted, the
  // keys are already confirmed, or no derivation was checked. Everything else stays as in the
  // report that shows the note, so a failure points at one condition.
  DerivationReport disagreed = checked;
  disagreed.check.disagreed = 1;
  DerivationReport safe = checked;
  safe.check.safe = true;
  DerivationReport no_symbols = checked;
  no_symbols.state = DerivationReport::State::kNoSymbols;
  for (const DerivationReport* report : {&disagreed, &safe, &no_symbols}) {
    EXPECT_FALSE(UnconfirmedKeys(*report, in_use, "Mi-8MTV2"));
  }
  // Nothing to unlock: every keyless command lacks a derived key.
  EXPECT_FALSE(UnconfirmedKeys(checked, {in_use[0], in_use[2]}, "Mi-8MTV2"));
}

CommandMatch Match(std::string name, std::string key, Confidence confidence,
                   std::string why) {
  CommandMatch match;
  match.command = Cmd(std::move(name), std::move(key), false);
  match.confidence = confidence;
  match.why = std::move(why);
  return match;
}

// A binding's key is the name of the physical control, such as "JOY_BTN1"; the command's
// identifier sits in the key of the DiffEntry or Command around it.
Binding Slot(std::string control) {
  Binding binding;
  binding.key = std::move(control);
  return binding;
}

// Three proposals cover the three outcomes: Chaff has a match and an alternative, Gear is linked,
// and Lamp has no match and so gets no row.
TEST(TransferReviewTest, RowsChoicesAndTheUnmatched) {
  TransferReview review;
  TransferProposal chaff;
  chaff.source_name = "Chaff";
  chaff.slots = {Slot("JOY_BTN1"), Slot("JOY_BTN2")};
  chaff.match = Match("Chaff dispense", "d10", Confidence::kConcept,
                      "Both are \"chaff\"");
  chaff.alternatives = {
      Match("Chaff program", "d11", Confidence::kSimilar, "50%")};
  TransferProposal gear;
  gear.source_name = "Gear";
  gear.slots = {Slot("JOY_BTN3")};
  gear.match = Match("Landing gear", "d12", Confidence::kLinked,
                     "You mapped these together");
  TransferProposal lamp;
  lamp.source_name = "Lamp";
  lamp.slots = {Slot("JOY_BTN4")};
  review.proposals = {chaff, gear, lamp};
  // The initial choices take the automatic match where there is one, which is why the first row
  // starts at option 0 and two proposals can be applied at once.
  review.choices = InitialChoices(review.proposals);
  review.source_label = "Saitek X56 Stick";

  Json json = ToJson(TransferReviewOf(review, "FA-18C Hornet"));
  EXPECT_EQ(json["title"], "Copy bindings to the FA-18C Hornet");
  EXPECT_EQ(json["becomes"], "Becomes (FA-18C Hornet)");
  EXPECT_EQ(json["summary"][1]["text"], "Saitek X56 Stick");
  EXPECT_EQ(json["summary"][1]["style"], "bold");
  // The linked Gear is in none of these counts, so they add up to two for three proposals.
  EXPECT_EQ(json["summary"][2]["text"],
            " \u00B7 0 same name, 1 same thing, 0 similar, 1 with no "
            "equivalent");
  // The label counts chosen proposals, not controls: Chaff sits on two buttons and Gear on one,
  // yet the number is 2.
  EXPECT_EQ(json["applyLabel"], "Apply 2 bindings");
  ASSERT_EQ(json["rows"].size(), 2u);
  EXPECT_EQ(json["rows"][0]["controls"], "JOY_BTN1, JOY_BTN2");
  EXPECT_EQ(json["rows"][0]["options"],
            Json::array({"Chaff dispense", "Chaff program"}));
  EXPECT_EQ(json["rows"][0]["choice"], 0);
  EXPECT_EQ(json["rows"][0]["confidence"], "same thing");
  EXPECT_EQ(json["rows"][1]["confidence"], "");  // linked: only its reason
  EXPECT_EQ(json["rows"][1]["why"], "You mapped these together");
  EXPECT_EQ(json["unmatched"]["heading"],
            "No equivalent on the FA-18C Hornet (1)");
  EXPECT_EQ(json["unmatched"]["items"][0]["controls"], "JOY_BTN4");

  // The user changes one row and skips the other: the match cell still
  // describes the automatic match.
  review.choices[0] = chaff.alternatives[0].command;
  review.choices[1].reset();
  json = ToJson(TransferReviewOf(review, "FA-18C Hornet"));
  EXPECT_EQ(json["rows"][0]["choice"], 1);
  EXPECT_EQ(json["rows"][0]["confidence"], "same thing");
  EXPECT_EQ(json["rows"][1]["choice"], nullptr);
  EXPECT_TRUE(json["rows"][1]["skipped"]);
  EXPECT_EQ(json["applyLabel"], "Apply 1 binding");
  // With both matched proposals skipped there is nothing to copy, and the button has to be
  // disabled as well as say 0.
  review.choices[0].reset();
  json = ToJson(TransferReviewOf(review, "FA-18C Hornet"));
  EXPECT_EQ(json["applyLabel"], "Apply 0 bindings");
  EXPECT_FALSE(json["canApply"]);
}

// ---- Through the assign view

// A profile of `entries` as the simulator writes it.
std::string ProfileText(
    const std::vector<std::pair<std::string, std::string>>& bindings) {
  // Names are derived from the keys and agree with the seat of StartingPointsTest, so a profile
  // made here raises no note about foreign commands. A key other than "d1" or "d2" is named Chaff.
  // Each pair gives an entry of its own; pairs with the same key are not merged.
  std::vector<DiffEntry> entries;
  for (const auto& [key, control] : bindings) {
    DiffEntry entry;
    entry.key = key;
    entry.name = key == "d1" ? "Gear" : key == "d2" ? "Flaps" : "Chaff";
    entry.added = {Slot(control)};
    entries.push_back(entry);
  }
  return WriteProfile(entries);
}

// Opens an F-16C seat on the X-56 stick with three commands and two stock layouts, the second of
// which fails when it is read. Tests address the layouts by position: 0 works, 1 fails, 2 does not
// exist.
class StartingPointsTest : public ::testing::Test {
 protected:
  StartingPointsTest() {
    seat_.aircraft =
        AircraftSummary{"F-16C_50", "F-16C Viper", {{"F-16C", "F-16C"}}};
    seat_.seat = "F-16C";
    seat_.commands = {Cmd("Gear", "d1", false), Cmd("Flaps", "d2", false),
                      Cmd("Chaff", "d3", false)};
    seat_.categories = {"Systems"};
    seat_.stock_layouts = {
        {"Saitek Pro Flight X-56 Rhino Stick",
         SourceFile::InMemory("stick.diff.lua",
                              ProfileText({{"d2", "JOY_BTN5"}}))},
        {"Broken Stick",
         SourceFile("Broken Stick.diff.lua", []() -> Result<std::string> {
           return Error("cannot read Broken Stick.diff.lua");
         })}};
    // The seat has to be complete before it is opened; a test that changes it later has to open it
    // again.
    view_.Open(seat_);
  }

  // Flattens the work to text such as "Gear@JOY_BTN3 Flaps@JOY_BTN4", in the order of the entries.
  // Only added bindings are shown, so removed ones would go unnoticed in tests that compare this
  // string.
  std::string Bindings() const {
    std::string text;
    for (const DiffEntry& entry : view_.entries()) {
      for (const Binding& binding : entry.added) {
        if (!text.empty()) text += " ";
        text += entry.name + "@" + binding.key;
      }
    }
    return text;
  }

  Json State() const { return view_.ToJson(); }

  LoadedSeat seat_;
  // The clock and the store stand before the view because members are initialised in declaration
  // order and destroyed in reverse. The view works on these same objects, which lets a test
  // advance its time and read what it stored.
  FakeClock clock_{1'700'000'000'000};
  MemorySettingsStore store_;
  AssignView view_{store_, clock_, {}};
};

TEST_F(StartingPointsTest,
       AThrottleProfileMovesToTheThrottleAndLeavesTheStick) {
  // Selecting the button and picking command 0 binds Gear to it. The record stored from this is
  // kept as a whole and compared again after the load, to show that loading a throttle profile did
  // not overwrite the stick's work.
  ASSERT_TRUE(view_.SelectControl("JOY_BTN1"));
  ASSERT_TRUE(view_.PickCommand(0));
  clock_.Advance(1000);  // the stick's work is stored
  const std::optional<WorkRecord> stick =
      LoadWork(store_, "F-16C_50", "F-16C", "x56-stick");
  ASSERT_TRUE(stick);

  // The name has the device's name, an identifier in braces and an upper-case extension. The
  // device part alone decides the move to the throttle, while the full name is kept as the source
  // of the work.
  view_.LoadProfile(std::string(kThrottle) + " {GUID}.DIFF.LUA",
                    ProfileText({{"d1", "JOY_BTN3"}, {"d2", "JOY_BTN4"}}));
  clock_.Advance(1000);
  EXPECT_EQ(view_.device().id, "x56-throttle");
  EXPECT_EQ(Bindings(), "Gear@JOY_BTN3 Flaps@JOY_BTN4");
  Json state = State();
  EXPECT_EQ(state["loadedFrom"], std::string(kThrottle) + " {GUID}.DIFF.LUA");
  // Both commands are known here and the name gave a device, so there is nothing to report.
  EXPECT_EQ(state["notes"]["status"], nullptr);
  EXPECT_TRUE(state["dirty"]);
  EXPECT_EQ(LoadWork(store_, "F-16C_50", "F-16C", "x56-stick"), stick);
  ASSERT_TRUE(LoadWork(store_, "F-16C_50", "F-16C", "x56-throttle"));

  // Back on the stick: its own work, untouched.
  view_.SelectDevice("x56-stick");
  EXPECT_EQ(Bindings(), "Gear@JOY_BTN1");
}

TEST_F(StartingPointsTest,
       AnUnknownNameStaysAndTheBindingsFollowTheNextChange) {
  view_.LoadProfile("my device.diff.lua", ProfileText({{"d3", "JOY_BTN7"}}));
  EXPECT_EQ(view_.device().id, "x56-stick");
  // Just the sentence on the file name appears, because Chaff belongs to the seat.
  EXPECT_EQ(State()["notes"]["status"],
            "The filename \"my device\" does not name a device we recognise, "
            "so the bindings were loaded onto the Saitek Pro Flight X-56 "
            "Rhino Stick you already had selected. If that is wrong, change "
            "Device in the sidebar \u2014 the bindings stay.");
  // Normally a change of device brings up that device's own work. After a load whose name gave no
  // device, the first change carries the bindings along, as the user is correcting the device they
  // belong to.
  view_.SelectDevice("x56-throttle");
  EXPECT_EQ(Bindings(), "Chaff@JOY_BTN7");
  clock_.Advance(1000);
  EXPECT_TRUE(LoadWork(store_, "F-16C_50", "F-16C", "x56-throttle"));
  // The flag is spent: the next change stores and restores as usual, so
  // the stick gets back the work it held before the correction.
  view_.Unbind("d3", "JOY_BTN7");
  view_.SelectDevice("x56-stick");
  EXPECT_EQ(Bindings(), "Chaff@JOY_BTN7");
}

TEST_F(StartingPointsTest, FilesThatAreNotProfilesChangeNothing) {
  // Some work has to exist first; with an empty device, "changes nothing" would pass even if a bad
  // file cleared everything.
  ASSERT_TRUE(view_.SelectControl("JOY_BTN1"));
  ASSERT_TRUE(view_.PickCommand(0));
  const std::vector<DiffEntry> before = view_.entries();
  struct Case {
    std::string name;
    // No text stands for a file refused for its size: the view gets the name only and builds the
    // message from it.
    std::optional<std::string> text;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"empty.lua", "", "empty.lua has no bindings in it."},
      {"script.lua", "print('hello')\nreturn 42",
       "script.lua has no bindings in it."},
      {"core.bin",
       std::string("\x7f"
                   "ELF\0\x01\x02\xff\xfe",
                   9),
       "core.bin has no bindings in it."},
      {"huge.lua", std::nullopt,
       "huge.lua is larger than 16 MB, too large to be a profile."},
  };
  for (const Case& c : cases) {
    view_.LoadProfile(c.name, c.text);
    EXPECT_EQ(view_.entries(), before) << c.name;
    EXPECT_EQ(State()["notes"]["status"], c.status);
    EXPECT_EQ(State()["loadedFrom"], nullptr);
    // The same input through the copy path has to give the same message and open no review.
    view_.CopyFrom(c.name, c.text);
    EXPECT_EQ(State()["transfer"], nullptr);
    EXPECT_EQ(State()["notes"]["status"], c.status);
  }
}

TEST_F(StartingPointsTest, AStockLayoutKeepsWhatWasLoadedAndLearned) {
  view_.LoadProfile("mine.diff.lua", ProfileText({{"d1", "JOY_BTN3"}}));
  // The stock layout replaces the loaded bindings, so Gear is gone and Flaps remains, but the
  // loaded file is still named as the source.
  ASSERT_TRUE(view_.StartFromStock(0));
  EXPECT_EQ(Bindings(), "Flaps@JOY_BTN5");
  Json state = State();
  EXPECT_EQ(state["loadedFrom"], "mine.diff.lua");
  EXPECT_TRUE(state["dirty"]);
  EXPECT_EQ(state["stock"]["first"], "Eagle Dynamics layout\u2026");

  // A layout that cannot be read changes nothing and says why.
  ASSERT_TRUE(view_.StartFromStock(1));
  EXPECT_EQ(Bindings(), "Flaps@JOY_BTN5");
  EXPECT_EQ(State()["notes"]["status"], "cannot read Broken Stick.diff.lua");
  EXPECT_FALSE(view_.StartFromStock(2));
}

TEST_F(StartingPointsTest, ACopiedLayoutIsReviewedThenApplied) {
  // The source aircraft's profile: two commands whose names match here.
  view_.CopyFrom("other.diff.lua",
                 ProfileText({{"d1", "JOY_BTN1"}, {"d3", "JOY_BTN2"}}));
  Json review = State()["transfer"];
  ASSERT_FALSE(review.is_null());
  ASSERT_EQ(review["rows"].size(), 2u);
  EXPECT_EQ(review["applyLabel"], "Apply 2 bindings");

  // No option means skip. A proposal or an option that does not exist is refused with false, and
  // choosing option 0 brings the skipped row back to its match.
  ASSERT_TRUE(view_.ChooseTransferTarget(0, std::nullopt));
  EXPECT_TRUE(State()["transfer"]["rows"][0]["skipped"]);
  EXPECT_FALSE(view_.ChooseTransferTarget(5, 0));
  EXPECT_FALSE(view_.ChooseTransferTarget(1, 9));
  ASSERT_TRUE(view_.ChooseTransferTarget(0, 0));
  ASSERT_TRUE(view_.ApplyTransferReview());
  EXPECT_EQ(Bindings(), "Gear@JOY_BTN1 Chaff@JOY_BTN2");
  Json state = State();
  EXPECT_EQ(state["transfer"], nullptr);
  // The source is named without the ".diff.lua" ending and marked as copied, which sets it apart
  // from a loaded file.
  EXPECT_EQ(state["loadedFrom"], "copied from other");
  EXPECT_TRUE(state["dirty"]);
  EXPECT_FALSE(view_.ApplyTransferReview());  // no review open

  // Cancel leaves the work alone; skipping every row cannot apply.
  view_.CopyFrom("other.diff.lua", ProfileText({{"d2", "JOY_BTN9"}}));
  // This profile has one command, so skipping its row leaves nothing chosen. The view refuses to
  // apply then, in addition to telling the page through canApply.
  ASSERT_TRUE(view_.ChooseTransferTarget(0, std::nullopt));
  EXPECT_FALSE(State()["transfer"]["canApply"]);
  EXPECT_FALSE(view_.ApplyTransferReview());
  view_.CancelTransfer();
  EXPECT_EQ(Bindings(), "Gear@JOY_BTN1 Chaff@JOY_BTN2");
}

// ---- Profiles that stop early

// A seat that knows every command of the whole stick profile, so that the
// only note a load leaves is about the damage.
class DamagedProfileTest : public ::testing::Test {
 protected:
  DamagedProfileTest() {
    seat_.aircraft =
        AircraftSummary{"F-16C_50", "F-16C Viper", {{"F-16C", "F-16C"}}};
    seat_.seat = "F-16C";
    // The commands are taken from the undamaged profile with their names, keys and axis flags, so
    // no cut of it can raise the note about foreign commands.
    for (const DiffEntry& entry : whole_.entries) {
      seat_.commands.push_back(Cmd(entry.name, entry.key, entry.is_axis));
    }
    seat_.categories = {"Systems"};
    view_.Open(seat_);
  }

  // Builds the expected notice from the cut's own numbers. The last sentence depends on whether
  // any key or axis binding stood before the cut: with none, it says that nothing could be read.
  static std::string Notice(const std::string& file_name,
                            const ProfileCut& cut) {
    return file_name + " ends early at line " + std::to_string(cut.line) +
           " \u2014 the file may be damaged." +
           (cut.keys + cut.axes > 0
                ? " Only the bindings before that line could be read."
                : " No bindings could be read before that line.");
  }

  Json State() const { return view_.ToJson(); }

  // The text has to be declared before the diff that is read from it, and both before the
  // constructor's body uses the entries.
  const std::string whole_text_ = WholeStickText();
  const DeviceDiff whole_ = ReadProfile(whole_text_, "Stick");
  LoadedSeat seat_;
  FakeClock clock_{1'700'000'000'000};
  MemorySettingsStore store_;
  AssignView view_{store_, clock_, {}};
};

// "Load bindings…" offers what was read and says first that the file ends
// early; "Copy from another aircraft…" says it in the review.
TEST_F(DamagedProfileTest, LoadAndCopySayWhereTheFileEnds) {
  // Guards the baseline: the expected entries of the cuts below are taken from this list, so a
  // reader that lost entries of the whole file could otherwise pass unnoticed.
  ASSERT_EQ(whole_.entries.size(), 12u);
  for (const ProfileCut& cut : ProfileCuts()) {
    SCOPED_TRACE(cut.what);
    const std::string text = CutText(whole_text_, cut);
    // Taken anew for each cut, since the previous round may have replaced the work. It is what has
    // to remain when a cut leaves nothing readable.
    const std::vector<DiffEntry> before = view_.entries();
    const std::vector<DiffEntry> kept = EntriesBefore(whole_.entries, cut);

    view_.LoadProfile(kWholeStickFile, text);
    EXPECT_EQ(State()["notes"]["status"], Notice(kWholeStickFile, cut));
    EXPECT_EQ(view_.entries(), kept.empty() ? before : kept);

    view_.CopyFrom(kWholeStickFile, text);
    Json review = State()["transfer"];
    // With nothing read there is no review to carry the warning, so the notice goes to the status;
    // otherwise it is the review's damage text.
    if (kept.empty()) {
      EXPECT_EQ(review, nullptr);
      EXPECT_EQ(State()["notes"]["status"], Notice(kWholeStickFile, cut));
    } else {
      ASSERT_TRUE(review.is_object());
      EXPECT_EQ(review["damage"], Notice(kWholeStickFile, cut));
      // Closes the review so that the next cut starts without one and a null transfer there means
      // something.
      view_.CancelTransfer();
    }
  }

  // The whole file leaves no note, and its review no warning.
  view_.LoadProfile(kWholeStickFile, whole_text_);
  EXPECT_EQ(State()["notes"]["status"], nullptr);
  view_.CopyFrom(kWholeStickFile, whole_text_);
  EXPECT_EQ(State()["transfer"]["damage"], nullptr);
}

// A stock layout that stops early gives what was read and says so; one of
// which nothing could be read leaves the work alone.
TEST_F(DamagedProfileTest, AStockLayoutThatEndsEarlySaysSo) {
  const ProfileCut& some = ProfileCuts().at(5);
  const ProfileCut& none = ProfileCuts().at(0);
  // The two cuts are picked by position in a shared list. These checks stop the test if a change
  // of that list means they no longer stand for "some read" and "nothing read".
  ASSERT_GT(some.keys + some.axes, 0u);
  ASSERT_EQ(none.keys + none.axes, 0u);
  seat_.stock_layouts = {
      {"Cut Stick",
       SourceFile::InMemory("Input/F-16C/joystick/Cut Stick.diff.lua",
                            CutText(whole_text_, some))},
      {"Empty Stick",
       SourceFile::InMemory("Input/F-16C/joystick/Empty Stick.diff.lua",
                            CutText(whole_text_, none))},
  };
  // The constructor opened the seat without stock layouts, so it is opened again to bring these
  // in.
  view_.Open(seat_);
  ASSERT_TRUE(view_.StartFromStock(0));
  EXPECT_EQ(view_.entries(), EntriesBefore(whole_.entries, some));
  // The notice names the file alone, without the folders of the layout's path.
  EXPECT_EQ(State()["notes"]["status"], Notice("Cut Stick.diff.lua", some));
  ASSERT_TRUE(view_.StartFromStock(1));
  // The second layout gave nothing, so the entries are still those of the first one, while the
  // status now speaks of the second.
  EXPECT_EQ(view_.entries(), EntriesBefore(whole_.entries, some));
  EXPECT_EQ(State()["notes"]["status"], Notice("Empty Stick.diff.lua", none));
}

}  // namespace
}  // namespace stickwise
