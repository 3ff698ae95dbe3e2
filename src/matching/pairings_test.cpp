/*
 * Checks the pairing functions on small hand-made maps, first as pure operations and then through
 * an in-memory settings store. Groups turns a map into text lines, which makes the order of groups
 * and members part of an expectation. Fresh group ids contain a random part, so the tests capture
 * them or check their form instead of naming them. The store tests compare the returned pairings
 * with what ReadPairings finds afterwards, and two store subclasses count or refuse writes.
 */
#include "matching/pairings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <vector>

namespace stickwise {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "id: module=name, module=name" per group.
std::vector<std::string> Groups(const CommandMap& map) {
  // Only groups are printed. A test that cares about detached names has to look at `detached`
  // itself.
  std::vector<std::string> out;
  for (const CommandGroup& group : map.groups) {
    std::string line = group.id + ":";
    for (size_t i = 0; i < group.members.size(); ++i) {
      line += (i == 0 ? " " : ", ") + group.members[i].module + "=" +
              group.members[i].name;
    }
    out.push_back(line);
  }
  return out;
}

// The first two trims and the two airbrakes below make up the built-in table of Shipped. The
// Harrier trim is in no built-in group, so pairing it with one of the others shows a group being
// extended.
const GroupMember kViperTrim{"F-16C", "TRIM Button - NOSE UP"};
const GroupMember kHornetTrim{"FA-18C", "Trimmer Switch - PULL(CLIMB)"};
const GroupMember kHarrierTrim{"AV8BNA", "Trim Nose Up"};
const GroupMember kEagleAirbrake{"F-15C", "Airbrake On"};
const GroupMember kHornetAirbrake{"FA-18C", "CB SPD BRK - ON"};

// A small built-in table in the shape of the real one.
CommandMap Shipped() {
  return CommandMap{{
      {"g-airbrake-on", {kEagleAirbrake, kHornetAirbrake}},
      {"g-trim-button-nose-up", {kViperTrim, kHornetTrim}},
  }};
}

const FakeClock kClock;

// FullMatch covers the whole string, so a hyphen anywhere fails. That separates fresh ids from
// built-in ones such as "g-airbrake-on".
bool IsUserId(const std::string& id) {
  return RE2::FullMatch(id, "g[0-9a-z]+");
}

// Letters are lowered, and each run of other characters becomes one hyphen, also at the end:
// "Flaps 25%" keeps its last hyphen. The part after "g-" is cut at 40 characters, which leaves
// only the "t" of "toggle" in the autopilot case.
TEST(CommandMapTest, GroupIdFromName) {
  struct Case {
    std::string name;
    std::string id;
  } cases[] = {
      {"Airbrake On", "g-airbrake-on"},
      {"Flaps 25%", "g-flaps-25-"},
      {"Input.SpitfireLFMkIX.mix", "g-input-spitfirelfmkix-mix"},
      {"Autopilot Reference / Nosewheel Steering Toggle",
       "g-autopilot-reference-nosewheel-steering-t"},
      {"COMM Push to Talk (Call Radio Menu)",
       "g-comm-push-to-talk-call-radio-menu-"},
      {"ICS Volume (Dec)", "g-ics-volume-dec-"},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupIdFromName(c.name), c.id);
}

TEST(PairingsStoreTest, RoundTripAndDamagedValues) {
  MemorySettingsStore store;
  EXPECT_EQ(ReadPairings(store), CommandMap{});
  CommandMap map{{{"gabc", {kViperTrim, kHarrierTrim}}}, {"Airbrake On"}};
  ASSERT_TRUE(WritePairings(store, map));
  EXPECT_EQ(ReadPairings(store), map);
  // The stored text is compared literally because it outlives the program: a renamed field would
  // make existing pairings unreadable, and they would then read as empty.
  EXPECT_EQ(*store.Get(kCommandMapSettingsKey),
            R"({"groups":[{"id":"gabc","members":[{"moduleId":"F-16C","name":)"
            R"("TRIM Button - NOSE UP"},{"moduleId":"AV8BNA","name":"Trim )"
            R"(Nose Up"}]}],"detached":["Airbrake On"]})");

  // The samples fail at different depths: the syntax, the top-level type, the type of `groups`, a
  // group's fields and an element of `detached`. One bad element discards the whole value, not
  // just the part it is in.
  for (const char* damaged :
       {"{not json", "[]", R"({"groups":{}})", R"({"groups":[{"id":1}]})",
        R"({"groups":[],"detached":[3]})"}) {
    store.Set(kCommandMapSettingsKey, damaged);
    EXPECT_EQ(ReadPairings(store), CommandMap{}) << damaged;
  }
}

