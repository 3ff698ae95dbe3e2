/*
 * Ranks commands by how well their names match a source command, and builds transfer proposals,
 * pair suggestions and their JSON from that ranking. A name is normalised first; its direction,
 * concepts and tokens are then read from that form with the word tables. Engine indexes the
 * targets once, and its Rank method visits only those that can match, grading each as linked,
 * exact, concept or similar. Results stay small index records until Materialize copies the command
 * and writes the reason. Targets point into the commands they were built from, so those must
 * outlive the engine.
 */
#include "matching/matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/text_format.h"
#include "data/locale_order.h"

namespace stickwise {
namespace {

// ---- Vocabulary ------------------------------------------------------------

struct DirectionGroup {
  Direction direction;
  // Compared with the words of a normalised name before any abbreviation is replaced, so short
  // forms such as "dn" and "fwd" have to be listed here too.
  std::vector<std::string_view> phrases;
};

// Order matters, because DirectionOf picks the lowest group index among the words it finds. A name
// ending in "left on" is kLeft (index 2), not kOn (index 6).
const std::vector<DirectionGroup>& DirectionTable() {
  static const std::vector<DirectionGroup> table = {
      {Direction::kUp,
       {"up", "nose up", "raise", "increase", "incr", "inc", "climb", "pull"}},
      {Direction::kDown,
       {"down", "dn", "nose down", "lower", "decrease", "decr", "dec",
        "descend", "push"}},
      {Direction::kLeft,
       {"left", "lt", "ccw", "counterclockwise", "anticlockwise"}},
      {Direction::kRight, {"right", "rt", "cw", "clockwise"}},
      {Direction::kForward, {"forward", "fwd", "front"}},
      {Direction::kAft, {"aft", "back", "backward", "rear"}},
      {Direction::kOn, {"on", "enable", "engage", "open", "extend", "deploy"}},
      {Direction::kOff,
       {"off", "disable", "disengage", "close", "retract", "stow"}},
  };
  return table;
}

struct ConceptRow {
  std::string_view id;
  // Alternatives: one is enough. A term of several words needs all of them in the name, in any
  // order and not necessarily side by side.
  std::vector<std::string_view> terms;
};

// A row's position is its bit in ConceptBits, so the table cannot grow beyond 32 rows. The
// position is also a priority: the lowest shared bit supplies the reason shown. "pitch trim"
// carries both trim-pitch and pitch-axis, and two such names are explained by "trim pitch" because
// that row comes first.
const std::vector<ConceptRow>& ConceptRows() {
  static const std::vector<ConceptRow> rows = {
      {"weapon-release",
       {"weapon release", "weapons release", "pickle", "bomb release",
        "release weapon"}},
      {"gun-trigger",
       {"gun trigger", "trigger", "fire gun", "cannon fire", "gun fire"}},
      {"countermeasures",
       {"countermeasure", "countermeasures", "chaff flare", "chaff", "flare",
        "cmds", "dispense"}},
      {"speedbrake",
       {"speed brake", "speedbrake", "air brake", "airbrake", "dive brake"}},
      {"wheelbrake", {"wheel brake", "wheelbrake", "brakes", "brake lever"}},
      {"gear", {"gear handle", "gear lever", "gear"}},
      {"flaps", {"flap", "flaps"}},
      {"hook", {"arresting hook", "tail hook", "hook"}},
      {"nws", {"nosewheel steering", "nose wheel steering", "nws"}},
      {"trim-pitch",
       {"pitch trim", "trim nose", "elevator trim", "trim pull", "trim push",
        "trim climb", "trim descend"}},
      {"trim-roll", {"roll trim", "aileron trim"}},
      {"trim-yaw", {"yaw trim", "rudder trim"}},
      {"autopilot",
       {"autopilot", "auto pilot", "ap disengage", "paddle switch"}},
      {"radar-elevation",
       {"antenna elevation", "radar elevation", "antenna tilt"}},
      {"target-lock",
       {"lock target", "target lock", "designate", "tdc depress",
        "castle depress"}},
      {"sensor-select",
       {"sensor select", "target management", "tms", "castle switch"}},
      {"display-select", {"display management", "dms", "display select"}},
      {"weapon-select",
       {"weapon select", "missile step", "select weapon", "msl step"}},
      {"master-arm", {"master arm"}},
      {"master-mode", {"master mode"}},
      {"view-zoom", {"zoom view", "fov", "field of view"}},
      {"comms-radio",
       {"radio transmit", "mic switch", "push to talk", "ptt", "comm switch"}},
      {"throttle", {"throttle"}},
      {"pitch-axis", {"pitch"}},
      {"roll-axis", {"roll", "aileron"}},
      {"yaw-axis", {"rudder", "yaw"}},
      {"zoom-axis", {"zoom"}},
      {"collective", {"collective"}},
  };
  return rows;
}

// A set of concepts: bit i is the i-th row of the concept table.
using ConceptBits = uint32_t;

// Applied in one step; the replacement is not looked up again, so each right-hand side has to be
// the final word. This is why "lg" leads straight to "gear".
constexpr std::array<std::pair<std::string_view, std::string_view>, 18>
    kAbbreviations = {{
        {"trimmer", "trim"},
        {"lg", "gear"},
        {"landing", "gear"},
        {"undercarriage", "gear"},
        {"brk", "brake"},
        {"cms", "countermeasure"},
        {"btn", "button"},
        {"sw", "switch"},
        {"lt", "left"},
        {"rt", "right"},
        {"fwd", "forward"},
        {"msl", "missile"},
        {"wpn", "weapon"},
        {"disp", "dispense"},
        {"sel", "select"},
        {"eng", "engine"},
        {"gnd", "ground"},
        {"spd", "speed"},
    }};

// Left out of tokens because they say little about what a command does: with them, "Gear Switch"
// and "Hook Switch" would share one word of three. They still count for concepts, where "paddle
// switch" and "master mode" need them.
constexpr std::array<std::string_view, 16> kStopWords = {
    "the",      "a",      "to",    "of",      "and",      "or",
    "switch",   "button", "lever", "control", "selector", "knob",
    "position", "mode",   "set",   "toggle"};

// The smallest word overlap that counts as similar when no concept is shared. Three common words
// out of five (0.6) pass, one out of two (0.5) does not.
constexpr double kSimilarThreshold = 0.55;
constexpr double kNoDirectionFactor = 0.8;
constexpr char kWhyLinked[] = "You mapped these together";
constexpr char kWhyExact[] = "Identical name";

// Empty pieces between repeated spaces are skipped, so no word is empty. The views point into
// `text` and are valid only as long as it is.
std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The tables above as hash lookups, built once: names are prepared by the
// thousand per transfer, and a linear pass over every table for every word
// cost more than all the comparisons together.
class Vocabulary {
 public:
  // Words of the concept terms, one bit each.
  using WordMask = std::array<uint64_t, 2>;

