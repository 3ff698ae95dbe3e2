/*
 * Exercises a two-column view that pairs command names of different aircraft, through its public
 * calls and the JSON it reports. Loads wait in a queue run by hand, so a test that opens a source
 * or changes an aircraft or seat must drain the queue before it reads rows. The clock is also
 * moved by hand, for marks that expire. The settings store is read back directly, which tells the
 * user's own pairings from the shipped ones that the view counts as well.
 */
#include "views/command_map_view.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "matching/pairings.h"

namespace stickwise {
namespace {

// Runs jobs and their posted changes when told to, in order.
class QueuedRunner : public TaskRunner {
 public:
  void Run(std::function<void()> job) override {
    queue_.push_back(std::move(job));
  }
  void Post(std::function<void()> change) override {
    queue_.push_back(std::move(change));
  }
  // Loops until the queue is empty, so work queued by a running job is run in the same call. Each
  // job leaves the queue before it runs and doesn't find itself there.
  void Drain() {
    while (!queue_.empty()) {
      std::function<void()> next = std::move(queue_.front());
      queue_.pop_front();
      next();
    }
  }
  size_t pending() const { return queue_.size(); }

 private:
  std::deque<std::function<void()>> queue_;
};

Command Key(std::string name, std::string category = "Systems") {
  Command command;
  command.name = std::move(name);
  command.key = "d1";
  command.key_source = KeySource::kStock;
  command.categories = {std::move(category)};
  return command;
}

// Two aircraft (the ids of a shipped pair), and a third with two seats.
const std::map<std::string, std::vector<std::string>> kCommands = {
    {"F-15C", {"Airbrake On", "apple gear", "Gear Up", "Pitch Trim Up"}},
    {"FA-18C",
     {"CB SPD BRK - ON", "Apple Gear", "Gear Lever", "banana gear", "Gear Up",
      "Trim Nose Up"}},
    {"F-14", {"Hook"}},
};

// The pointer is copied into the load function, so the counter must outlive the source and any
// load still queued. Both F-14 seats get the same list, because commands are looked up by module
// alone; a module absent from kCommands makes at() throw.
SeatSource Source(int* loads = nullptr) {
  SeatSource source;
  source.aircraft = {
      {"F-15C", "F-15C Eagle", {{"F-15C", "F-15C"}}},
      {"FA-18C", "F/A-18C Hornet", {{"FA-18C", "FA-18C"}}},
      {"F-14", "F-14 Tomcat", {{"F-14B-Pilot", "Pilot"}, {"F-14B-RIO", "RIO"}}},
  };
  source.load = [loads](const std::string& module,
                        const std::string& seat) -> Result<LoadedSeat> {
    if (loads) ++*loads;
    LoadedSeat loaded;
    loaded.aircraft.id = module;
    loaded.seat = seat;
    for (const std::string& name : kCommands.at(module)) {
      // The match is case-sensitive and puts "Pitch Trim Up" and "Trim Nose Up" under "Flight
      // Control", one command for each of the first two aircraft.
      loaded.commands.push_back(Key(name, name.find("Trim") != std::string::npos
                                              ? "Flight Control"
                                              : "Systems"));
    }
    loaded.categories = {"Flight Control", "Systems"};
    return loaded;
  };
  return source;
}

// Each test starts with F-15C in column 0 and FA-18C in column 1, both loaded, since the
// constructor drains the queue after opening.
class CommandMapTabTest : public ::testing::Test {
 protected:
  CommandMapTabTest() {
    view_.Open(Source());
    runner_.Drain();
  }

  Json State() const { return view_.ToJson(); }

  // The names a column lists.
  std::vector<std::string> Names(size_t column) const {
    std::vector<std::string> names;
    // The state is held in a local because the loop walks a part of it by reference; a temporary
    // could be destroyed before the first row is read.
    const Json state = State();
    for (const Json& row : state["columns"][column]["rows"]) {
      names.push_back(row["name"]);
    }
    return names;
  }

  // Returns null for a name the column doesn't list, which is how the filter test sees that a row
  // is hidden.
  Json Row(size_t column, const std::string& name) const {
    const Json state = State();
    for (const Json& row : state["columns"][column]["rows"]) {
      if (row["name"] == name) return row;
    }
    return nullptr;
  }

