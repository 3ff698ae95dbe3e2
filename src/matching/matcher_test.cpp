/*
 * Checks the name matcher from the bottom up: the word helpers first, then the ranking of
 * candidates for one source, then the assignment of targets to several sources, the pair
 * suggestions and the JSON form. Small helpers build commands and turn results into text lines, so
 * a failed expectation shows names, confidence and score at once. Ranking tests go through
 * PrepareCandidate, RankCandidates and Describe, while transfer tests start from diff entries.
 * Expected scores and orders follow from the words in the sample names, so rewording a sample can
 * change a number or a position.
 */
#include "matching/matcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace stickwise {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds a button command. With no key given, one is derived from the name: "Flaps" gets
// "d5_Flaps". Equal names therefore share a key, and the matcher treats commands with one key as
// one target, so a test that needs two targets must use two names or pass keys.
Command Key(std::string name, std::string key = "") {
  Command command;
  command.name = std::move(name);
  command.categories = {"Test"};
  // The key is built from command.name because the parameter has been moved from by now.
  command.key = key.empty() ? "d" + std::to_string(command.name.size()) + "_" +
                                  command.name
                            : key;
  return command;
}

// Replaces the derived button key, so Axis("Pitch") has "a_Pitch" where Key("Pitch") has
// "d5_Pitch". Name and category stay the same, which leaves kind and key as the only differences.
Command Axis(std::string name) {
  Command command = Key(std::move(name));
  command.key = "a_" + command.name;
  command.is_axis = true;
  return command;
}

// A command with a name but no key. Such a command is neither a transfer target nor the left side
// of a suggestion, however well its name fits.
Command Unkeyed(std::string name) {
  Command command = Key(std::move(name));
  command.key.reset();
  return command;
}

// "name confidence score why" of one match, score to three places.
std::string Describe(const CommandMatch& match) {
  // Three decimals turn scores such as 2/3 into stable text, which spares the tests a
  // floating-point tolerance. The largest score expected here is 2.000, well within the buffer.
  char score[32];
  std::snprintf(score, sizeof score, "%.3f", match.score);
  return match.command.name + " " +
         std::string(ConfidenceName(match.confidence)) + " " + score + " " +
         match.why;
}

// Ranks all targets for one source and returns a line per match, best first. The result is empty
// when nothing matches, so a test can tell a refused candidate from a weak one.
std::vector<std::string> Rank(const std::string& source, bool is_axis,
                              const std::vector<Command>& targets,
                              const LinkedNameMap& linked = {}) {
  std::vector<MatchCandidate> candidates;
  for (const Command& target : targets) {
    candidates.push_back(PrepareCandidate(target));
  }
  std::vector<std::string> out;
  for (const CommandMatch& match :
       RankCandidates(source, is_axis, candidates, linked)) {
    out.push_back(Describe(match));
  }
  return out;
}

// Links all given names with each other: each name maps to the whole set, itself included. This is
// the shape that BuildLinkedNameMap produces for one group.
LinkedNameMap Link(std::set<std::string> names) {
  LinkedNameMap map;
  for (const std::string& name : names) map[name] = names;
  return map;
}

// Runs of separators become one space, the ends are trimmed and digits stay. Names made only of
// separators end up empty, just like the empty name.
TEST(MatcherWordsTest, NormalizeName) {
  struct Case {
    std::string name;
    std::string norm;
  } cases[] = {
      {"Trimmer Switch - PULL(CLIMB)", "trimmer switch pull climb"},
      {"  Gear   Up  ", "gear up"},
      {"Café_Mode2", "caf mode2"},  // é is a separator
      {"\xC4\xB0LS", "i ls"},       // U+0130 lower-cases to i + a dot
      {"---", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeName(c.name), c.norm) << c.name;
  }
}