  // Built on the first call, with the language guaranteeing a single construction even across
  // threads. The object is never deleted, so references to it hold until the program ends.
  static const Vocabulary& Get() {
    static const Vocabulary* vocabulary = new Vocabulary();
    return *vocabulary;
  }

  bool IsStopWord(std::string_view word) const {
    return stop_words_.count(word) != 0;
  }

  // Replaces an abbreviation, then drops a final "s" from words longer than four letters. "flaps"
  // becomes "flap", while "cmds" stays as it is. The result need not be a real word ("depress"
  // gives "depres"); it only has to come out the same on both sides of a comparison, so table
  // terms pass through here as well.
  std::string Canonical(std::string_view word) const {
    auto it = abbreviations_.find(word);
    std::string out(it == abbreviations_.end() ? word : it->second);
    if (out.size() > 4 && out.back() == 's') out.pop_back();
    return out;
  }

  // The direction group (its index in the table) of a single-word entry.
  std::optional<size_t> DirectionOfWord(std::string_view word) const {
    auto it = direction_words_.find(word);
    if (it == direction_words_.end()) return std::nullopt;
    return it->second;
  }

  // The entries of more than one word, with their groups, in table order.
  const std::vector<std::pair<std::vector<std::string>, size_t>>&
  DirectionPhrases() const {
    return direction_phrases_;
  }

  // Expects words that already went through Canonical. For "trimmer switch pull climb" the words
  // are trim, switch, pull and climb; the bits of trim and pull cover the term "trim pull", which
  // sets trim-pitch. Words that occur in no term are ignored.
  ConceptBits ConceptsOfWords(const std::vector<std::string>& canonical) const {
    WordMask mask = {0, 0};
    for (const std::string& word : canonical) {
      auto it = concept_words_.find(word);
      if (it != concept_words_.end())
        mask[it->second / 64] |= uint64_t{1} << (it->second % 64);
    }
    ConceptBits bits = 0;
    for (size_t i = 0; i < term_masks_.size(); ++i) {
      for (const WordMask& term : term_masks_[i]) {
        // True when the name has every word of the term: no bit of the term is left after removing
        // the name's bits, in either half.
        if ((term[0] & ~mask[0]) == 0 && (term[1] & ~mask[1]) == 0) {
          bits |= ConceptBits{1} << i;
          break;
        }
      }
    }
    return bits;
  }

 private:
  // The abbreviations must be filled before the concept terms, because Canonical reads them.
  // Canonical is called directly here, as CanonicalWord would go through Get() while its static
  // object is still being constructed.
  Vocabulary() {
    for (std::string_view word : kStopWords) stop_words_.insert(word);
    for (const auto& [from, to] : kAbbreviations) abbreviations_[from] = to;
    const auto& groups = DirectionTable();
    for (size_t g = 0; g < groups.size(); ++g) {
      for (std::string_view phrase : groups[g].phrases) {
        std::vector<std::string_view> words = SplitWords(phrase);
        if (words.size() == 1) {
          // If two groups listed the same word, the earlier group would keep it, in line with the
          // rule that table order decides.
          direction_words_.try_emplace(phrase, g);
        } else {
          direction_phrases_.push_back(
              {std::vector<std::string>(words.begin(), words.end()), g});
        }
      }
    }
    for (const ConceptRow& row : ConceptRows()) {
      auto& terms = term_masks_.emplace_back();
      for (std::string_view term : row.terms) {
        WordMask mask = {0, 0};
        for (std::string_view word : SplitWords(term)) {
          // A new word receives the number of words stored so far as its bit; a word known from an
          // earlier term keeps its bit.
          auto [it, added] = concept_words_.try_emplace(Canonical(word),
                                                        concept_words_.size());
          mask[it->second / 64] |= uint64_t{1} << (it->second % 64);
        }
        terms.push_back(mask);
      }
    }
    // Two 64-bit words hold every concept word.
    if (concept_words_.size() > 128) std::abort();
  }

