/*
 * Turns profile text into proposals for another command list, turns the reviewed choices back into
 * profile entries, and separately merges a profile's keys into a command list. Choices pair with
 * proposals by index alone, from InitialChoices through to ApplyTransfer, so reordering or
 * filtering one list means doing the same to the other. LearnFromProfile runs
 * CheckProfileAgreement itself before it touches a derived key. Nothing is kept between calls.
 */
#include "matching/transfer.h"

#include <unordered_map>
#include <utility>

#include "matching/pairings.h"

namespace stickwise {
namespace {

// Used by both CheckProfileAgreement and LearnFromProfile, so an entry that cannot teach a key
// cannot count as agreement either.
bool HasNameAndKey(const DiffEntry& entry) {
  return !entry.name.empty() && !entry.key.empty();
}

// A command's identity for learning: its kind and its name.
struct KindName {
  bool is_axis;
  std::string name;

  // Kind is compared before name, so a key command and an axis command both called "Pitch" are two
  // different map keys.
  bool operator<(const KindName& other) const {
    if (is_axis != other.is_axis) return is_axis < other.is_axis;
    return name < other.name;
  }
};

}  // namespace

TransferStart StartTransfer(std::string_view text, std::string_view file_name,
                            const std::vector<Command>& commands,
                            const CommandMap& pairings, const Clock& clock,
                            const LayoutFinder& find_layout,
                            const CommandMap& shipped) {
  TransferStart start;
  std::string device_file_name = DeviceFileNameOf(file_name);
  DeviceDiff diff = ReadProfile(text, device_file_name);
  // Copied before the early returns, so a status message still comes with the damage.
  start.damage = diff.damage;
  if (diff.entries.empty()) {
    start.status = std::string(file_name) + " has no bindings in it.";
    return start;
  }
  // Calling an empty std::function throws, hence the test. This runs before the proposals are
  // made, so device_id is already set if the second status is returned.
  if (find_layout) start.device_id = find_layout(diff.device_name);
  LinkedNameMap linked =
      BuildLinkedNameMap(EffectiveCommandMap(pairings, clock, shipped));
  start.proposals = ProposeTransfer(diff.entries, commands, linked);
  if (start.proposals.empty()) {
    start.status =
        std::string(file_name) + " has no bindings that could be copied.";
    return start;
  }
  start.source_label =
      diff.device_name.empty() ? device_file_name : diff.device_name;
  return start;
}

TransferChoices InitialChoices(const std::vector<TransferProposal>& proposals) {
  TransferChoices choices;
  choices.reserve(proposals.size());
  for (const TransferProposal& proposal : proposals) {
    // An unmatched proposal still takes a place in the list, which keeps the indexes in step with
    // `proposals`.
    choices.push_back(proposal.match ? std::optional(proposal.match->command)
                                     : std::nullopt);
  }
  return choices;
}

std::vector<DiffEntry> ApplyTransfer(
    const std::vector<TransferProposal>& proposals,
    const TransferChoices& choices) {
  std::vector<DiffEntry> entries;
  // Maps a key to a position in `entries`. A position survives the vector growing; a pointer to an
  // entry would not.
  std::unordered_map<std::string, size_t> entry_of_key;
  for (size_t i = 0; i < proposals.size() && i < choices.size(); ++i) {
    const std::optional<Command>& choice = choices[i];
    if (!choice || !choice->key) continue;
    // For a new key, entries.size() is the index its entry is about to get; for a known key
    // nothing is inserted and the earlier index comes back. With keys d3002, a2001, d3002, the
    // third choice adds to entry 0.
    auto [it, added] = entry_of_key.try_emplace(*choice->key, entries.size());
    if (added) {
      DiffEntry entry;
      entry.key = *choice->key;
      entry.name = choice->name;
      entry.is_axis = choice->is_axis;
      entries.push_back(std::move(entry));
    }
    DiffEntry& entry = entries[it->second];
    std::vector<Binding>& list = choice->is_axis ? entry.changed : entry.added;
    const std::vector<Binding>& slots = proposals[i].slots;
    list.insert(list.end(), slots.begin(), slots.end());
  }
  return entries;
}

TransferSummary SummariseTransfer(
    const std::vector<TransferProposal>& proposals) {
  TransferSummary summary;
  summary.total = static_cast<int>(proposals.size());
  for (const TransferProposal& proposal : proposals) {
    if (!proposal.match) {
      ++summary.unmatched;
      continue;
    }
    // Linked matches have no counter; total minus the other four counts gives their number.
    switch (proposal.match->confidence) {
      case Confidence::kExact:
        ++summary.exact;
        break;
      case Confidence::kConcept:
        ++summary.conceptual;
        break;
      case Confidence::kSimilar:
        ++summary.similar;
        break;
      case Confidence::kLinked:
        break;
    }
  }
  return summary;
}

ProfileAgreement CheckProfileAgreement(
    const std::map<std::string, std::string>& derived,
    const std::vector<DiffEntry>& entries) {
  ProfileAgreement agreement;
  for (const DiffEntry& entry : entries) {
    if (!HasNameAndKey(entry)) continue;
    auto it = derived.find(entry.name);
    if (it == derived.end()) continue;
    if (it->second == entry.key) {
      ++agreement.agreed;
    } else {
      ++agreement.disagreed;
    }
  }
  // 4 agreed with 1 disagreed is not safe, and neither is 3 agreed with none disagreed.
  agreement.safe =
      agreement.disagreed == 0 && agreement.agreed >= kAgreementThreshold;
  return agreement;
}

LearnedCommands LearnFromProfile(
    const std::vector<Command>& seat_commands,
    const std::vector<DiffEntry>& learned,
    const std::map<std::string, std::string>* derived) {
  // (kind, name) → the first entry of that kind and name, in entry order.
  std::map<KindName, const DiffEntry*> index;
  // Keeps the profile's order for the commands added below, since the map iterates by kind and
  // name. The pointers refer into `learned`, which must stay unchanged meanwhile.
  std::vector<const DiffEntry*> index_order;
  for (const DiffEntry& entry : learned) {
    if (!HasNameAndKey(entry)) continue;
    if (index.try_emplace(KindName{entry.is_axis, entry.name}, &entry).second) {
      index_order.push_back(&entry);
    }
  }

  LearnedCommands result;
  result.commands = seat_commands;
  std::map<KindName, bool> in_seat;
  for (Command& command : result.commands) {
    KindName id{command.is_axis, command.name};
    auto it = index.find(id);
    if (it == index.end()) continue;
    // Marked before the key check, so a seat command that keeps its own key is not added again as
    // a discovered one.
    in_seat[id] = true;
    if (command.key) continue;
    command.key = it->second->key;
    command.key_source = KeySource::kUser;
    ++result.keyed;
  }
  for (const DiffEntry* entry : index_order) {
    if (in_seat.count(KindName{entry->is_axis, entry->name})) continue;
    Command command;
    command.name = entry->name;
    command.categories = {kFromYourProfileCategory};
    command.key = entry->key;
    command.key_source = KeySource::kUser;
    command.is_axis = entry->is_axis;
    result.commands.push_back(std::move(command));
    ++result.discovered;
  }

  // Runs last so that seat and profile keys win: only commands still without a key are filled, and
  // they count as neither keyed nor discovered.
  if (derived != nullptr && !derived->empty() &&
      CheckProfileAgreement(*derived, learned).safe) {
    for (Command& command : result.commands) {
      if (command.key) continue;
      auto it = derived->find(command.name);
      if (it == derived->end()) continue;
      // front() is undefined on an empty string, so emptiness is tested first. A derived "a6" fits
      // an axis command, while "d7" leaves it without a key.
      bool axis_key = !it->second.empty() && it->second.front() == 'a';
      if (axis_key != command.is_axis) continue;
      command.key = it->second;
      command.key_source = KeySource::kDerived;
    }
  }
  return result;
}

Json ToJson(const TransferSummary& summary) {
  Json json = Json::object();
  json["total"] = summary.total;
  json["exact"] = summary.exact;
  // `concept` is a C++20 keyword, so the field cannot share the JSON name.
  json["concept"] = summary.conceptual;
  json["similar"] = summary.similar;
  json["unmatched"] = summary.unmatched;
  return json;
}

}  // namespace stickwise