// Comparing with the full map works because Shipped has no detached names; LinkPair would drop
// them even when it changes no group.
TEST(LinkPairTest, SelfAndSameGroupChangeNothing) {
  CommandMap map = Shipped();
  EXPECT_EQ(LinkPair(map, kViperTrim, kViperTrim, kClock), map);
  EXPECT_EQ(LinkPair(map, kHornetTrim, kViperTrim, kClock), map);
  // Group lookup is by name: the same name under another module counts.
  EXPECT_EQ(
      LinkPair(map, GroupMember{"F-16D", kViperTrim.name}, kHornetTrim, kClock),
      map);
}

TEST(LinkPairTest, PairingIsTransitive) {
  CommandMap map = LinkPair({}, kViperTrim, kHornetTrim, kClock);
  ASSERT_EQ(map.groups.size(), 1u);
  // The id is partly random, so it is kept here and expected again after the second link, which
  // must extend this group and not start another.
  std::string id = map.groups[0].id;
  EXPECT_TRUE(IsUserId(id)) << id;
  map = LinkPair(map, kHornetTrim, kHarrierTrim, kClock);
  EXPECT_THAT(Groups(map),
              ElementsAre(id + ": F-16C=TRIM Button - NOSE UP, "
                               "FA-18C=Trimmer Switch - PULL(CLIMB), "
                               "AV8BNA=Trim Nose Up"));
}

TEST(LinkPairTest, MergesTwoGroupsUnderTheFirstId) {
  CommandMap map{{
      {"g-a", {{"M1", "A"}, {"M2", "B"}}},
      {"g-b", {{"M3", "C"}, {"M4", "D"}}},
      {"g-c", {{"M5", "E"}, {"M6", "F"}}},
  }};
  // D comes first in the call, so its group "g-b" gives the id and the leading members, although
  // A's group is listed earlier. Both old groups leave their places, which moves "g-c" to the
  // front.
  EXPECT_THAT(Groups(LinkPair(map, {"M4", "D"}, {"M1", "A"}, kClock)),
              ElementsAre("g-c: M5=E, M6=F", "g-b: M3=C, M4=D, M1=A, M2=B"));
  // b's id when a has no group.
  EXPECT_THAT(Groups(LinkPair(map, {"M9", "Z"}, {"M6", "F"}, kClock)),
              ElementsAre("g-a: M1=A, M2=B", "g-b: M3=C, M4=D",
                          "g-c: M5=E, M6=F, M9=Z"));
}

