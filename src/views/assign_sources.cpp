/*
 * Turns loaded profiles, stock layouts, key checks and transfer reviews into the notes, menus and
 * rows the assign view shows. The functions keep no state: each reads its arguments and returns a
 * new value, and an optional result is nullopt when there is nothing to show. OfferStockLayouts
 * sorts layout indices into groups and StockDropDownOf words them, so both calls need the same
 * layout list and device name.
 */
#include "views/assign_sources.h"

#include <cctype>
#include <set>

#include "base/text_format.h"
#include "controllers/device_catalogue.h"

namespace stickwise {
namespace {

constexpr char kDot[] = " \u00B7 ";

// Lower case, letters and digits only: "Saitek X-56 Stick" → "saitekx56stick".
std::string Normalised(std::string_view name) {
  std::string out;
  // The byte is read as unsigned because std::isalnum and std::tolower are undefined for negative
  // values, which non-ASCII bytes can have in a signed char.
  for (unsigned char c : name) {
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  }
  return out;
}

// Containment counts in either direction, so a layout named "X-56 Stick" fits the device "Saitek
// X-56 Stick": "x56stick" lies inside "saitekx56stick".
bool MadeFor(std::string_view layout_name, std::string_view device_name) {
  const std::string a = Normalised(layout_name);
  const std::string b = Normalised(device_name);
  // An empty string is found inside every string, so without this test a name with no letters or
  // digits would fit every device.
  if (a.empty() || b.empty()) return a == b;
  return a == b || a.find(b) != std::string::npos ||
         b.find(a) != std::string::npos;
}

std::string ShortDeviceName(std::string_view device_name) {
  constexpr std::string_view kMaker = "Saitek Pro Flight ";
  if (device_name.substr(0, kMaker.size()) == kMaker) {
    device_name.remove_prefix(kMaker.size());
  }
  return std::string(device_name);
}

}  // namespace

std::string TooLargeMessage(const std::string& file_name) {
  return file_name + " is larger than 16 MB, too large to be a profile.";
}

// Collects up to two sentences: one on the device when no layout was found for the profile, one on
// how many entries name a command of this seat. Neither changes the bindings.
std::optional<std::string> LoadedProfileStatus(
    const std::vector<DiffEntry>& entries, const std::string& profile_device,
    bool layout_found, const std::string& open_device,
    const std::string& aircraft_name,
    const std::vector<Command>& seat_commands) {
  std::vector<std::string> sentences;
  if (!layout_found) {
    const std::optional<DeviceKind> profile_kind = DeviceKindOf(profile_device);
    const std::optional<DeviceKind> open_kind = DeviceKindOf(open_device);
    // The stronger warning needs both kinds to be known and different; an unknown kind on either
    // side falls to the milder text below.
    if (profile_kind && open_kind && *profile_kind != *open_kind) {
      sentences.push_back(
          "\"" + profile_device + "\" looks like a " +
          std::string(DeviceKindName(*profile_kind)) + " profile, but the " +
          open_device +
          " is open. Its bindings have been loaded anyway, and they will not "
          "line up \u2014 switch Device in the sidebar, or clear them.");
    } else {
      sentences.push_back(
          "The filename \"" + profile_device +
          "\" does not name a device we recognise, so the bindings were "
          "loaded onto the " +
          open_device +
          " you already had selected. If that is wrong, change Device in the "
          "sidebar \u2014 the bindings stay.");
    }
  }
  std::set<std::string> names;
  for (const Command& command : seat_commands) names.insert(command.name);
  size_t known = 0;
  // Entries match by name alone, and the set adds 0 or 1 per entry, so two entries with the same
  // name count twice, as they do in the total.
  for (const DiffEntry& entry : entries) known += names.count(entry.name);
  const std::string total = std::to_string(entries.size());
  if (known == 0) {
    sentences.push_back("None of its " + total + " commands belong to the " +
                        aircraft_name +
                        ". This looks like a profile for a different "
                        "aircraft.");
  } else if (known * 2 < entries.size()) {
    // Reached when under half are known: 2 of 5 gives 4 < 5 and warns, while 3 of 6 gives 6 < 6
    // and stays quiet.
    sentences.push_back("Only " + std::to_string(known) + " of " + total +
                        " commands belong to the " + aircraft_name +
                        "; the rest are kept but will not appear on the "
                        "schematic.");
  }
  if (sentences.empty()) return std::nullopt;
  return Joined(sentences, " ");
}

// Puts each index in one group at most, testing the name before the kind. When the device's kind
// is unknown, every layout that does not fit by name is only counted as hidden.
StockOffer OfferStockLayouts(const std::vector<StockLayout>& layouts,
                             std::string_view device_name) {
  StockOffer offer;
  const std::optional<DeviceKind> kind = DeviceKindOf(device_name);
  for (size_t i = 0; i < layouts.size(); ++i) {
    if (MadeFor(layouts[i].name, device_name)) {
      offer.made.push_back(i);
    } else if (kind && DeviceKindOf(layouts[i].name) == kind) {
      offer.other.push_back(i);
    } else {
      ++offer.hidden;
    }
  }
  return offer;
}

std::optional<StockDropDown> StockDropDownOf(
    const std::vector<StockLayout>& layouts, const StockOffer& offer,
    std::string_view device_name) {
  if (offer.empty()) return std::nullopt;
  StockDropDown drop_down;
  auto group = [&](const char* label, const std::vector<size_t>& indices) {
    if (indices.empty()) return;
    StockDropDown::Group& added = drop_down.groups.emplace_back();
    added.label = label;
    // Each option carries its index in the full list, not its place in the group, so a pick still
    // identifies the layout after grouping.
    for (size_t i : indices) added.options.push_back({i, layouts[i].name});
  };
  group("Made for your device", offer.made);
  group(DeviceKindOf(device_name) == DeviceKind::kThrottle ? "Other throttles"
                                                           : "Other sticks",
        offer.other);
  drop_down.first =
      offer.made.empty()
          ? "ED layouts \u2014 none for your " + ShortDeviceName(device_name)
          : std::string("Eagle Dynamics layout\u2026");
  if (offer.hidden > 0) {
    drop_down.hidden = std::to_string(offer.hidden) +
                       " more, for other kinds of device \u2014 hidden";
  }
  return drop_down;
}

// Offers the note only when the check ran, is not marked safe and has neither agreements nor
// disagreements, and when loading a profile could unlock something.
std::optional<UnconfirmedKeysNote> UnconfirmedKeys(
    const DerivationReport& derivation, const std::vector<Command>& in_use,
    const std::string& aircraft_name) {
  if (derivation.state != DerivationReport::State::kChecked) return {};
  const DerivationCheck& check = derivation.check;
  if (check.safe || check.agreed > 0 || check.disagreed > 0) return {};
  size_t bindable = 0;
  size_t unlockable = 0;
  for (const Command& command : in_use) {
    if (command.key) {
      ++bindable;
    } else if (derivation.derived.by_name.count(command.name) > 0) {
      // Commands with neither a key nor a derived entry count only in the total: of 10 commands, 6
      // with keys and 3 derived read as "6 of 10" and "3 more".
      ++unlockable;
    }
  }
  if (unlockable == 0) return {};
  UnconfirmedKeysNote note;
  note.lead = GroupDigits(static_cast<int64_t>(bindable)) + " of the " +
              aircraft_name + "'s " +
              GroupDigits(static_cast<int64_t>(in_use.size())) +
              " commands can be assigned right now \u2014 but " +
              GroupDigits(static_cast<int64_t>(unlockable)) +
              " more are one click away.";
  note.body = {
      Plain("This module ships no profiles of its own, so nothing can confirm "
            "our reading of its command identifiers, and an unconfirmed key "
            "produces a binding DCS silently ignores. A profile "),
      {"you", TextStyle::kItalic},
      Plain(" made was written by DCS itself, which is proof enough: "),
      Bold("Load bindings\u2026"),
      Plain(" with any " + aircraft_name + " profile from "),
      Code("Saved\u00A0Games"),
      Plain(" and, if its keys agree with ours, the rest unlock."),
  };
  note.button = "Load a " + aircraft_name + " profile\u2026";
  return note;
}

TextRuns CopyHint(const std::string& aircraft_name) {
  return {Bold("Reuse a layout you already fly."),
          Plain(" Load a profile from a different aircraft and it finds the "
                "matching commands on the " +
                aircraft_name +
                ", keeping each one on the same button \u2014 so if chaff was "
                "on Button I, it stays on Button I. "),
          {"Matching is by name and aircraft word things differently, so you "
           "review every row before anything is applied.",
           TextStyle::kItalic}};
}

std::string_view ConfidenceLabel(Confidence confidence) {
  switch (confidence) {
    case Confidence::kExact:
      return "same name";
    case Confidence::kConcept:
      return "same thing";
    case Confidence::kSimilar:
      return "looks similar";
    case Confidence::kLinked:
      return "";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

namespace {

std::string ControlsOf(const TransferProposal& proposal) {
  std::vector<std::string> names;
  for (const Binding& slot : proposal.slots) names.push_back(slot.key);
  return Joined(names, ", ");
}

}  // namespace

// Splits the proposals into rows with a drop-down and a list without a match, then builds the
// totals and the button from them.
TransferReviewState TransferReviewOf(const TransferReview& review,
                                     const std::string& aircraft_name) {
  const TransferSummary summary = SummariseTransfer(review.proposals);
  TransferReviewState state;
  std::vector<TransferReviewState::Unmatched> unmatched;
  size_t chosen = 0;
  for (size_t i = 0; i < review.proposals.size(); ++i) {
    const TransferProposal& proposal = review.proposals[i];
    if (!proposal.match) {
      unmatched.push_back({ControlsOf(proposal), proposal.source_name});
      continue;
    }
    // The match comes first and the alternatives follow, the same numbering ChooseTransferTarget
    // takes. The pointers refer into the review, which outlives them.
    std::vector<const CommandMatch*> options = {&*proposal.match};
    for (const CommandMatch& other : proposal.alternatives) {
      options.push_back(&other);
    }
    // A proposal beyond the end of the choices is treated as skipped.
    const std::optional<Command>& choice =
        i < review.choices.size() ? review.choices[i] : std::nullopt;
    TransferReviewState::Row& row = state.rows.emplace_back();
    for (size_t o = 0; o < options.size(); ++o) {
      row.options.push_back(options[o]->command.name);
      // The first equal option wins if the same command is listed twice.
      if (choice && !row.choice && options[o]->command == *choice) {
        row.choice = o;
      }
    }
    // A chosen command without a key still shows as chosen, but does not count towards the
    // button's number or enable it.
    if (choice && choice->key) ++chosen;
    // Unmatched proposals get no row, so row and proposal numbers can differ: if proposal 1 has no
    // match, the second row belongs to proposal 2.
    row.proposal = i;
    row.controls = ControlsOf(proposal);
    row.source = proposal.source_name;
    row.skipped = !choice.has_value();
    row.confidence = ConfidenceLabel(proposal.match->confidence);
    row.why = proposal.match->why;
  }
  state.damage = review.damage;
  state.title = "Copy bindings to the " + aircraft_name;
  state.becomes = "Becomes (" + aircraft_name + ")";
  state.summary = {
      Plain("From "), Bold(review.source_label),
      Plain(kDot + std::to_string(summary.exact) + " same name, " +
            std::to_string(summary.conceptual) + " same thing, " +
            std::to_string(summary.similar) + " similar, " +
            std::to_string(summary.unmatched) + " with no equivalent")};
  state.apply_label = "Apply " + std::to_string(chosen) +
                      (chosen == 1 ? " binding" : " bindings");
  state.can_apply = chosen > 0;
  if (!unmatched.empty()) {
    // Braces evaluate left to right, so the heading reads the size before the list is moved away.
    state.unmatched = TransferReviewState::UnmatchedList{
        "No equivalent on the " + aircraft_name + " (" +
            std::to_string(unmatched.size()) + ")",
        std::move(unmatched)};
  }
  return state;
}

}  // namespace stickwise