// The direction comes from whole words near the end of an already normalized name. When several
// direction words are in reach, a fixed precedence decides: "aft extend" is aft although extend
// alone means on, and "left down" is down although left comes first.
TEST(MatcherWordsTest, DirectionOf) {
  struct Case {
    std::string norm;
    std::string direction;  // "" for none
  } cases[] = {
      {"trimmer switch pull climb", "up"},
      {"trim button nose up", "up"},
      {"trim button nose down", "down"},
      {"nose up trim hat centre", ""},  // only the last three words count
      {"up trim hat centre", ""},
      {"speed brake switch extend", "on"},
      {"spd brk switch aft extend momentary", "aft"},
      {"rudder left down", "down"},  // table order, not word order
      {"night vision goggles on off", "on"},
      {"night vision goggles toggle", ""},
      {"rotate ccw", "left"},
      {"upper console", ""},  // whole words only
      {"incr", "up"},
      {"dn", "down"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // No direction is written as an empty string, so both outcomes fit in one table column.
    std::optional<Direction> direction = DirectionOf(c.norm);
    EXPECT_EQ(direction ? std::string(DirectionName(*direction)) : "",
              c.direction)
        << c.norm;
  }
}

// Two rules meet here. Aliases map a word to its common form, such as sw to switch or landing to
// gear. Otherwise a plural s is cut, once only (depress becomes depres) and not from short words:
// hotas with five letters loses it, cmds with four keeps it.
TEST(MatcherWordsTest, CanonicalWord) {
  struct Case {
    std::string word;
    std::string canonical;
  } cases[] = {
      {"flaps", "flap"},         {"countermeasures", "countermeasure"},
      {"hotas", "hota"},         {"depress", "depres"},
      {"cmds", "cmds"},          {"tms", "tms"},
      {"trimmer", "trim"},       {"sw", "switch"},
      {"landing", "gear"},       {"brakes", "brake"},
      {"cms", "countermeasure"}, {"gear", "gear"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanonicalWord(c.word), c.canonical) << c.word;
  }
}

// A name can carry several concepts or none. Concepts are found on canonical words, which is why
// "landing light switch" counts as gear: landing is an alias of gear. The order inside each
// expected list matters, because whole vectors are compared.
TEST(MatcherWordsTest, ConceptsOf) {
  struct Case {
    std::string norm;
    std::vector<std::string_view> concepts;
  } cases[] = {
      {"trimmer switch pull climb", {"trim-pitch"}},
      {"trim button nose up", {"trim-pitch"}},
      {"speed brake switch extend", {"speedbrake", "wheelbrake"}},
      {"landing light switch", {"gear"}},
      {"rudder trim left", {"trim-yaw", "yaw-axis"}},
      {"msl step", {"weapon-select"}},
      {"view of field", {"view-zoom"}},  // any order, not adjacent
      {"cms dispense", {"countermeasures"}},
      {"pitch", {"pitch-axis"}},
      {"master caution reset", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConceptsOf(c.norm), c.concepts) << c.norm;
  }
}

TEST(MatcherWordsTest, TokensAndOverlap) {
  // Filler words are dropped before aliases are applied. The literal "switch" disappears, while
  // "sw" passes the filter and only then turns into "switch". Swapping the two steps would make
  // these two sets equal and change the Master Arm score further down.
  EXPECT_EQ(TokensOf("master arm sw"),
            (std::set<std::string>{"master", "arm", "switch"}));
  EXPECT_EQ(TokensOf("master arm switch"),
            (std::set<std::string>{"master", "arm"}));
  // Single letters, "the" and "knob" carry no meaning for matching and are dropped, and the rest
  // is stored in canonical form.
  EXPECT_EQ(TokensOf("a x trimmer flaps the knob"),
            (std::set<std::string>{"trim", "flap"}));
  // Overlap is shared words divided by distinct words in both sets: one shared word (trim) out of
  // five gives 0.2. An empty set gives 0 rather than a division by zero.
  EXPECT_DOUBLE_EQ(
      WordOverlap({"trim", "pull", "climb"}, {"trim", "nose", "up"}), 0.2);
  EXPECT_DOUBLE_EQ(WordOverlap({}, {"a"}), 0);
  EXPECT_DOUBLE_EQ(WordOverlap({"a"}, {"a"}), 1);
}

// One target per case, so the expected list holds at most one line. The concept scores fit 0.6 +
// 0.4 × overlap: the trim pair shares 1 of 5 words, which gives 0.68, and "Master Arm Sw" shares 2
// of 3, which gives 0.867. A direction missing on the candidate's side multiplies this by 0.8, so
// "Flaps Down" against "Flaps" falls from 0.8 to 0.64. Similar matches use the overlap itself as
// the score.
TEST(RankCandidatesTest, MatchesOfEachKind) {
  struct Case {
    std::string source;
    std::string target;
    std::vector<std::string> expected;  // empty: no match
  } cases[] = {
      {"Trimmer Switch - PULL(CLIMB)",
       "TRIM Button - NOSE UP",
       {"TRIM Button - NOSE UP concept 0.680 Both are \"trim pitch\""}},
      {"Landing Gear Up", "Landing Gear Down", {}},
      {"Speed Brake Switch - EXTEND",
       "SPD BRK Switch - Aft/EXTEND (Momentary)",
       {}},
      // Only the source has a direction: the concept score is reduced.
      {"Flaps Down", "Flaps", {"Flaps concept 0.640 Both are \"flaps\""}},
      // Only the candidate has one: no reduction.
      {"Throttle",
       "Throttle Left",
       {"Throttle Left concept 0.800 Both are \"throttle\""}},
      {"Master Caution Reset",
       "Master Caution Light Reset",
       {"Master Caution Light Reset similar 0.750 75% of the words match"}},
      {"Radio Volume Increase", "Radio Volume Up", {}},
      {"Night Vision Goggles Toggle",
       "Night Vision Goggles On/Off",
       {"Night Vision Goggles On/Off similar 0.600 60% of the words match"}},
      // 5 of 8 words: 62.5% rounds half up.
      {"alpha bravo charlie delta echo golf hotel india",
       "alpha bravo charlie delta echo",
       {"alpha bravo charlie delta echo similar 0.625 63% of the words match"}},
      {"Gear-Up", "GEAR UP", {"GEAR UP exact 1.000 Identical name"}},
      {"Master Arm Sw",
       "Master Arm Switch",
       {"Master Arm Switch concept 0.867 Both are \"master arm\""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rank(c.source, false, {Key(c.target)}), c.expected) << c.source;
  }
}

TEST(RankCandidatesTest, LinksOverrideDirectionAndWording) {
  // Without the link this pair is refused, as the previous test expects: the source points to on
  // and the candidate to aft. The link is checked ahead of both direction and wording.
  LinkedNameMap linked = Link({"Speed Brake Switch - EXTEND",
                               "SPD BRK Switch - Aft/EXTEND (Momentary)"});
  EXPECT_THAT(Rank("Speed Brake Switch - EXTEND", false,
                   {Key("SPD BRK Switch - Aft/EXTEND (Momentary)")}, linked),
              ElementsAre("SPD BRK Switch - Aft/EXTEND (Momentary) linked "
                          "2.000 You mapped these together"));
  // An identical name inside the link set is linked, not exact; the linked
  // set is looked up exactly as written.
  linked = Link({"Gear Up", "Gear Down"});
  // Both candidates score 2.000, so they keep the order in which they were passed in.
  EXPECT_THAT(
      Rank("Gear Up", false, {Key("Gear Down"), Key("Gear Up")}, linked),
      ElementsAre("Gear Down linked 2.000 You mapped these together",
                  "Gear Up linked 2.000 You mapped these together"));
  // The lower-case source is no key of the linked map, so the ordinary rules apply, and up against
  // down is a conflict.
  EXPECT_THAT(Rank("gear up", false, {Key("Gear Down")}, linked), IsEmpty());
}

// A button can't stand in for an axis or the reverse. The kind check therefore comes before links
// and identical names, and the last case shows that the same name does match once the kinds agree.
TEST(RankCandidatesTest, KindsNeverMix) {
  EXPECT_THAT(Rank("Pitch", true, {Key("Pitch")}), IsEmpty());
  EXPECT_THAT(Rank("Pitch", false, {Axis("Pitch")}), IsEmpty());
  // Not even when linked.
  EXPECT_THAT(Rank("Pitch", false, {Axis("Pitch")}, Link({"Pitch"})),
              IsEmpty());
  EXPECT_THAT(Rank("Pitch", true, {Axis("Pitch")}),
              ElementsAre("Pitch exact 1.000 Identical name"));
}

// The source points down, and the list is shuffled so that the result can't be the input order by
// chance. "Flaps" has 0.6 + 0.4 × 1/2 = 0.8, times 0.8 for its missing direction, which is 0.64.
// "Flaps Lever Copy" shares 1 of 3 counted words, as lever is filler, and gets 0.733 × 0.8 =
// 0.587. "Flaps Down Emergency" points down as well and keeps its full 0.867.
TEST(RankCandidatesTest, OrderByConfidenceThenScoreThenCandidateOrder) {
  std::vector<Command> targets = {
      Key("Flaps Lever"),           // linked
      Key("Flap Switch Up"),        // direction conflict with down: skipped
      Key("FLAPS - DOWN"),          // exact
      Key("Flaps"),                 // concept 0.64
      Key("Flaps Down Emergency"),  // concept 0.867: both point down
      Key("Flaps Lever Copy"),      // concept 0.587
      Key("Flap"),                  // 0.64 again: after "Flaps"
  };
  EXPECT_THAT(
      Rank("Flaps Down", false, targets, Link({"Flaps Down", "Flaps Lever"})),
      ElementsAre("Flaps Lever linked 2.000 You mapped these together",
                  "FLAPS - DOWN exact 1.000 Identical name",
                  "Flaps Down Emergency concept 0.867 Both are \"flaps\"",
                  "Flaps concept 0.640 Both are \"flaps\"",
                  "Flap concept 0.640 Both are \"flaps\"",
                  "Flaps Lever Copy concept 0.587 Both are \"flaps\""));
}

// Makes one diff entry per pair of name and control, with the control as an added binding. Added
// or changed bindings are what make an entry worth a proposal. Pairs are a vector and not a map,
// so that a test can repeat a name and fix the order.
std::vector<DiffEntry> Entries(
    const std::vector<std::pair<std::string, std::string>>& name_control) {
  std::vector<DiffEntry> entries;
  for (const auto& [name, control] : name_control) {
    DiffEntry entry;
    entry.key = "src_" + name;
    entry.name = name;
    entry.added.push_back(Binding{control, {}, std::nullopt, std::nullopt});
    entries.push_back(std::move(entry));
  }
  return entries;
}

// "source → target (confidence)" or "source → none", one per proposal.
std::vector<std::string> Proposals(const std::vector<TransferProposal>& list) {
  // The match is optional and must be tested before it is read; an entry that found no free target
  // still yields a line.
  std::vector<std::string> out;
  for (const TransferProposal& p : list) {
    out.push_back(
        p.source_name + " → " +
        (p.match ? p.match->command.name + " (" +
                       std::string(ConfidenceName(p.match->confidence)) + ")"
                 : "none"));
  }
  return out;
}

// Pairs are taken from the strongest down over all entries together, not entry by entry, and a
// taken target is gone for the others. In the second part "Gear Lever" goes first although it is
// listed last: lever is filler, so its overlap with "Gear" is complete, while "Gear Handle" shares
// only 1 of 2 words.
TEST(ProposeTransferTest, StrongestPairsWinEachTargetOnce) {
  // "Gear Handle" is the first entry's best match (concept) and the second
  // entry's exact match: the exact pair wins although its entry comes later,
  // and the first entry falls back to its next match.
  EXPECT_THAT(Proposals(ProposeTransfer(
                  Entries({{"Gear Handle Lock", "JOY_BTN1"},
                           {"Gear Handle", "JOY_BTN2"}}),
                  {Key("Gear Handle"), Key("Gear Handle Guard")}, {})),
              ElementsAre("Gear Handle Lock → Gear Handle Guard (concept)",
                          "Gear Handle → Gear Handle (exact)"));
  // A full tie goes to the earlier entry; later ones take their next
  // untaken match, or none.
  EXPECT_THAT(
      Proposals(ProposeTransfer(Entries({{"Gear", "JOY_BTN1"},
                                         {"Gear", "JOY_BTN2"},
                                         {"Gear", "JOY_BTN3"}}),
                                {Key("Gear Handle"), Key("Gear Lever")}, {})),
      ElementsAre("Gear → Gear Lever (concept)", "Gear → Gear Handle (concept)",
                  "Gear → none"));
}

TEST(ProposeTransferTest, SlotsAlternativesAndDroppedEntries) {
  std::vector<DiffEntry> entries = Entries({{"Flaps Down", "JOY_BTN1"}});
  // These edits use index 0 and must come before the insertion below, which moves this entry to
  // index 1.
  entries[0].changed.push_back(
      Binding{"JOY_BTN2", {"JOY_BTN5"}, "curvature = {0.2}", std::nullopt});
  entries[0].removed.push_back(Binding{"JOY_BTN9", {}, {}, {}});
  // An entry with nothing but removed bindings has nothing to transfer and gets no proposal.
  // Placing it first also shows that the remaining proposal belongs to the right entry.
  DiffEntry removed_only;
  removed_only.name = "Gear Up";
  removed_only.removed.push_back(Binding{"JOY_BTN3", {}, {}, {}});
  entries.insert(entries.begin(), removed_only);

  std::vector<Command> targets = {Unkeyed("Flaps Down")};
  // Seven equally good targets. One becomes the match, which leaves six for the alternatives, and
  // ties keep the list order.
  for (int i = 0; i < 7; ++i)
    targets.push_back(Key("Flaps " + std::to_string(i)));
  std::vector<TransferProposal> proposals =
      ProposeTransfer(entries, targets, {});
  ASSERT_EQ(proposals.size(), 1u);
  const TransferProposal& p = proposals[0];
  EXPECT_EQ(p.source_name, "Flaps Down");
  ASSERT_EQ(p.slots.size(), 2u);  // added, then changed; removed left out
  EXPECT_EQ(p.slots[0].key, "JOY_BTN1");
  EXPECT_EQ(p.slots[1], entries[1].changed[0]);
  // The keyless identical name is no candidate.
  ASSERT_TRUE(p.match);
  EXPECT_EQ(p.match->command.name, "Flaps 0");
  // The size is asserted before the elements are read. Index 4 is used below, so kMaxAlternatives
  // has to be at least 5. The chosen match isn't repeated here, so the alternatives start with
  // "Flaps 1".
  ASSERT_EQ(p.alternatives.size(), kMaxAlternatives);
  EXPECT_EQ(p.alternatives[0].command.name, "Flaps 1");
  EXPECT_EQ(p.alternatives[4].command.name, "Flaps 5");
}

// With no targets there is still one proposal per entry, so a caller can list the sources that
// remain unmatched.
TEST(ProposeTransferTest, EmptyTargetListGivesBareProposals) {
  std::vector<TransferProposal> proposals = ProposeTransfer(
      Entries({{"Gear", "JOY_BTN1"}, {"Flaps", "JOY_BTN2"}}), {}, {});
  ASSERT_EQ(proposals.size(), 2u);
  for (const TransferProposal& p : proposals) {
    EXPECT_FALSE(p.match);
    EXPECT_THAT(p.alternatives, IsEmpty());
  }
}

// Each source has an exact match of its own by name, but both lead to key "d1". The tie goes to
// the earlier entry, and the key is then used up for the second one.
TEST(ProposeTransferTest, TargetsAreIdentifiedByKey) {
  // Two commands sharing one key are one target.
  std::vector<Command> targets = {Key("Gear Up", "d1"),
                                  Key("Gear Up Alt", "d1")};
  EXPECT_THAT(Proposals(ProposeTransfer(Entries({{"Gear Up", "JOY_BTN1"},
                                                 {"Gear Up Alt", "JOY_BTN2"}}),
                                        targets, {})),
              ElementsAre("Gear Up → Gear Up (exact)", "Gear Up Alt → none"));
}

// Writes one line per suggestion with its options in their given order, so the test covers the
// order of the lines and of the options together.
std::vector<std::string> Suggestions(const std::vector<PairSuggestion>& list) {
  std::vector<std::string> out;
  for (const PairSuggestion& s : list) {
    std::string line = s.left_name + ":";
    for (const PairOption& o : s.options) {
      line += " " + o.right_name + " (" +
              std::string(ConfidenceName(o.confidence)) + ")";
    }
    out.push_back(line);
  }
  return out;
}

// Left commands drop out for different reasons: no key, only a similar match, an existing link, or
// the same spelling on both sides. Among the options, the exact one leads and the others follow by
// overlap: "apple gear" shares 1 of 2 words with "Gear Lever" but only 1 of 3 with "banana gear".
// "aardvark flaps" has five fitting targets and lists four, the limit on options. It comes last
// despite its first letter because it has no exact option.
TEST(SuggestPairsTest, ExactAndConceptOptionsSorted) {
  std::vector<Command> left = {
      Key("aardvark flaps"),
      Key("Banana Gear"),
      Key("apple gear"),
      Unkeyed("Landing Gear"),
      Key("Master Caution Reset"),  // only a similar match: no suggestion
      Key("Pickle"),                // its match is linked: drops out
      Key("Zulu Hook"),             // spelled the same on the right
  };
  std::vector<Command> right = {
      Key("Apple Gear"),
      Key("banana gear"),
      Key("Gear Lever"),
      Key("Flaps 1"),
      Key("Flaps 2"),
      Key("Flaps 3"),
      Key("Flaps 4"),
      Key("Flaps 5"),
      Key("Master Caution Light Reset"),
      Key("Weapon Release"),
      Key("Zulu Hook"),
  };
  // Exact first options lead, then locale-aware order of the left names
  // (apple before Banana).
  EXPECT_THAT(
      Suggestions(
          SuggestPairs(left, right, Link({"Pickle", "Weapon Release"}))),
      ElementsAre("apple gear: Apple Gear (exact) Gear Lever (concept) banana "
                  "gear (concept)",
                  "Banana Gear: banana gear (exact) Gear Lever (concept) Apple "
                  "Gear (concept)",
                  "aardvark flaps: Flaps 1 (concept) Flaps 2 (concept) Flaps 3 "
                  "(concept) Flaps 4 (concept)"));
}

// Pins the JSON as text, so field names, field order and number format all count. An unset filter
// is written as null and empty lists are kept, while the command's categories are left out.
TEST(MatcherJsonTest, ProposalShape) {
  std::vector<TransferProposal> proposals =
      ProposeTransfer(Entries({{"Gear", "JOY_BTN1"}}), {Key("Gear", "d1")}, {});
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(ToJson(proposals[0]).dump(),
            R"({"sourceName":"Gear","isAxis":false,"slots":[{"key":"JOY_BTN1",)"
            R"("reformers":[],"filterRaw":null}],"match":{"command":{"name":)"
            R"("Gear","key":"d1","isAxis":false},"confidence":"exact",)"
            R"("score":1.0,"why":"Identical name"},"alternatives":[]})");
}

}  // namespace
}  // namespace stickwise