  FakeClock clock_{1'700'000'000'000};
  MemorySettingsStore store_;
  QueuedRunner runner_;
  // Declared last, so it is built after the store, clock and runner it is given and destroyed
  // before them.
  CommandMapView view_{store_, clock_, runner_};
};

TEST_F(CommandMapTabTest, OpensOnTheFirstTwoAircraft) {
  Json state = State();
  ASSERT_EQ(state["columns"].size(), 2u);
  EXPECT_EQ(state["columns"][0]["aircraft"], "F-15C Eagle");
  EXPECT_EQ(state["columns"][1]["moduleId"], "FA-18C");
  EXPECT_TRUE(state["columns"][1]["loaded"]);
  EXPECT_EQ(state["columns"][0]["shownText"], "4 shown");
  EXPECT_EQ(state["columns"][0]["categories"][0]["label"],
            "All categories (4)");
  EXPECT_EQ(state["columns"][0]["categories"][1]["label"],
            "Flight Control (1)");
  EXPECT_TRUE(state["canAutoAssign"]);
  EXPECT_FALSE(state["canClear"]);
  EXPECT_EQ(state["step"]["number"], 1);
}

// Loads for F-15C and FA-18C are waiting when column 1 moves to F-14. The FA-18C load still runs
// and is counted, but its result no longer fits the column and must not appear there.
TEST_F(CommandMapTabTest, ALateLoadIsDroppedAndAskedAgain) {
  int loads = 0;
  view_.Open(Source(&loads));
  ASSERT_TRUE(view_.SetAircraft(1, "F-14"));  // before the first loads ran
  runner_.Drain();
  Json column = State()["columns"][1];
  EXPECT_EQ(column["moduleId"], "F-14");
  EXPECT_EQ(column["seatId"], "F-14B-Pilot");
  EXPECT_TRUE(column["loaded"]);
  EXPECT_EQ(Names(1), std::vector<std::string>{"Hook"});
  EXPECT_EQ(column["seats"].size(), 2u);
  EXPECT_EQ(loads, 3);  // F-15C, the dropped FA-18C, F-14
  ASSERT_TRUE(view_.SetSeat(1, "F-14B-RIO"));
  EXPECT_FALSE(State()["columns"][1]["loaded"]);
  runner_.Drain();
  EXPECT_EQ(State()["columns"][1]["seatId"], "F-14B-RIO");
  // Refused are a seat the aircraft doesn't have and a column past the two that exist, 0 and 1.
  EXPECT_FALSE(view_.SetSeat(1, "F-14B-WSO"));
  EXPECT_FALSE(view_.SetAircraft(2, "F-14"));
}

TEST_F(CommandMapTabTest, ClickingPicksUnpicksAndRefusesTheSameName) {
  ASSERT_TRUE(view_.Click(0, "Gear Up"));
  Json state = State();
  EXPECT_EQ(state["picked"], "Gear Up");
  EXPECT_EQ(state["step"]["number"], 2);
  std::string step;
  for (const Json& run : state["step"]["runs"]) step += run["text"];
  EXPECT_EQ(step,
            "Picked Gear Up from the F-15C Eagle. Now click what it is called "
            "on the F/A-18C Hornet.");
  // While a pick is held its column is locked, but the picked row stays enabled so that a second
  // click can undo the pick.
  EXPECT_TRUE(state["columns"][0]["locked"]);
  EXPECT_TRUE(Row(0, "Airbrake On")["disabled"]);
  EXPECT_FALSE(Row(0, "Gear Up")["disabled"]);

  ASSERT_TRUE(view_.Click(0, "Gear Up"));
  EXPECT_EQ(State()["picked"], nullptr);

  ASSERT_TRUE(view_.Click(0, "Gear Up"));
  // Click returns true although no pair results: the click is handled, the pick is dropped and
  // sameName reports the reason, while the store stays empty.
  ASSERT_TRUE(view_.Click(1, "Gear Up"));
  state = State();
  EXPECT_EQ(state["picked"], nullptr);
  EXPECT_EQ(state["sameName"][1]["text"], "Gear Up");
  EXPECT_TRUE(ReadPairings(store_).groups.empty());
  EXPECT_FALSE(view_.Click(0, "No Such Command"));
}

TEST_F(CommandMapTabTest, APairJoinsBothSidesAndIsStored) {
  // The total includes shipped groups, so the test compares with the count before the pairing
  // rather than with a fixed number.
  const std::string groups_before = State()["stats"]["groups"];
  ASSERT_TRUE(view_.Click(0, "Pitch Trim Up"));
  ASSERT_TRUE(view_.Click(1, "Trim Nose Up"));
  Json state = State();
  EXPECT_EQ(std::stoi(state["stats"]["groups"].get<std::string>()),
            std::stoi(groups_before) + 1);
  EXPECT_EQ(Row(0, "Pitch Trim Up")["partners"][0]["name"], "Trim Nose Up");
  EXPECT_EQ(Row(1, "Trim Nose Up")["partners"][0]["aircraft"], "F-15C Eagle");
  EXPECT_TRUE(Row(1, "Trim Nose Up")["removable"]);
  EXPECT_EQ(Row(0, "Pitch Trim Up")["group"], Row(1, "Trim Nose Up")["group"]);
  EXPECT_TRUE(Row(0, "Pitch Trim Up")["justLinked"]);
  ASSERT_EQ(ReadPairings(store_).groups.size(), 1u);
  EXPECT_TRUE(State()["canClear"]);

  // The marks last 1.2 s on the clock.
  clock_.Advance(1199);
  runner_.Drain();
  EXPECT_TRUE(Row(1, "Trim Nose Up")["justLinked"]);
  // One more millisecond makes 1200 in total, so the two checks pin the edge: marked at 1199,
  // unmarked at 1200.
  clock_.Advance(1);
  runner_.Drain();
  EXPECT_FALSE(Row(1, "Trim Nose Up")["justLinked"]);

  // By dragging: only onto another aircraft's command of another name.
  EXPECT_FALSE(view_.Drop(0, "Gear Up", 1, "Gear Up"));
  EXPECT_FALSE(view_.Drop(0, "Gear Up", 0, "apple gear"));
  ASSERT_TRUE(view_.Drop(0, "apple gear", 1, "Gear Lever"));
  EXPECT_EQ(ReadPairings(store_).groups.size(), 2u);
}

TEST_F(CommandMapTabTest, FiltersAndTheTwinNames) {
  // "Gear Up" is the one name spelled alike on both sides. "apple gear" and "Apple Gear" differ in
  // case and so don't count.
  EXPECT_EQ(State()["hideIdenticalLabel"], "Hide identical names (1)");
  Json twin = Row(0, "Gear Up");
  EXPECT_TRUE(twin["twin"]);
  EXPECT_TRUE(twin["mapped"]);
  EXPECT_TRUE(twin["disabled"]);
  EXPECT_EQ(twin["twins"][0]["aircraft"], "F/A-18C Hornet");
  view_.SetHideIdentical(true);
  EXPECT_EQ(Row(0, "Gear Up"), nullptr);
  EXPECT_EQ(Row(1, "Gear Up"), nullptr);
  view_.SetHideIdentical(false);

  // The shipped pair "Airbrake On" / "CB SPD BRK - ON" is mapped.
  view_.SetOnlyMapped(true);
  // "Gear Up" is left out although its row reports itself as mapped: a shared name alone doesn't
  // pass this filter.
  EXPECT_EQ(Names(0), std::vector<std::string>{"Airbrake On"});
  view_.SetHideMapped(true);
  EXPECT_FALSE(State()["onlyMapped"]);
  EXPECT_EQ(Row(0, "Airbrake On"), nullptr);
  view_.SetOnlyMapped(true);
  EXPECT_FALSE(State()["hideMapped"]);
  view_.SetOnlyMapped(false);

  // The search ignores case and surrounding spaces, so it acts as "gear" and keeps four of the six
  // names, in the order the source gave them.
  ASSERT_TRUE(view_.SetSearch(1, "  GEAR "));
  EXPECT_EQ(Names(1), (std::vector<std::string>{"Apple Gear", "Gear Lever",
                                                "banana gear", "Gear Up"}));
  ASSERT_TRUE(view_.SetCategory(0, "Flight Control"));
  EXPECT_EQ(Names(0), std::vector<std::string>{"Pitch Trim Up"});
}

TEST_F(CommandMapTabTest, RemovingFromAShippedPairAndClearingRestoresIt) {
  const int groups = std::stoi(State()["stats"]["groups"].get<std::string>());
  EXPECT_EQ(Row(1, "CB SPD BRK - ON")["partners"][0]["name"], "Airbrake On");
  // Taking one name out of a pair leaves a single member, so the pair stops counting as a group
  // and the other side loses its partner too.
  ASSERT_TRUE(view_.Remove(1, "CB SPD BRK - ON"));
  EXPECT_TRUE(Row(0, "Airbrake On")["partners"].empty());
  EXPECT_TRUE(Row(1, "CB SPD BRK - ON")["partners"].empty());
  EXPECT_EQ(std::stoi(State()["stats"]["groups"].get<std::string>()),
            groups - 1);

  // Only a detached name: the prompt counts 0 pairings, and clearing brings
  // the shipped pair back.
  Json state = State();
  EXPECT_TRUE(state["canClear"]);
  EXPECT_EQ(state["clearPrompt"],
            "Delete your own 0 pairings? The map that ships with the app "
            "stays.");
  view_.ClearPairs();
  state = State();
  EXPECT_EQ(state["notice"],
            "Your own pairings are gone. The shipped map is untouched.");
  EXPECT_EQ(Row(0, "Airbrake On")["partners"][0]["name"], "CB SPD BRK - ON");
  EXPECT_FALSE(state["canClear"]);
  EXPECT_EQ(ReadPairings(store_), CommandMap{});
}

TEST_F(CommandMapTabTest, TheExportIsTheEffectiveMap) {
  ASSERT_TRUE(view_.Drop(0, "Pitch Trim Up", 1, "Trim Nose Up"));
  const Json exported = Json::parse(view_.ExportText());
  const Json& last = exported["groups"].back();
  EXPECT_EQ(last["members"],
            Json::parse(R"([{"moduleId":"F-15C","name":"Pitch Trim Up"},)"
                        R"({"moduleId":"FA-18C","name":"Trim Nose Up"}])"));
  // Parsing drops the layout, so the indent is checked on the raw text.
  EXPECT_NE(view_.ExportText().find("\n  \"groups\": [\n    {"),
            std::string::npos);  // two-space indent
}

TEST_F(CommandMapTabTest, AutoAssignSectionsTicksAndAdd) {
  ASSERT_TRUE(view_.OpenAutoAssign());
  Json dialog = State()["autoAssign"];
  ASSERT_FALSE(dialog.is_null());
  // "apple gear" has an exact option and concept ones: it is in both.
  const Json& exact = dialog["sections"][0];
  const Json& concept_section = dialog["sections"][1];
  EXPECT_EQ(exact["items"][0]["left"], "apple gear");
  EXPECT_EQ(exact["items"][0]["options"].size(), 1u);
  EXPECT_EQ(concept_section["items"][0]["left"], "apple gear");
  EXPECT_EQ(concept_section["items"][0]["possibilities"], "3 possibilities");
  EXPECT_FALSE(concept_section["open"]);
  EXPECT_EQ(dialog["conceptToggle"],
            "\u25B8 Worth a look: " +
                std::to_string(concept_section["count"].get<int>()) +
                " matched on a shared word");
  EXPECT_EQ(exact["selectAll"]["state"], "none");
  EXPECT_EQ(dialog["addLabel"], "Add 0 mappings");
  EXPECT_FALSE(dialog["canAdd"]);
  EXPECT_FALSE(view_.AddTicked());

  ASSERT_TRUE(view_.Tick("apple gear", "Gear Lever", true));
  EXPECT_EQ(State()["autoAssign"]["sections"][1]["selectAll"]["state"], "some");
  ASSERT_TRUE(view_.TickSection("exact", true));
  // Assigning to dialog replaces what exact and concept_section refer to, so from here on the
  // sections are read through dialog again.
  dialog = State()["autoAssign"];
  EXPECT_EQ(dialog["sections"][0]["selectAll"]["state"], "all");
  // The "Gear Lever" tick and one tick from the exact section make 2.
  EXPECT_EQ(dialog["addLabel"], "Add 2 mappings");
  EXPECT_TRUE(dialog["canAdd"]);
  EXPECT_FALSE(view_.Tick("apple gear", "Hook", true));
  EXPECT_FALSE(view_.TickSection("similar", true));

  ASSERT_TRUE(view_.AddTicked());
  EXPECT_EQ(State()["autoAssign"], nullptr);
  // apple gear, Apple Gear and Gear Lever are now one group.
  EXPECT_EQ(Row(0, "apple gear")["partners"].size(), 2u);
  EXPECT_EQ(ReadPairings(store_).groups.size(), 1u);

  // Both columns on one aircraft: nothing happens.
  ASSERT_TRUE(view_.SetAircraft(1, "F-15C"));
  runner_.Drain();
  ASSERT_TRUE(view_.OpenAutoAssign());
  EXPECT_EQ(State()["autoAssign"], nullptr);
}

}  // namespace
}  // namespace stickwise
