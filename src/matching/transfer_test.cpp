/*
 * Checks the transfer and learning functions on small made-up profiles and command lists.
 * StartTransfer gets profile text, either a literal or what WriteProfile makes of a few entries,
 * so its tests also depend on the profile format; the other functions are handed values directly.
 * Small builders fill in only the fields a case needs. Many expectations go by position, so
 * changing the order of the input rows means changing the indexes too.
 */
#include "matching/transfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stickwise {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

Command Cmd(std::string name, std::optional<std::string> key,
            bool is_axis = false) {
  Command command;
  command.name = std::move(name);
  command.categories = {"Test"};
  command.key = std::move(key);
  // Without a key the source keeps its default, like a command the loader found no key for.
  if (command.key) command.key_source = KeySource::kStock;
  command.is_axis = is_axis;
  return command;
}

// Has no filter in either form; the apply test sets filter_raw or filter on the result where it
// needs one.
Binding Control(std::string key, std::vector<std::string> reformers = {}) {
  return Binding{std::move(key), std::move(reformers), std::nullopt,
                 std::nullopt};
}

// For an axis, `added` fills the changed list instead, the same split ApplyTransfer makes.
DiffEntry Entry(std::string key, std::string name, std::vector<Binding> added,
                bool is_axis = false) {
  DiffEntry entry;
  entry.key = std::move(key);
  entry.name = std::move(name);
  entry.is_axis = is_axis;
  (is_axis ? entry.changed : entry.added) = std::move(added);
  return entry;
}

// The aircraft the profiles are copied onto.
const std::vector<Command>& Target() {
  // Gun Trigger has no key, so it is a command no binding can be copied to. The list is static
  // because callers get a reference to it.
  static const std::vector<Command> commands = {
      Cmd("TRIM Button - NOSE UP", "d3001"), Cmd("Landing Gear Up", "d3002"),
      Cmd("Pitch", "a2001", true),           Cmd("Weapon Release", "d3004"),
      Cmd("Gun Trigger", std::nullopt),
  };
  return commands;
}

const CommandMap& Shipped() {
  // Passed explicitly to StartTransfer, so these tests do not depend on the contents of the
  // built-in map. It links the source name used below to the first command of Target.
  static const CommandMap map{{
      {"g-trim-button-nose-up",
       {{"F-16C", "TRIM Button - NOSE UP"},
        {"FA-18C", "Trimmer Switch - PULL(CLIMB)"}}},
  }};
  return map;
}

// One profile covers four outcomes: a shipped link, a link from the user's pairings, an identical
// name and no match.
TEST(StartTransferTest, ProposalsWithLinksAndLabel) {
  std::string text = WriteProfile({
      Entry("d1", "Trimmer Switch - PULL(CLIMB)", {Control("JOY_BTN_POV1_U")}),
      Entry("d2", "Pickle", {Control("JOY_BTN2")}),
      Entry("a1", "Pitch", {Control("JOY_Y")}, true),
      Entry("d3", "Countermeasures", {Control("JOY_BTN5")}),
  });
  // Pickle and Weapon Release share no word, so the link is what has to bring them together.
  CommandMap pairings{
      {{"gx", {{"FA-18C", "Pickle"}, {"F-16C", "Weapon Release"}}}}};
  std::string seen_device;
  TransferStart start = StartTransfer(
      text, "Stick {AB-12}.DIFF.LUA", Target(), pairings, FakeClock(),
      [&](const std::string& device) -> std::optional<std::string> {
        seen_device = device;
        return "x56-stick";
      },
      Shipped());
  EXPECT_FALSE(start.status);
  // Both the braces part and the ending are gone from the name the finder receives, although the
  // ending is in capitals.
  EXPECT_EQ(seen_device, "Stick");
  EXPECT_EQ(start.device_id, "x56-stick");
  EXPECT_EQ(start.source_label, "Stick");
  ASSERT_EQ(start.proposals.size(), 4u);
  // The profile's key block comes before its axis block.
  EXPECT_EQ(start.proposals[0].match->command.name, "TRIM Button - NOSE UP");
  EXPECT_EQ(start.proposals[0].match->confidence, Confidence::kLinked);
  EXPECT_EQ(start.proposals[1].match->command.name, "Weapon Release");
  EXPECT_EQ(start.proposals[1].match->confidence, Confidence::kLinked);
  // This is Countermeasures: it was listed after Pitch, but as a key command it is written ahead
  // of the axis. Target has nothing like it.
  EXPECT_FALSE(start.proposals[2].match);
  EXPECT_EQ(start.proposals[3].match->confidence, Confidence::kExact);
  // Pitch is the exact one and Countermeasures the unmatched one; the two linked proposals appear
  // only in the total of 4.
  EXPECT_EQ(SummariseTransfer(start.proposals),
            (TransferSummary{4, 1, 0, 0, 1}));
}

