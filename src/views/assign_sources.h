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

// The "Start from" drop-down, or null when nothing is offered:
//   {first, groups: [{label, options: [{index, name}]}], hidden (text|null)}
Json StockDropDownJson(const std::vector<StockLayout>& layouts,
                       const StockOffer& offer, std::string_view device_name);

// The unconfirmed-keys note's texts, or nullopt when the note is not shown:
// the seat's derivation was checked and not found safe, that check had
// nothing to compare with, and commands in use without a key have derived
// keys (`unlockable` of them).
struct UnconfirmedKeysNote {
  std::string lead;              // in bold
  std::vector<StyledText> body;  // the runs of the second line
  std::string button;            // "Load a {aircraft} profile…"
};
std::optional<UnconfirmedKeysNote> UnconfirmedKeys(
    const DerivationReport& derivation, const std::vector<Command>& in_use,
    const std::string& aircraft_name);
Json ToJson(const UnconfirmedKeysNote& note);

// The hover hint of "Copy from another aircraft…".
std::vector<StyledText> CopyHint(const std::string& aircraft_name);

// ---- The transfer review

struct TransferReview {
  std::vector<TransferProposal> proposals;
  TransferChoices choices;
  std::string source_label;
};

// "same name", "same thing", "looks similar"; "" for a linked match.
std::string_view ConfidenceLabel(Confidence confidence);

// The review as the page draws it:
//   {title, becomes (the third column's heading), summary: [runs],
//    applyLabel, canApply,
//    rows: [{proposal, controls, source, options: [names], choice (index
//            into options, or null), skipped, confidence, why}],
//    unmatched: {heading, items: [{controls, source}]} | null}
Json TransferReviewJson(const TransferReview& review,
                        const std::string& aircraft_name);

}  // namespace stickwise