TEST(CommandMapQueriesTest, UnlinkPartnersLinkedNamesStats) {
  CommandMap map{{
      {"g-a", {{"M1", "A"}, {"M2", "B"}, {"M3", "C"}}},
      {"g-b", {{"M1", "D"}, {"M2", "E"}}},
      {"g-c", {{"M4", "A"}, {"M5", "X"}}},  // "A" again: this group wins
  }};
  // Without D, "g-b" would hold only E, so the whole group disappears.
  EXPECT_THAT(Groups(UnlinkMember(map, {"M1", "D"})),
              ElementsAre("g-a: M1=A, M2=B, M3=C", "g-c: M4=A, M5=X"));
  // B exists, but under M2. Unlinking needs module and name to agree, so nothing changes.
  EXPECT_THAT(Groups(UnlinkMember(map, {"M9", "B"})), Groups(map));

  EXPECT_THAT(PartnersOf(map, "A"), ElementsAre(GroupMember{"M5", "X"}));
  EXPECT_THAT(PartnersOf(map, "B"),
              ElementsAre(GroupMember{"M1", "A"}, GroupMember{"M3", "C"}));
  EXPECT_THAT(PartnersOf(map, "Q"), IsEmpty());

  LinkedNameMap linked = BuildLinkedNameMap(map);
  // The index operator adds a missing name to the map, which is why the absent "Q" is tested with
  // count. "B" still lists "A", while "A" now points to the last group only.
  EXPECT_EQ(linked["A"], (std::set<std::string>{"A", "X"}));
  EXPECT_EQ(linked["B"], (std::set<std::string>{"A", "B", "C"}));
  EXPECT_EQ(linked.count("Q"), 0u);

  // Three groups with 3 + 2 + 2 members. The name "A" is counted in both of its groups.
  EXPECT_EQ(MapStats(map), (CommandMapStats{3, 7}));
  EXPECT_EQ(MapStats({}), (CommandMapStats{0, 0}));
}

// Keeps apart what is stored and what is in effect: built-in members never reach the store, since
// the effective map is computed from the stored pairs when it is needed.
TEST(EffectiveCommandMapTest, UserPairsExtendShippedGroups) {
  MemorySettingsStore store;
  CommandMap pairings =
      PairCommands(store, kClock, {}, kViperTrim, kHarrierTrim);
  // Stored: only what the user paired.
  ASSERT_EQ(ReadPairings(store).groups.size(), 1u);
  EXPECT_EQ(ReadPairings(store).groups[0].members,
            (std::vector<GroupMember>{kViperTrim, kHarrierTrim}));
  // Effective: the built-in group grows at its end, moves to the end of the
  // list and keeps its id.
  EXPECT_THAT(Groups(EffectiveCommandMap(pairings, kClock, Shipped())),
              ElementsAre("g-airbrake-on: F-15C=Airbrake On, FA-18C=CB SPD "
                          "BRK - ON",
                          "g-trim-button-nose-up: F-16C=TRIM Button - NOSE UP, "
                          "FA-18C=Trimmer Switch - PULL(CLIMB), AV8BNA=Trim "
                          "Nose Up"));
  // A user group touching no built-in group becomes a new one.
  CommandMap more =
      PairCommands(store, kClock, pairings, {"M1", "A"}, {"M2", "B"});
  CommandMap effective = EffectiveCommandMap(more, kClock, Shipped());
  // The untouched airbrake group comes first, then the extended trim group, then the new pair. The
  // size is asserted because index 2 is read next.
  ASSERT_EQ(effective.groups.size(), 3u);
  EXPECT_TRUE(IsUserId(effective.groups[2].id));
  EXPECT_TRUE(effective.detached.empty());
}

