// Where an assign view's work can start from besides an empty device: a
// profile the player already has, a stock layout the module ships, or a
// layout flown on another aircraft (the transfer review). The texts and
// offers built from data live here as pure functions; the view holds the
// state (see AssignView).
//
// Pure functions over values; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shape.h"
#include "base/text_run.h"
#include "data/command_loader.h"
#include "data/profile_saving.h"
#include "matching/matcher.h"
#include "matching/transfer.h"

namespace stickwise {

// Files the page reads for a profile are refused above this size.
inline constexpr size_t kMaxChosenProfileBytes = 16 * 1024 * 1024;

// "{file name} is larger than 16 MB, too large to be a profile."
std::string TooLargeMessage(const std::string& file_name);

// The status message after "Load bindings…" put `entries` (read from a file
// whose device part is `profile_device`) on the work: up to two sentences
// joined by a space, or nullopt when nothing needs saying. `layout_found`:
// the file name named a device layout (which became the device).
// `open_device` is the device open after the load; `seat_commands` the
// seat's list as loaded.
std::optional<std::string> LoadedProfileStatus(
    const std::vector<DiffEntry>& entries, const std::string& profile_device,
    bool layout_found, const std::string& open_device,
    const std::string& aircraft_name,
    const std::vector<Command>& seat_commands);

// The stock layouts offered for the device named `device_name`, as indices
// into `layouts` (sorted by name already): those made for the device, then
// the others of the device's kind; `hidden` counts the rest.
struct StockOffer {
  std::vector<size_t> made;
  std::vector<size_t> other;
  size_t hidden = 0;

  bool empty() const { return made.empty() && other.empty(); }
};
StockOffer OfferStockLayouts(const std::vector<StockLayout>& layouts,
                             std::string_view device_name);

// The "Start from" drop-down: its first (placeholder) entry, the offered
// layouts in groups, and a note on the hidden ones.
struct StockDropDown {
  struct Option {
    size_t index = 0;  // into the seat's stock layouts
    std::string name;
    static auto Fields() {
      return std::tuple(Member("index", &Option::index),
                        Member("name", &Option::name));
    }
  };
  struct Group {
    std::string label;
    std::vector<Option> options;
    static auto Fields() {
      return std::tuple(Member("label", &Group::label),
                        Member("options", &Group::options));
    }
  };
  std::string first;
  std::vector<Group> groups;
  std::optional<std::string> hidden;

  static constexpr const char* kShapeName = "StockDropDown";
  static auto Fields() {
    return std::tuple(Member("first", &StockDropDown::first),
                      Member("groups", &StockDropDown::groups),
                      Member("hidden", &StockDropDown::hidden));
  }
};
// nullopt when nothing is offered.
std::optional<StockDropDown> StockDropDownOf(
    const std::vector<StockLayout>& layouts, const StockOffer& offer,
    std::string_view device_name);

// The unconfirmed-keys note's texts, or nullopt when the note is not shown:
// the seat's derivation was checked and not found safe, that check had
// nothing to compare with, and commands in use without a key have derived
// keys (`unlockable` of them).
struct UnconfirmedKeysNote {
  std::string lead;    // in bold
  TextRuns body;       // the runs of the second line
  std::string button;  // "Load a {aircraft} profile…"

  static constexpr const char* kShapeName = "UnconfirmedKeys";
  static auto Fields() {
    return std::tuple(Member("lead", &UnconfirmedKeysNote::lead),
                      Member("body", &UnconfirmedKeysNote::body),
                      Member("button", &UnconfirmedKeysNote::button));
  }
};
std::optional<UnconfirmedKeysNote> UnconfirmedKeys(
    const DerivationReport& derivation, const std::vector<Command>& in_use,
    const std::string& aircraft_name);

// The hover hint of "Copy from another aircraft…".
TextRuns CopyHint(const std::string& aircraft_name);

// ---- The transfer review

struct TransferReview {
  std::vector<TransferProposal> proposals;
  TransferChoices choices;
  std::string source_label;
  // The notice of a damaged source profile (DamageNotice), if it is one.
  std::optional<std::string> damage;
};

// "same name", "same thing", "looks similar"; "" for a linked match.
std::string_view ConfidenceLabel(Confidence confidence);

// The review as the page draws it: one row per matched proposal with its
// options (the match, then its alternatives) and the choice among them
// (null while skipped), and the proposals without an equivalent.
struct TransferReviewState {
  struct Row {
    size_t proposal = 0;
    std::string controls;
    std::string source;
    std::vector<std::string> options;
    std::optional<size_t> choice;
    bool skipped = false;
    std::string confidence;
    std::string why;
    static constexpr const char* kShapeName = "TransferRow";
    static auto Fields() {
      return std::tuple(
          Member("proposal", &Row::proposal),
          Member("controls", &Row::controls), Member("source", &Row::source),
          Member("options", &Row::options), Member("choice", &Row::choice),
          Member("skipped", &Row::skipped),
          Member("confidence", &Row::confidence), Member("why", &Row::why));
    }
  };
  struct Unmatched {
    std::string controls;
    std::string source;
    static auto Fields() {
      return std::tuple(Member("controls", &Unmatched::controls),
                        Member("source", &Unmatched::source));
    }
  };
  struct UnmatchedList {
    std::string heading;
    std::vector<Unmatched> items;
    static auto Fields() {
      return std::tuple(Member("heading", &UnmatchedList::heading),
                        Member("items", &UnmatchedList::items));
    }
  };
  std::string title;
  std::string becomes;  // the third column's heading
  TextRuns summary;
  std::string apply_label;
  bool can_apply = false;
  std::vector<Row> rows;
  std::optional<UnmatchedList> unmatched;
  // Shown as a warning above the rows: the source profile stops early.
  std::optional<std::string> damage;

  static constexpr const char* kShapeName = "TransferReview";
  static auto Fields() {
    using T = TransferReviewState;
    return std::tuple(
        Member("title", &T::title), Member("becomes", &T::becomes),
        Member("summary", &T::summary), Member("applyLabel", &T::apply_label),
        Member("canApply", &T::can_apply), Member("rows", &T::rows),
        Member("unmatched", &T::unmatched), Member("damage", &T::damage));
  }
};
TransferReviewState TransferReviewOf(const TransferReview& review,
                                     const std::string& aircraft_name);

}  // namespace stickwise