TEST(StartTransferTest, StatusMessages) {
  // A profile with an empty table parses to no entries, which gives the first status message.
  TransferStart start =
      StartTransfer("local diff = {\n}\nreturn diff", "Empty.diff.lua",
                    Target(), {}, FakeClock(), {}, Shipped());
  EXPECT_EQ(start.status, "Empty.diff.lua has no bindings in it.");
  EXPECT_THAT(start.proposals, IsEmpty());

  // An entry that only removes a binding still counts as an entry, so the first check lets it
  // through, but it has no bound control to propose and ends in the second message.
  DiffEntry removed_only = Entry("d1", "Gear Up", {});
  removed_only.removed.push_back(Control("JOY_BTN1"));
  std::string text = WriteProfile({removed_only});
  start = StartTransfer(
      text, "Throttle.diff.lua", Target(), {}, FakeClock(),
      [](const std::string&) { return std::optional<std::string>("thr"); },
      Shipped());
  EXPECT_EQ(start.status,
            "Throttle.diff.lua has no bindings that could be copied.");
  EXPECT_EQ(start.device_id, "thr");  // the device change stands

  // No device name in the file name: the label is the file name.
  start = StartTransfer(WriteProfile({Entry("d1", "Gear Up", {Control("B")})}),
                        "{AB-12}.diff.lua", Target(), {}, FakeClock(), {},
                        Shipped());
  EXPECT_FALSE(start.status);
  EXPECT_EQ(start.source_label, "{AB-12}");
  // No finder was given, so there is no device to change to.
  EXPECT_FALSE(start.device_id);
}

// A given match is always marked exact; tests that need another confidence overwrite it. Without
// one, InitialChoices starts the row as a skip.
TransferProposal Proposal(std::string source, std::vector<Binding> slots,
                          std::optional<Command> match) {
  TransferProposal proposal;
  proposal.source_name = std::move(source);
  proposal.slots = std::move(slots);
  if (match) {
    proposal.match =
        CommandMatch{*match, Confidence::kExact, 1, "Identical name"};
  }
  return proposal;
}

TEST(ApplyTransferTest, SlotsLandOnChosenCommands) {
  Binding tuned = Control("JOY_Y", {"JOY_BTN3"});
  // This binding carries its filter as raw text and the next one as a parsed filter. The
  // comparison at the end expects both to arrive as they were put in.
  tuned.filter_raw =
      "\n\t\t\t\t\t\t[\"curvature\"] = {\n\t\t\t\t\t\t\t[1] = 0.3,\n";
  Binding shaped = Control("JOY_X");
  shaped.filter = AxisFilter{};
  shaped.filter->deadzone = 0.1;
  Command gear = Cmd("Landing Gear Up", "d3002");
  Command pitch = Cmd("Pitch", "a2001", true);
  // Three of the six rows start with a match. The edits below then change the last four rows, so
  // each way of choosing or skipping is covered.
  std::vector<TransferProposal> proposals = {
      Proposal("Gear", {Control("JOY_BTN1", {"JOY_BTN9"}), Control("JOY_BTN2")},
               gear),
      Proposal("Pitch", {tuned}, pitch),
      Proposal("Skipped", {Control("JOY_BTN4")}, gear),
      Proposal("Other gear", {Control("JOY_BTN5")}, std::nullopt),
      Proposal("Roll", {shaped}, std::nullopt),
      Proposal("Unkeyed", {Control("JOY_BTN6")}, std::nullopt),
  };
  TransferChoices choices = InitialChoices(proposals);
  ASSERT_EQ(choices.size(), proposals.size());
  choices[2].reset();                             // the user skipped it
  choices[3] = gear;                              // pointed at a used command
  choices[4] = pitch;                             // a second axis binding
  choices[5] = Cmd("Gun Trigger", std::nullopt);  // no key: never applied

  std::vector<DiffEntry> entries = ApplyTransfer(proposals, choices);
  // Rows 0, 1, 3 and 4 are applied. Row 0 opens the entry for d3002 and row 1 the one for a2001;
  // rows 3 and 4 point at those same keys and join them.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, "d3002");
  EXPECT_EQ(entries[0].name, "Landing Gear Up");
  EXPECT_FALSE(entries[0].is_axis);
  // The two slots of row 0 come first, then the one of row 3. JOY_BTN4 is missing because its row
  // was skipped.
  EXPECT_THAT(entries[0].added,
              ElementsAre(Control("JOY_BTN1", {"JOY_BTN9"}),
                          Control("JOY_BTN2"), Control("JOY_BTN5")));
  EXPECT_THAT(entries[0].changed, IsEmpty());
  EXPECT_THAT(entries[0].removed, IsEmpty());
  EXPECT_EQ(entries[1].key, "a2001");
  EXPECT_TRUE(entries[1].is_axis);
  EXPECT_THAT(entries[1].added, IsEmpty());
  // Axis bindings gather in changed, again in row order.
  EXPECT_THAT(entries[1].changed, ElementsAre(tuned, shaped));

  // Skipping every row applies nothing; missing choices count as skips.
  EXPECT_THAT(ApplyTransfer(proposals, {}), IsEmpty());
}