  // The views in this and the next two tables refer to string literals, which live as long as the
  // program. concept_words_ owns its strings instead, since Canonical creates them.
  std::unordered_set<std::string_view> stop_words_;
  std::unordered_map<std::string_view, std::string_view> abbreviations_;
  std::unordered_map<std::string_view, size_t> direction_words_;
  std::vector<std::pair<std::vector<std::string>, size_t>> direction_phrases_;
  std::unordered_map<std::string, size_t> concept_words_;
  std::vector<std::vector<WordMask>> term_masks_;  // per concept, per term
};

// Works on all words of the name, stop words and single characters included, unlike
// SortedTokensOf.
ConceptBits ConceptBitsOf(std::string_view normalised) {
  std::vector<std::string> words;
  for (std::string_view word : SplitWords(normalised)) {
    words.push_back(CanonicalWord(word));
  }
  return Vocabulary::Get().ConceptsOfWords(words);
}

// The tokens of a normalised name, sorted and distinct.
std::vector<std::string> SortedTokensOf(std::string_view normalised) {
  std::vector<std::string> tokens;
  for (std::string_view word : SplitWords(normalised)) {
    if (word.size() <= 1 || Vocabulary::Get().IsStopWord(word)) continue;
    // Canonical forms can coincide even when the words differ: "landing gear" yields "gear" twice,
    // which the lines below reduce to one token.
    tokens.push_back(CanonicalWord(word));
  }
  // std::unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(tokens.begin(), tokens.end());
  tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
  return tokens;
}

// The index must be a valid row. Only concept matches carry one; the other kinds store -1 and must
// not get here.
std::string WhyConcept(int concept_index) {
  std::string label(ConceptRows()[concept_index].id);
  std::replace(label.begin(), label.end(), '-', ' ');
  return "Both are \"" + label + "\"";
}

// Halves round up, as the page's percentages do.
std::string WhySimilar(double overlap) {
  // An overlap of 0.625 gives 62.5 + 0.5 = 63, so the text says 63%.
  auto percent = static_cast<long long>(std::floor(overlap * 100 + 0.5));
  return std::to_string(percent) + "% of the words match";
}

// ---- The ranking engine
// ------------------------------------------------------
//
// Targets are prepared once per call: tokens become small integers (ids
// given within the call), with a 64-bit signature of them, so most of the
// comparisons of a transfer (every source entry against every target) end
// after a few integer tests.

struct Target {
  // Not owned. The name inside it also serves as the key of by_name_.
  const Command* command;
  std::string norm;
  std::optional<Direction> direction;
  ConceptBits concepts = 0;
  std::vector<std::string> tokens;  // sorted, distinct
};

// Kept small because Rank may produce many of these and only a few are shown; Materialize turns
// one into a full CommandMatch.
struct RawMatch {
  uint32_t target;  // index into the engine's targets
  Confidence confidence;
  double score;
  int concept_index;  // the first shared concept, for the reason
};

// Confidence decides first and scores matter only between equal confidences. Equal pairs give
// false both ways, as a sort comparison requires; callers add their own tie-break.
bool Stronger(Confidence ca, double sa, Confidence cb, double sb) {
  if (ca != cb) return ca > cb;
  return sa > sb;
}

class Engine {
 public:
  // Each target is stored twice over: packed for the comparison loop, and listed in the postings
  // under every token, concept and name hash by which a source could reach it. Targets are taken
  // in ascending order, so each posting list comes out ascending too.
  explicit Engine(std::vector<Target> targets) : targets_(std::move(targets)) {
    prepared_.reserve(targets_.size());
    for (uint32_t i = 0; i < targets_.size(); ++i) {
      const Target& target = targets_[i];
      Prepared p;
      p.is_axis = target.command->is_axis;
      p.direction = DirectionCode(target.direction);
      p.concepts = target.concepts;
      p.norm_hash = std::hash<std::string>()(target.norm);
      p.token_begin = static_cast<uint32_t>(token_pool_.size());
      for (const std::string& token : target.tokens) {
        // A token seen for the first time receives the next free id, so the ids run from 0 without
        // gaps. Rank relies on this when it numbers unknown words.
        auto [it, added] = token_ids_.try_emplace(
            token, static_cast<uint32_t>(token_ids_.size()));
        token_pool_.push_back(it->second);
        p.signature |= uint64_t{1} << (it->second & 63);
      }
      p.token_count = static_cast<uint32_t>(target.tokens.size());
      // The tokens arrive in alphabetical order, but Overlap needs ascending ids, and the two
      // orders differ as soon as a later target reuses an old token. Only this target's stretch of
      // the pool is sorted.
      std::sort(token_pool_.begin() + p.token_begin, token_pool_.end());
      prepared_.push_back(p);
      by_name_.emplace(target.command->name, i);
      Postings& postings = postings_[p.is_axis ? 1 : 0];
      for (uint32_t t = p.token_begin; t < p.token_begin + p.token_count; ++t) {
        if (postings.by_token.size() <= token_pool_[t]) {
          postings.by_token.resize(token_pool_[t] + 1);
        }
        postings.by_token[token_pool_[t]].push_back(i);
      }
      // Each step clears the lowest set bit, so the loop runs once per concept: for binary 101 it
      // visits bits 0 and 2.
      for (ConceptBits bits = p.concepts; bits != 0; bits &= bits - 1) {
        postings.by_concept[std::countr_zero(bits)].push_back(i);
      }
      postings.by_norm[p.norm_hash].push_back(i);
    }
    // Zero means unvisited, because Rank raises epoch_ to at least 1 before it compares.
    marks_.assign(targets_.size(), 0);
  }