TEST(EffectiveCommandMapTest, DetachAndClear) {
  MemorySettingsStore store;
  CommandMap pairings =
      PairCommands(store, kClock, {}, kViperTrim, kHarrierTrim);
  // This member is in no user group, so the user's trim pair stays and only the detached list
  // grows.
  pairings = RemoveFromMapping(store, pairings, kEagleAirbrake);
  EXPECT_THAT(ReadPairings(store).detached, ElementsAre("Airbrake On"));
  EXPECT_EQ(ReadPairings(store), pairings);
  // The built-in group falls below two members and drops out.
  EXPECT_THAT(Groups(EffectiveCommandMap(pairings, kClock, Shipped())),
              ElementsAre(testing::StartsWith("g-trim-button-nose-up:")));

  // Removing a user-paired member unlinks it and detaches its name from
  // every module's built-in groups; the user's pair falls apart too.
  pairings = RemoveFromMapping(store, pairings, kViperTrim);
  EXPECT_THAT(pairings.detached,
              ElementsAre("Airbrake On", "TRIM Button - NOSE UP"));
  EXPECT_THAT(pairings.groups, IsEmpty());
  EXPECT_THAT(EffectiveCommandMap(pairings, kClock, Shipped()).groups,
              IsEmpty());

  // Pairing again carries the detached names over.
  pairings = PairCommands(store, kClock, pairings, {"M1", "A"}, {"M2", "B"});
  EXPECT_EQ(pairings.detached.size(), 2u);

  pairings = ClearPairings(store);
  EXPECT_EQ(ReadPairings(store), CommandMap{});
  // Full equality also covers ids and order: without user data the effective map is the built-in
  // table unchanged.
  EXPECT_EQ(EffectiveCommandMap(pairings, kClock, Shipped()), Shipped());
}

// Counts writes, to show that accepting many suggestions writes once.
class CountingStore : public MemorySettingsStore {
 public:
  // Passes the value on to the real store, so the test can still read back what was written.
  bool Set(const std::string& key, const std::string& value) override {
    ++writes;
    return MemorySettingsStore::Set(key, value);
  }
  int writes = 0;
};

TEST(PairingsOperationsTest, AcceptSuggestionsLinksInOrderAndWritesOnce) {
  CountingStore store;
  // Starts with a detached name but no groups, to show that the name survives a series of LinkPair
  // calls that each drop it.
  CommandMap start{{}, {"Old Name"}};
  CommandMap result = AcceptSuggestions(store, kClock, start,
                                        {{{"M1", "A"}, {"M2", "B"}},
                                         {{"M2", "B"}, {"M3", "C"}},
                                         {{"M4", "D"}, {"M5", "E"}}});
  EXPECT_EQ(store.writes, 1);
  EXPECT_EQ(ReadPairings(store), result);
  EXPECT_THAT(result.detached, ElementsAre("Old Name"));
  // The first two pairs share B and form one group. The third touches neither and is appended
  // behind it, so the group of three is at index 0.
  ASSERT_EQ(result.groups.size(), 2u);
  EXPECT_EQ(result.groups[0].members,
            (std::vector<GroupMember>{{"M1", "A"}, {"M2", "B"}, {"M3", "C"}}));
}

// A store that refuses every write: the operations still answer the new
// pairings, which the tab keeps in force.
class RefusingStore : public MemorySettingsStore {
 public:
  // Reading is inherited and finds nothing, because no value gets in.
  bool Set(const std::string&, const std::string&) override { return false; }
};

TEST(PairingsOperationsTest, FailedWritesAreIgnored) {
  RefusingStore store;
  CommandMap pairings =
      PairCommands(store, kClock, {}, kViperTrim, kHarrierTrim);
  // The result holds the new pair although the store stays empty, so a caller must go on with the
  // returned map and not read it again from the store.
  EXPECT_EQ(pairings.groups.size(), 1u);
  EXPECT_EQ(ReadPairings(store), CommandMap{});
}

TEST(NewGroupIdTest, Base36TimeAndRandom) {
  // Zero still takes one digit in each part, hence two zeros after the "g".
  EXPECT_EQ(NewGroupId(0, 0), "g00");
  // The time gives "loyw3v28" and the largest random value gives "lflr", joined without a
  // separator.
  EXPECT_EQ(NewGroupId(1'700'000'000'000, 999'999), "gloyw3v28lflr");
  // From a clock: its wall time, then a random number.
  const std::string id = NewGroupId(FakeClock(1'700'000'000'000));
  // Only the prefix is fixed, since the digits after the time are random.
  EXPECT_THAT(id, testing::StartsWith("gloyw3v28"));
  EXPECT_TRUE(IsUserId(id)) << id;
}

}  // namespace
}  // namespace stickwise