TEST(TransferSummaryTest, CountsByAutomaticMatch) {
  std::vector<TransferProposal> proposals;
  for (Confidence confidence :
       {Confidence::kLinked, Confidence::kExact, Confidence::kConcept,
        Confidence::kConcept, Confidence::kSimilar}) {
    TransferProposal p = Proposal("x", {}, Cmd("y", "d1"));
    // Replaces the exact confidence that Proposal sets.
    p.match->confidence = confidence;
    proposals.push_back(p);
  }
  proposals.push_back(Proposal("z", {}, std::nullopt));
  // The counters add up to 5 of the 6 proposals; the linked one is the difference.
  EXPECT_EQ(SummariseTransfer(proposals), (TransferSummary{6, 1, 2, 1, 1}));
  // Comparing the text fixes the order of the members as well as their names.
  EXPECT_EQ(ToJson(SummariseTransfer({})).dump(),
            R"({"total":0,"exact":0,"concept":0,"similar":0,"unmatched":0})");
}

TEST(ProfileAgreementTest, FourAgreeingKeysAndNoDisagreement) {
  std::map<std::string, std::string> derived = {
      {"A", "d1"}, {"B", "d2"}, {"C", "d3"}, {"D", "d4"}, {"E", "d5"}};
  // Pairs are written name first, like the derived map, while Entry takes the key first.
  auto entries = [](std::vector<std::pair<std::string, std::string>> pairs) {
    std::vector<DiffEntry> out;
    for (auto& [name, key] : pairs) out.push_back(Entry(key, name, {}));
    return out;
  };
  // In the second case Z is not in the derived map, so it counts on neither side and 3 agreements
  // fall one short. In the third, E holds d6 against the derived d5, which spoils 4 agreements.
  struct Case {
    std::vector<std::pair<std::string, std::string>> entries;
    ProfileAgreement expected;
  } cases[] = {
      {{{"A", "d1"}, {"B", "d2"}, {"C", "d3"}, {"D", "d4"}}, {4, 0, true}},
      {{{"A", "d1"}, {"B", "d2"}, {"C", "d3"}, {"Z", "d9"}}, {3, 0, false}},
      {{{"A", "d1"}, {"B", "d2"}, {"C", "d3"}, {"D", "d4"}, {"E", "d6"}},
       {4, 1, false}},
      // Entries without a name or a key are not compared.
      {{{"A", "d1"}, {"B", "d2"}, {"C", "d3"}, {"", "d4"}, {"E", ""}},
       {3, 0, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckProfileAgreement(derived, entries(c.entries)), c.expected);
  }
}

TEST(LearnFromProfileTest, KeysFillGapsAndUnknownCommandsJoin) {
  // Each row meets a different rule: a gap to fill, a key to keep, an axis whose name the profile
  // has only as a key command, and two commands the profile does not mention.
  std::vector<Command> seat = {
      Cmd("Gear", std::nullopt),
      Cmd("Flaps", "d_stock"),
      Cmd("Pitch", std::nullopt, /*is_axis=*/true),
      Cmd("Hook", std::nullopt),
      Cmd("Brake", std::nullopt, /*is_axis=*/true),
  };
  std::vector<DiffEntry> learned = {
      Entry("d_gear", "Gear", {}),
      Entry("d_gear2", "Gear", {}),   // first entry of a pair wins
      Entry("d_flaps", "Flaps", {}),  // a stock key is kept
      Entry("d_pitch", "Pitch", {}),  // other kind: no key for the axis
      Entry("d_other", "Other Jet Thing", {}),
      Entry("", "No Key", {}),
  };
  LearnedCommands result = LearnFromProfile(seat, learned);
  // Only Gear: Flaps had its key already, and the profile's Pitch is of the other kind.
  EXPECT_EQ(result.keyed, 1);
  // These are Pitch as a key command and Other Jet Thing. The second Gear is dropped as a
  // duplicate, and No Key is dropped for its empty key.
  EXPECT_EQ(result.discovered, 2);
  // The 5 seat commands keep their places and the 2 new ones follow in profile order, at 5 and 6.
  ASSERT_EQ(result.commands.size(), 7u);
  EXPECT_EQ(result.commands[0].key, "d_gear");
  EXPECT_EQ(result.commands[0].key_source, KeySource::kUser);
  // Compares the whole command, so the key source must be unchanged too.
  EXPECT_EQ(result.commands[1], seat[1]);
  EXPECT_EQ(result.commands[2], seat[2]);
  EXPECT_EQ(result.commands[5].name, "Pitch");
  EXPECT_FALSE(result.commands[5].is_axis);
  EXPECT_THAT(result.commands[5].categories, ElementsAre("From your profile"));
  EXPECT_EQ(result.commands[6].name, "Other Jet Thing");
  EXPECT_EQ(result.commands[6].key, "d_other");
  EXPECT_EQ(result.commands[6].key_source, KeySource::kUser);
}

TEST(LearnFromProfileTest, AgreeingProfileUnlocksDerivedKeys) {
  std::vector<Command> seat = {
      Cmd("A", std::nullopt),
      Cmd("B", std::nullopt),
      Cmd("C", std::nullopt),
      Cmd("D", std::nullopt),
      Cmd("Hook", std::nullopt),
      Cmd("Pitch", std::nullopt, /*is_axis=*/true),
      Cmd("Yaw", std::nullopt, /*is_axis=*/true),  // key of the wrong kind
  };
  // Hook, Pitch and Yaw have keys only here, so they show whether derived keys were used. A to D
  // match the profile and supply the 4 agreements.
  std::map<std::string, std::string> derived = {
      {"A", "d1"},    {"B", "d2"},     {"C", "d3"},  {"D", "d4"},
      {"Hook", "d5"}, {"Pitch", "a6"}, {"Yaw", "d7"}};
  std::vector<DiffEntry> learned = {Entry("d1", "A", {}), Entry("d2", "B", {}),
                                    Entry("d3", "C", {}), Entry("d4", "D", {})};
  LearnedCommands result = LearnFromProfile(seat, learned, &derived);
  // A to D took their keys from the profile; Hook and Pitch, filled from the derived map, are not
  // counted.
  EXPECT_EQ(result.keyed, 4);
  EXPECT_EQ(result.commands[4].key, "d5");
  EXPECT_EQ(result.commands[4].key_source, KeySource::kDerived);
  EXPECT_EQ(result.commands[5].key, "a6");
  // The derived d7 is not an axis key, so Yaw stays without one even though the profile agrees.
  EXPECT_FALSE(result.commands[6].key);

  // Three agreeing keys are not enough.
  learned.pop_back();
  // With D gone the count is 3, below the threshold of 4, so Hook does not get its d5.
  result = LearnFromProfile(seat, learned, &derived);
  EXPECT_FALSE(result.commands[4].key);
  // One disagreement blocks, whatever the agreements.
  learned.push_back(Entry("d4", "D", {}));
  learned.push_back(Entry("d9", "Hook", {}));
  // Now 4 keys agree, but Hook's d9 differs from the derived d5.
  result = LearnFromProfile(seat, learned, &derived);
  EXPECT_EQ(result.commands[4].key, "d9");  // the profile's own key
  EXPECT_EQ(result.commands[4].key_source, KeySource::kUser);
  // Pitch, which took a6 in the first run, goes without, because the disagreement over Hook blocks
  // the derived keys of all commands.
  EXPECT_FALSE(result.commands[5].key);
}

}  // namespace
}  // namespace stickwise