  const Target& target(uint32_t index) const { return targets_[index]; }
  size_t size() const { return targets_.size(); }

  // The matches of one source command, best first; equal matches in target
  // order. Only targets that can match are visited: those linked with the
  // source, of its kind, that share a token or a concept with it or have its
  // normalised name. Not thread-safe (scratch marks); an engine serves one
  // call.
  std::vector<RawMatch> Rank(std::string_view name, bool is_axis,
                             const LinkedNameMap& linked) {
    // The source name goes through the same steps as a target in TargetOf; a difference between
    // the two would make equal names compare as unequal.
    std::string norm = NormalizeName(name);
    std::optional<Direction> direction = DirectionOf(norm);
    ConceptBits concepts = ConceptBitsOf(norm);
    std::vector<uint32_t> tokens;
    uint64_t signature = 0;
    // Words no target has get ids above all known ones. With 50 known tokens, two unknown words
    // become 50 and 51. They enlarge the union in Overlap and so lower the score, but they set no
    // signature bit.
    uint32_t unknown = static_cast<uint32_t>(token_ids_.size());
    for (const std::string& token : SortedTokensOf(norm)) {
      auto it = token_ids_.find(token);
      if (it == token_ids_.end()) {
        tokens.push_back(unknown++);  // matches no target; counts in unions
      } else {
        tokens.push_back(it->second);
        signature |= uint64_t{1} << (it->second & 63);
      }
    }
    // Ids follow the order in which targets introduced them, not the alphabet, so they are sorted
    // again for Overlap.
    std::sort(tokens.begin(), tokens.end());
    uint64_t norm_hash = std::hash<std::string>()(norm);
    std::vector<uint32_t> linked_targets = LinkedTargets(name, linked);

    // A new epoch makes all earlier marks stale at once, which saves clearing the array for each
    // source.
    ++epoch_;
    std::vector<uint32_t> visit;
    // A target can be reached through several lists; the mark lets it into `visit` only once, so
    // it cannot yield two matches.
    auto add = [&](uint32_t i) {
      if (marks_[i] != epoch_) {
        marks_[i] = epoch_;
        visit.push_back(i);
      }
    };
    for (uint32_t i : linked_targets) add(i);
    const Postings& postings = postings_[is_axis ? 1 : 0];
    for (uint32_t token : tokens) {
      // Skips the ids of unknown words, and also known tokens that occur only on targets of the
      // other kind, for which this list may be shorter.
      if (token < postings.by_token.size()) {
        for (uint32_t i : postings.by_token[token]) add(i);
      }
    }
    for (ConceptBits bits = concepts; bits != 0; bits &= bits - 1) {
      for (uint32_t i : postings.by_concept[std::countr_zero(bits)]) add(i);
    }
    // Needed for names that leave neither tokens nor concepts. "Mode Knob" consists of stop words
    // only, so its twin is found through the hash alone.
    if (auto same = postings.by_norm.find(norm_hash);
        same != postings.by_norm.end()) {
      for (uint32_t i : same->second) add(i);
    }

    int8_t source_direction = DirectionCode(direction);
    std::vector<RawMatch> matches;
    for (uint32_t i : visit) {
      const Prepared& p = prepared_[i];
      // The postings are separate per kind, so this turns away linked targets of the other kind: a
      // link does not join an axis to a key command.
      if (p.is_axis != is_axis) continue;
      // Tested before the directions, so a link holds even between names that point opposite ways.
      // The score of 2 is above anything the other kinds reach.
      if (std::binary_search(linked_targets.begin(), linked_targets.end(), i)) {
        matches.push_back({i, Confidence::kLinked, 2, -1});
        continue;
      }
      // Both sides must state a direction for this to reject the target; "Gear Up" is kept apart
      // from "Gear Down" but can still match plain "Gear".
      if (source_direction >= 0 && p.direction >= 0 &&
          source_direction != p.direction) {
        continue;
      }
      // The hash is a quick filter. Different names can share one, so the strings are compared
      // before the match is called exact.
      if (p.norm_hash == norm_hash && targets_[i].norm == norm) {
        matches.push_back({i, Confidence::kExact, 1, -1});
        continue;
      }
      ConceptBits shared = concepts & p.concepts;
      // Without a common signature bit there is no common token. The reverse does not hold, as ids
      // 3 and 67 use the same bit, so the exact count still follows.
      if (shared == 0 && (signature & p.signature) == 0) continue;
      double overlap =
          Overlap(tokens.data(), tokens.size(),
                  token_pool_.data() + p.token_begin, p.token_count);
      if (shared != 0) {
        // A shared concept is worth 0.6 and common words add up to 0.4. "Trimmer Switch -
        // PULL(CLIMB)" and "TRIM Button - NOSE UP" share one token of five, which gives 0.6 + 0.4
        // * 0.2 = 0.68.
        double score = 0.6 + 0.4 * overlap;
        // The source asks for a direction the target does not state. "Gear Up" against "Gear" has
        // overlap 0.5 and score 0.8, reduced here to 0.64. The opposite case, where only the
        // target states one, is not reduced.
        if (source_direction >= 0 && p.direction < 0) {
          score *= kNoDirectionFactor;
        }
        matches.push_back(
            {i, Confidence::kConcept, score, std::countr_zero(shared)});
      } else if (overlap >= kSimilarThreshold) {
        matches.push_back({i, Confidence::kSimilar, overlap, -1});
      }
    }
    // Target order breaks ties, as a stable sort of the matches taken in
    // target order would.
    std::sort(matches.begin(), matches.end(),
              [](const RawMatch& a, const RawMatch& b) {
                if (a.confidence != b.confidence || a.score != b.score) {
                  return Stronger(a.confidence, a.score, b.confidence, b.score);
                }
                // Each target appears at most once, so this makes the order total and the result
                // independent of the order in which targets were visited.
                return a.target < b.target;
              });
    return matches;
  }

