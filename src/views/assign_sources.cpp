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
  for (unsigned char c : name) {
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  }
  return out;
}

bool MadeFor(std::string_view layout_name, std::string_view device_name) {
  const std::string a = Normalised(layout_name);
  const std::string b = Normalised(device_name);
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

StyledText Plain(std::string text) { return {std::move(text), ""}; }
StyledText Bold(std::string text) { return {std::move(text), "bold"}; }

}  // namespace

std::string TooLargeMessage(const std::string& file_name) {
  return file_name + " is larger than 16 MB, too large to be a profile.";
}

std::optional<std::string> LoadedProfileStatus(
    const std::vector<DiffEntry>& entries, const std::string& profile_device,
    bool layout_found, const std::string& open_device,
    const std::string& aircraft_name,
    const std::vector<Command>& seat_commands) {
  std::vector<std::string> sentences;
  if (!layout_found) {
    const std::optional<DeviceKind> profile_kind = DeviceKindOf(profile_device);
    const std::optional<DeviceKind> open_kind = DeviceKindOf(open_device);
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
  for (const DiffEntry& entry : entries) known += names.count(entry.name);
  const std::string total = std::to_string(entries.size());
  if (known == 0) {
    sentences.push_back("None of its " + total + " commands belong to the " +
                        aircraft_name +
                        ". This looks like a profile for a different "
                        "aircraft.");
  } else if (known * 2 < entries.size()) {
    sentences.push_back("Only " + std::to_string(known) + " of " + total +
                        " commands belong to the " + aircraft_name +
                        "; the rest are kept but will not appear on the "
                        "schematic.");
  }
  if (sentences.empty()) return std::nullopt;
  return Joined(sentences, " ");
}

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

Json StockDropDownJson(const std::vector<StockLayout>& layouts,
                       const StockOffer& offer, std::string_view device_name) {
  if (offer.empty()) return nullptr;
  Json groups = Json::array();
  auto group = [&](const char* label, const std::vector<size_t>& indices) {
    if (indices.empty()) return;
    Json options = Json::array();
    for (size_t i : indices) {
      options.push_back(Json{{"index", i}, {"name", layouts[i].name}});
    }
    groups.push_back(Json{{"label", label}, {"options", std::move(options)}});
  };
  group("Made for your device", offer.made);
  group(DeviceKindOf(device_name) == DeviceKind::kThrottle ? "Other throttles"
                                                           : "Other sticks",
        offer.other);
  Json json = Json::object();
  json["first"] =
      offer.made.empty()
          ? "ED layouts \u2014 none for your " + ShortDeviceName(device_name)
          : std::string("Eagle Dynamics layout\u2026");
  json["groups"] = std::move(groups);
  json["hidden"] = offer.hidden > 0
                       ? Json(std::to_string(offer.hidden) +
                              " more, for other kinds of device \u2014 hidden")
                       : Json(nullptr);
  return json;
}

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
      {"you", "italic"},
      Plain(" made was written by DCS itself, which is proof enough: "),
      Bold("Load bindings\u2026"),
      Plain(" with any " + aircraft_name + " profile from "),
      {"Saved\u00A0Games", "code"},
      Plain(" and, if its keys agree with ours, the rest unlock."),
  };
  note.button = "Load a " + aircraft_name + " profile\u2026";
  return note;
}

Json ToJson(const UnconfirmedKeysNote& note) {
  return Json{{"lead", note.lead},
              {"body", ToJson(note.body)},
              {"button", note.button}};
}

std::vector<StyledText> CopyHint(const std::string& aircraft_name) {
  return {Bold("Reuse a layout you already fly."),
          Plain(" Load a profile from a different aircraft and it finds the "
                "matching commands on the " +
                aircraft_name +
                ", keeping each one on the same button \u2014 so if chaff was "
                "on Button I, it stays on Button I. "),
          {"Matching is by name and aircraft word things differently, so you "
           "review every row before anything is applied.",
           "italic"}};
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
  return "";
}

namespace {

std::string ControlsOf(const TransferProposal& proposal) {
  std::vector<std::string> names;
  for (const Binding& slot : proposal.slots) names.push_back(slot.key);
  return Joined(names, ", ");
}

}  // namespace

Json TransferReviewJson(const TransferReview& review,
                        const std::string& aircraft_name) {
  const TransferSummary summary = SummariseTransfer(review.proposals);
  Json rows = Json::array();
  Json unmatched = Json::array();
  size_t chosen = 0;
  for (size_t i = 0; i < review.proposals.size(); ++i) {
    const TransferProposal& proposal = review.proposals[i];
    if (!proposal.match) {
      unmatched.push_back(Json{{"controls", ControlsOf(proposal)},
                               {"source", proposal.source_name}});
      continue;
    }
    std::vector<const CommandMatch*> options = {&*proposal.match};
    for (const CommandMatch& other : proposal.alternatives) {
      options.push_back(&other);
    }
    const std::optional<Command>& choice =
        i < review.choices.size() ? review.choices[i] : std::nullopt;
    Json names = Json::array();
    Json picked = nullptr;
    for (size_t o = 0; o < options.size(); ++o) {
      names.push_back(options[o]->command.name);
      if (choice && picked.is_null() && options[o]->command == *choice) {
        picked = o;
      }
    }
    if (choice && choice->key) ++chosen;
    rows.push_back(
        Json{{"proposal", i},
             {"controls", ControlsOf(proposal)},
             {"source", proposal.source_name},
             {"options", std::move(names)},
             {"choice", picked},
             {"skipped", !choice.has_value()},
             {"confidence", ConfidenceLabel(proposal.match->confidence)},
             {"why", proposal.match->why}});
  }
  Json json = Json::object();
  json["title"] = "Copy bindings to the " + aircraft_name;
  json["becomes"] = "Becomes (" + aircraft_name + ")";
  json["summary"] = ToJson(std::vector<StyledText>{
      Plain("From "), Bold(review.source_label),
      Plain(kDot + std::to_string(summary.exact) + " same name, " +
            std::to_string(summary.conceptual) + " same thing, " +
            std::to_string(summary.similar) + " similar, " +
            std::to_string(summary.unmatched) + " with no equivalent")});
  json["applyLabel"] = "Apply " + std::to_string(chosen) +
                       (chosen == 1 ? " binding" : " bindings");
  json["canApply"] = chosen > 0;
  json["rows"] = std::move(rows);
  json["unmatched"] =
      unmatched.empty()
          ? Json(nullptr)
          : Json{{"heading", "No equivalent on the " + aircraft_name + " (" +
                                 std::to_string(unmatched.size()) + ")"},
                 {"items", std::move(unmatched)}};
  return json;
}

}  // namespace stickwise
