// The command matcher: finds, for a command of one aircraft, the commands of
// another aircraft that do the same thing. It works on command names only
// (profile keys differ between modules and are never compared) and weighs
// four kinds of evidence, strongest first: a recorded link between the two
// names, an identical normalised name, a shared concept of a small built-in
// vocabulary, and word overlap. It never proposes a command that points the
// other way (up against down, on against off) unless the two are linked.
//
// Everything here is a pure function over values; nothing is kept between
// calls. Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "data/command.h"
#include "data/profile_format.h"

namespace stickwise {

// ---- Words -----------------------------------------------------------------

// Lower-cased; every run of characters other than a-z and 0-9 (accented and
// other non-ASCII letters included) becomes one space; trimmed.
// "Trimmer Switch - PULL(CLIMB)" gives "trimmer switch pull climb".
std::string NormalizeName(std::string_view name);

// Which way a command points, read from the end of its name.
enum class Direction { kUp, kDown, kLeft, kRight, kForward, kAft, kOn, kOff };

// "up", "down", "left", "right", "forward", "aft", "on", "off".
std::string_view DirectionName(Direction direction);

// The direction of a normalised name: the first group of the direction
// table (in table order, each group's words and phrases in order) of which a
// word or phrase occurs as whole words among the name's last three words.
// nullopt when none does. "trimmer switch pull climb" gives kUp; "nose up
// trim switch" gives none (the phrase is not within the last three words).
std::optional<Direction> DirectionOf(std::string_view normalised);

// A word's canonical form: its expansion when it is an abbreviation of the
// table (trimmer → trim, sw → switch, lg → gear, …), then, when the result is
// longer than four characters and ends in "s", without that "s" ("flaps" →
// "flap", "depress" → "depres"; "cmds" stays).
std::string CanonicalWord(std::string_view word);

// The ids of the concepts a normalised name holds, in the concept table's
// order ("trim-pitch", "flaps", …). A concept holds when every word of one
// of its terms, in canonical form, is among the canonical forms of the
// name's words, in any order.
std::vector<std::string_view> ConceptsOf(std::string_view normalised);

// The match words of a normalised name: its words less those of one
// character and the stop words (switch, button, the, …), each in canonical
// form. The stop words are dropped before abbreviations expand, so "sw"
// gives the token "switch" while "switch" gives none.
std::set<std::string> TokensOf(std::string_view normalised);

// Shared elements over the size of the union; 0 when either set is empty.
double WordOverlap(const std::set<std::string>& a,
                   const std::set<std::string>& b);

// ---- Matches ---------------------------------------------------------------

// Strongest first: linked (rank 4), exact (3), concept (2), similar (1).
enum class Confidence { kSimilar = 1, kConcept = 2, kExact = 3, kLinked = 4 };

// "linked", "exact", "concept", "similar".
std::string_view ConfidenceName(Confidence confidence);

// A command name → the names linked with it (itself included). Names
// compare exactly as written. Built from a command map (see pairings.h).
using LinkedNameMap = std::map<std::string, std::set<std::string>>;

// A target command prepared once for many comparisons.
struct MatchCandidate {
  Command command;
  std::string norm;                        // NormalizeName(command.name)
  std::optional<Direction> direction;      // DirectionOf(norm)
  std::vector<std::string_view> concepts;  // ConceptsOf(norm)
  std::set<std::string> tokens;            // TokensOf(norm)
};

// The candidate of `command` (whether or not it has a key).
MatchCandidate PrepareCandidate(const Command& command);

struct CommandMatch {
  Command command;  // the target command
  Confidence confidence = Confidence::kSimilar;
  // 2 for linked, 1 for exact, 0.48 to 1 for concept, 0.55 to 1 for similar.
  // Only orders matches of the same confidence.
  double score = 0;
  // The reason shown to the user: "You mapped these together", "Identical
  // name", "Both are \"trim pitch\"", "75% of the words match".
  std::string why;

  bool operator==(const CommandMatch&) const = default;
};

// The candidates that match the source command, best first (confidence, then
// score; equal matches keep candidate order). A candidate of the other kind
// (axis against key command) never matches; one pointing the other way (both
// directions known and different) matches only when linked. The linked set
// is `linked`'s entry for `source_name` exactly as written.
std::vector<CommandMatch> RankCandidates(
    std::string_view source_name, bool source_is_axis,
    const std::vector<MatchCandidate>& candidates, const LinkedNameMap& linked);

// ---- Transfer proposals
// ------------------------------------------------------

// One bound command of a source profile and where it could go.
struct TransferProposal {
  std::string source_name;
  bool is_axis = false;
  // The source entry's `added` bindings followed by its `changed` ones, each
  // with its modifiers and filter. `removed` bindings are never carried.
  std::vector<Binding> slots;
  // The chosen target, or none (no candidate, or all taken by stronger
  // pairs of other entries).
  std::optional<CommandMatch> match;
  // The entry's other matches in rank order, at most 5; they may include
  // targets chosen for other entries.
  std::vector<CommandMatch> alternatives;

  bool operator==(const TransferProposal&) const = default;
};

inline constexpr size_t kMaxAlternatives = 5;

// One proposal per source entry that has a binding in `added` or `changed`,
// in source order. Only target commands with a key are candidates. Matches
// are assigned strongest first over the whole profile (confidence, then
// score; ties go to the earlier entry, then to the entry's better match),
// each target (identified by its key) to at most one entry.
std::vector<TransferProposal> ProposeTransfer(
    const std::vector<DiffEntry>& source_entries,
    const std::vector<Command>& target_commands, const LinkedNameMap& linked);

// ---- Pair suggestions
// --------------------------------------------------------

struct PairOption {
  std::string right_name;
  Confidence confidence = Confidence::kExact;  // exact or concept
  std::string why;

  bool operator==(const PairOption&) const = default;
};

struct PairSuggestion {
  std::string left_name;
  bool is_axis = false;
  std::vector<PairOption> options;  // 1 to 4, in rank order

  bool operator==(const PairSuggestion&) const = default;
};

inline constexpr size_t kMaxPairOptions = 4;

// Candidate pairs between the keyed commands of two aircraft: for each keyed
// left command, its exact and concept matches among the keyed right commands
// (linked ones and those spelled exactly like it left out), at most 4.
// Suggestions whose first option is exact come first, then by left name in
// locale-aware order.
std::vector<PairSuggestion> SuggestPairs(const std::vector<Command>& left,
                                         const std::vector<Command>& right,
                                         const LinkedNameMap& linked);

// ---- JSON
// --------------------------------------------------------------------
//
//   CommandMatch      {"command": {"name", "key", "isAxis"}, "confidence",
//                      "score", "why"}
//   TransferProposal  {"sourceName", "isAxis", "slots", "match" (or null),
//                      "alternatives"}
//   PairSuggestion    {"leftName", "isAxis", "options": [{"rightName",
//                      "confidence", "why"}]}
Json ToJson(const CommandMatch& match);
Json ToJson(const TransferProposal& proposal);
Json ToJson(const PairSuggestion& suggestion);

}  // namespace stickwise