  // Copies the whole command, so the match stays valid after the engine and its targets are gone.
  CommandMatch Materialize(const RawMatch& raw) const {
    CommandMatch match;
    match.command = *targets_[raw.target].command;
    match.confidence = raw.confidence;
    match.score = raw.score;
    switch (raw.confidence) {
      case Confidence::kLinked:
        match.why = kWhyLinked;
        break;
      case Confidence::kExact:
        match.why = kWhyExact;
        break;
      case Confidence::kConcept:
        match.why = WhyConcept(raw.concept_index);
        break;
      case Confidence::kSimilar:
        // For similar matches the score is the plain overlap, which is why it can be shown as a
        // percentage.
        match.why = WhySimilar(raw.score);
        break;
    }
    return match;
  }

 private:
  // What the comparison loop reads of a target, packed: a seat's targets
  // stay in the first-level cache.
  struct Prepared {
    uint64_t signature = 0;  // bit (id % 64) of each token id
    uint64_t norm_hash = 0;
    ConceptBits concepts = 0;
    uint32_t token_begin = 0;  // sorted token ids in token_pool_
    uint32_t token_count = 0;
    bool is_axis = false;
    int8_t direction = -1;  // DirectionCode
  };

  static int8_t DirectionCode(std::optional<Direction> direction) {
    // -1 stands for no direction, so callers test for >= 0 before comparing two codes.
    return direction ? static_cast<int8_t>(*direction) : int8_t{-1};
  }

  // Jaccard similarity of two sorted, distinct id lists.
  static double Overlap(const uint32_t* a, size_t na, const uint32_t* b,
                        size_t nb) {
    // Also avoids dividing zero by zero when both lists are empty: two names without tokens do not
    // count as alike.
    if (na == 0 || nb == 0) return 0;
    size_t shared = 0;
    size_t ia = 0;
    size_t ib = 0;
    // Walks both lists in step, which works only because they are ascending and free of
    // duplicates. For {1, 4, 7} and {4, 7, 9} it counts two shared ids, and 2 / (3 + 3 - 2) is
    // 0.5.
    while (ia < na && ib < nb) {
      if (a[ia] < b[ib]) {
        ++ia;
      } else if (b[ib] < a[ia]) {
        ++ib;
      } else {
        ++shared;
        ++ia;
        ++ib;
      }
    }
    return static_cast<double>(shared) / static_cast<double>(na + nb - shared);
  }

  // The targets whose names are in the source's linked set, ascending.
  std::vector<uint32_t> LinkedTargets(std::string_view name,
                                      const LinkedNameMap& linked) const {
    std::vector<uint32_t> indices;
    auto set = linked.find(std::string(name));
    if (set == linked.end()) return indices;
    for (const std::string& linked_name : set->second) {
      // Several targets may bear the same name, and a link applies to all of them.
      auto [first, last] = by_name_.equal_range(linked_name);
      for (auto it = first; it != last; ++it) indices.push_back(it->second);
    }
    // Rank looks targets up in this list with a binary search.
    std::sort(indices.begin(), indices.end());
    return indices;
  }

  std::vector<Target> targets_;
  std::vector<Prepared> prepared_;
  std::vector<uint32_t> token_pool_;
  std::unordered_map<std::string, uint32_t> token_ids_;
  // Targets by what they can share with a source, per kind (key 0, axis 1),
  // each list in target order.
  struct Postings {
    std::vector<std::vector<uint32_t>> by_token;  // by token id
    std::array<std::vector<uint32_t>, 32> by_concept;
    std::unordered_map<uint64_t, std::vector<uint32_t>> by_norm;
  };
  std::array<Postings, 2> postings_;
  std::vector<uint32_t> marks_;  // epoch_ when visited for this source
  uint32_t epoch_ = 0;
  // Keys are views of the names in the callers' commands, not copies.
  std::unordered_multimap<std::string_view, uint32_t> by_name_;
};

// Keeps the address of `command`, so it must be given an element that outlives the target and does
// not move, not a temporary.
Target TargetOf(const Command& command) {
  Target target;
  target.command = &command;
  target.norm = NormalizeName(command.name);
  target.direction = DirectionOf(target.norm);
  target.concepts = ConceptBitsOf(target.norm);
  target.tokens = SortedTokensOf(target.norm);
  return target;
}

// The targets of the commands that have a key, in list order.
std::vector<Target> KeyedTargets(const std::vector<Command>& commands) {
  std::vector<Target> targets;
  targets.reserve(commands.size());
  for (const Command& command : commands) {
    // ProposeTransfer reads the key of each target without checking, and depends on this filter.
    if (command.key) targets.push_back(TargetOf(command));
  }
  return targets;
}

// An entry with neither added nor changed slots has nothing to carry over to another module.
bool HasSlots(const DiffEntry& entry) {
  return !entry.added.empty() || !entry.changed.empty();
}

Json CommandRefJson(const Command& command) {
  Json json = Json::object();
  json["name"] = command.name;
  json["key"] = command.key ? Json(*command.key) : Json(nullptr);
  json["isAxis"] = command.is_axis;
  return json;
}

}  // namespace

// ---- Words
// -------------------------------------------------------------------

std::string NormalizeName(std::string_view name) {
  // "Trimmer Switch - PULL(CLIMB)" becomes "trimmer switch pull climb". Everything that is not a
  // letter or digit only sets pending_space, and the space is written when the next character
  // arrives. That merges runs into one space and leaves none at either end.
  std::string out;
  out.reserve(name.size());
  bool pending_space = false;
  auto emit = [&](char c) {
    if (pending_space && !out.empty()) out.push_back(' ');
    pending_space = false;
    out.push_back(c);
  };
  for (size_t i = 0; i < name.size(); ++i) {
    char c = AsciiLower(name[i]);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      emit(c);
      continue;
    }
    // The two capitals whose lower-case forms begin with an ASCII letter:
    // U+0130 (to "i" and a combining dot) and the Kelvin sign U+212A ("k").
    std::string_view rest = name.substr(i);
    if (rest.starts_with("\xC4\xB0")) {
      emit('i');
      // The combining dot in the lower-case form is not a letter, so it separates words like any
      // other symbol.
      pending_space = true;
      // Skips the second byte of the sequence; the loop's own step passes the first.
      ++i;
      continue;
    }
    if (rest.starts_with("\xE2\x84\xAA")) {
      emit('k');
      i += 2;
      continue;
    }
    pending_space = true;
  }
  return out;
}

std::string_view DirectionName(Direction direction) {
  switch (direction) {
    case Direction::kUp:
      return "up";
    case Direction::kDown:
      return "down";
    case Direction::kLeft:
      return "left";
    case Direction::kRight:
      return "right";
    case Direction::kForward:
      return "forward";
    case Direction::kAft:
      return "aft";
    case Direction::kOn:
      return "on";
    case Direction::kOff:
      return "off";
  }
  return "";
}

std::optional<Direction> DirectionOf(std::string_view normalised) {
  std::vector<std::string_view> words = SplitWords(normalised);
  // Only the last three words can state a direction, since names tend to end with it. In "open
  // left bay door switch" neither "open" nor "left" is read.
  if (words.size() > 3) words.erase(words.begin(), words.end() - 3);
  // The first group in table order that has an entry among the words: the
  // lowest group index over the words and phrases that occur.
  const Vocabulary& vocabulary = Vocabulary::Get();
  std::optional<size_t> best;
  auto consider = [&](size_t group) {
    if (!best || group < *best) best = group;
  };
  for (std::string_view word : words) {
    if (auto group = vocabulary.DirectionOfWord(word)) consider(*group);
  }
  for (const auto& [phrase, group] : vocabulary.DirectionPhrases()) {
    // The bound is written as a sum because subtracting the phrase's length from a shorter name's
    // would wrap around. A two-word phrase is tried at two positions in three words, and not at
    // all in one.
    for (size_t start = 0; start + phrase.size() <= words.size(); ++start) {
      if (std::equal(phrase.begin(), phrase.end(), words.begin() + start)) {
        consider(group);
      }
    }
  }
  if (!best) return std::nullopt;
  return DirectionTable()[*best].direction;
}

std::string CanonicalWord(std::string_view word) {
  return Vocabulary::Get().Canonical(word);
}

// The ids come out in table order and point to static text, so they outlive the name that was
// passed in.
std::vector<std::string_view> ConceptsOf(std::string_view normalised) {
  ConceptBits bits = ConceptBitsOf(normalised);
  std::vector<std::string_view> ids;
  const auto& rows = ConceptRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (bits & (ConceptBits{1} << i)) ids.push_back(rows[i].id);
  }
  return ids;
}

std::set<std::string> TokensOf(std::string_view normalised) {
  std::vector<std::string> tokens = SortedTokensOf(normalised);
  return std::set<std::string>(tokens.begin(), tokens.end());
}

// The same measure as Engine::Overlap, computed on sets of words: {gear, up} and {gear} give 1 /
// (2 + 1 - 1) = 0.5.
double WordOverlap(const std::set<std::string>& a,
                   const std::set<std::string>& b) {
  if (a.empty() || b.empty()) return 0;
  size_t shared = 0;
  for (const std::string& word : a) shared += b.count(word);
  return static_cast<double>(shared) /
         static_cast<double>(a.size() + b.size() - shared);
}

// ---- Matches
// -------------------------------------------------------------------

std::string_view ConfidenceName(Confidence confidence) {
  switch (confidence) {
    case Confidence::kLinked:
      return "linked";
    case Confidence::kExact:
      return "exact";
    case Confidence::kConcept:
      return "concept";
    case Confidence::kSimilar:
      return "similar";
  }
  return "";
}

// Copies the command, unlike TargetOf, so a candidate can be kept independently of the list it
// came from.
MatchCandidate PrepareCandidate(const Command& command) {
  MatchCandidate candidate;
  candidate.command = command;
  candidate.norm = NormalizeName(command.name);
  candidate.direction = DirectionOf(candidate.norm);
  candidate.concepts = ConceptsOf(candidate.norm);
  candidate.tokens = TokensOf(candidate.norm);
  return candidate;
}

std::vector<CommandMatch> RankCandidates(
    std::string_view source_name, bool source_is_axis,
    const std::vector<MatchCandidate>& candidates,
    const LinkedNameMap& linked) {
  // The candidates as given (they may have been prepared by the caller).
  std::vector<Target> targets;
  targets.reserve(candidates.size());
  for (const MatchCandidate& candidate : candidates) {
    Target target;
    // Points into the caller's candidates, which stay in place until the matches have been copied
    // out below.
    target.command = &candidate.command;
    target.norm = candidate.norm;
    target.direction = candidate.direction;
    const auto& rows = ConceptRows();
    for (std::string_view id : candidate.concepts) {
      for (size_t i = 0; i < rows.size(); ++i) {
        // Turns concept ids back into table bits; an id that is not in the table sets none.
        if (rows[i].id == id) target.concepts |= ConceptBits{1} << i;
      }
    }
    target.tokens.assign(candidate.tokens.begin(), candidate.tokens.end());
    targets.push_back(std::move(target));
  }
  Engine engine(std::move(targets));
  std::vector<CommandMatch> matches;
  for (const RawMatch& raw : engine.Rank(source_name, source_is_axis, linked)) {
    matches.push_back(engine.Materialize(raw));
  }
  return matches;
}

// ---- Transfer proposals
// ----------------------------------------------------------

std::vector<TransferProposal> ProposeTransfer(
    const std::vector<DiffEntry>& source_entries,
    const std::vector<Command>& target_commands, const LinkedNameMap& linked) {
  Engine engine(KeyedTargets(target_commands));

  // A target's identity is its key: two commands with one key are one target.
  std::unordered_map<std::string_view, uint32_t> key_ids;
  std::vector<uint32_t> key_of_target(engine.size());
  for (uint32_t i = 0; i < engine.size(); ++i) {
    // The first target with a given key opens a new number and later ones reuse it, so `taken`
    // below needs one flag per distinct key.
    auto [it, added] = key_ids.try_emplace(
        *engine.target(i).command->key, static_cast<uint32_t>(key_ids.size()));
    key_of_target[i] = it->second;
  }

  // Runs parallel to `ranked`: position e in both belongs to the same source entry, and entries
  // without slots appear in neither.
  std::vector<const DiffEntry*> kept;
  std::vector<std::vector<RawMatch>> ranked;
  for (const DiffEntry& entry : source_entries) {
    if (!HasSlots(entry)) continue;
    kept.push_back(&entry);
    ranked.push_back(engine.Rank(entry.name, entry.is_axis, linked));
  }

  // Every (entry, match) pair, strongest first over the whole profile; ties
  // keep entry order, then the entry's own match order.
  struct Pair {
    uint32_t entry;
    uint32_t match;
  };
  std::vector<Pair> pairs;
  for (uint32_t e = 0; e < ranked.size(); ++e) {
    for (uint32_t m = 0; m < ranked[e].size(); ++m) pairs.push_back({e, m});
  }
  // A stable sort is what keeps tied pairs in the order they were collected.
  std::stable_sort(pairs.begin(), pairs.end(), [&](Pair a, Pair b) {
    const RawMatch& ma = ranked[a.entry][a.match];
    const RawMatch& mb = ranked[b.entry][b.match];
    return Stronger(ma.confidence, ma.score, mb.confidence, mb.score);
  });
  // Larger than any match index, so it also differs from every m in the loop that collects
  // alternatives.
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> choice(ranked.size(), kNone);
  std::vector<bool> taken(key_ids.size(), false);
  // A greedy assignment in which each entry and each key is used at most once. If entry A matches
  // key K at 0.9 and entry B matches K at 0.8 and L at 0.7, all with equal confidence, A takes K
  // and B falls back to L.
  for (Pair pair : pairs) {
    if (choice[pair.entry] != kNone) continue;
    uint32_t key = key_of_target[ranked[pair.entry][pair.match].target];
    if (taken[key]) continue;
    taken[key] = true;
    choice[pair.entry] = pair.match;
  }

  std::vector<TransferProposal> proposals;
  proposals.reserve(kept.size());
  for (uint32_t e = 0; e < kept.size(); ++e) {
    const DiffEntry& entry = *kept[e];
    TransferProposal proposal;
    proposal.source_name = entry.name;
    proposal.is_axis = entry.is_axis;
    // Added slots come first, followed by the changed ones; both are carried over.
    proposal.slots = entry.added;
    proposal.slots.insert(proposal.slots.end(), entry.changed.begin(),
                          entry.changed.end());
    if (choice[e] != kNone) {
      proposal.match = engine.Materialize(ranked[e][choice[e]]);
    }
    // Takes the entry's best remaining matches, including targets already assigned to other
    // entries. An entry left without a match can therefore still offer alternatives.
    for (uint32_t m = 0; m < ranked[e].size() &&
                         proposal.alternatives.size() < kMaxAlternatives;
         ++m) {
      if (m != choice[e]) {
        proposal.alternatives.push_back(engine.Materialize(ranked[e][m]));
      }
    }
    proposals.push_back(std::move(proposal));
  }
  return proposals;
}

// ---- Pair suggestions
// ---------------------------------------------------------------

std::vector<PairSuggestion> SuggestPairs(const std::vector<Command>& left,
                                         const std::vector<Command>& right,
                                         const LinkedNameMap& linked) {
  // Only commands with a key take part on the right; the loop below applies the same condition on
  // the left.
  Engine engine(KeyedTargets(right));
  std::vector<PairSuggestion> suggestions;
  for (const Command& command : left) {
    if (!command.key) continue;
    PairSuggestion suggestion;
    for (const RawMatch& raw :
         engine.Rank(command.name, command.is_axis, linked)) {
      if (suggestion.options.size() == kMaxPairOptions) break;
      // Linked targets are passed over because they are already joined, and similar ones because
      // shared words alone are not enough for a suggestion. Neither uses up an option.
      if (raw.confidence != Confidence::kExact &&
          raw.confidence != Confidence::kConcept) {
        continue;
      }
      const Command& target = *engine.target(raw.target).command;
      // Identical spelling on both sides leaves nothing to pair. An exact match that remains
      // differs only in case, spacing or punctuation.
      if (target.name == command.name) continue;
      CommandMatch match = engine.Materialize(raw);
      suggestion.options.push_back(
          {target.name, raw.confidence, std::move(match.why)});
    }
    if (suggestion.options.empty()) continue;
    suggestion.left_name = command.name;
    suggestion.is_axis = command.is_axis;
    suggestions.push_back(std::move(suggestion));
  }
  // Looks at the best option, as Rank returns matches best first. Calling front() is valid because
  // suggestions without options were dropped above.
  auto exact_first = [](const PairSuggestion& s) {
    return s.options.front().confidence == Confidence::kExact;
  };
  // Suggestions led by an exact match come before the rest, each part sorted by left name; equal
  // names keep the order of `left`.
  std::stable_sort(suggestions.begin(), suggestions.end(),
                   [&](const PairSuggestion& a, const PairSuggestion& b) {
                     if (exact_first(a) != exact_first(b)) {
                       return exact_first(a);
                     }
                     return LocaleLess(a.left_name, b.left_name);
                   });
  return suggestions;
}

// ---- JSON
// ------------------------------------------------------------------------

Json ToJson(const CommandMatch& match) {
  Json json = Json::object();
  json["command"] = CommandRefJson(match.command);
  json["confidence"] = ConfidenceName(match.confidence);
  json["score"] = match.score;
  json["why"] = match.why;
  return json;
}

Json ToJson(const TransferProposal& proposal) {
  Json json = Json::object();
  json["sourceName"] = proposal.source_name;
  json["isAxis"] = proposal.is_axis;
  Json slots = Json::array();
  for (const Binding& slot : proposal.slots) slots.push_back(ToJson(slot));
  json["slots"] = std::move(slots);
  // Null tells the reader that no target was free for this entry; the alternatives may still be
  // filled.
  json["match"] = proposal.match ? ToJson(*proposal.match) : Json(nullptr);
  Json alternatives = Json::array();
  for (const CommandMatch& alternative : proposal.alternatives) {
    alternatives.push_back(ToJson(alternative));
  }
  json["alternatives"] = std::move(alternatives);
  return json;
}

Json ToJson(const PairSuggestion& suggestion) {
  Json json = Json::object();
  json["leftName"] = suggestion.left_name;
  json["isAxis"] = suggestion.is_axis;
  // Keeps the ranking order, so the first option is the strongest.
  Json options = Json::array();
  for (const PairOption& option : suggestion.options) {
    Json item = Json::object();
    item["rightName"] = option.right_name;
    item["confidence"] = ConfidenceName(option.confidence);
    item["why"] = option.why;
    options.push_back(std::move(item));
  }
  json["options"] = std::move(options);
  return json;
}

}  // namespace stickwise
