// Reusing a profile the user already has.
//
// Layout transfer: a profile made for aircraft A becomes bindings for the
// open aircraft B. Every control stays where it was; only the command behind
// it changes, to the matcher's proposal (or the user's choice) among B's
// commands.
//
// Learning from the user's profile: a profile the simulator wrote for the
// open aircraft proves the profile keys it holds. Its keys fill commands the
// loader left without a key, its unknown commands join the list, and when
// its keys agree with the keys derived from the module's files, the other
// derived keys are trusted too.
//
// Pure functions over values; thread-safe.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "data/command.h"
#include "data/profile_format.h"
#include "matching/command_map.h"
#include "matching/matcher.h"

namespace stickwise {

// ---- Starting a transfer
// --------------------------------------------------------

// The device layout id for a profile's device name, or nullopt when no
// layout fits (the device catalogue's lookup).
using LayoutFinder =
    std::function<std::optional<std::string>(const std::string& device_name)>;

// What the view does after the user picked a profile to copy from.
struct TransferStart {
  // Set when no review opens: "{file name} has no bindings in it." or
  // "{file name} has no bindings that could be copied.".
  std::optional<std::string> status;
  // The layout to switch the view to before reviewing (an ordinary device
  // change), or nullopt to stay. May be set together with the second status
  // message: the device change stands even then.
  std::optional<std::string> device_id;
  // The proposals to review; empty when `status` is set.
  std::vector<TransferProposal> proposals;
  // Shown as "From {label}": the profile's device name, or the file name
  // without ".diff.lua" when that is empty.
  std::string source_label;
  // Set when the profile stops early: the proposals (or the status) cover
  // only the bindings before the damage.
  std::optional<ProfileDamage> damage;
};

// Parses `text` as the profile file `file_name` (the device name comes from
// the file name without ".diff.lua", any case) and proposes a target among
// `commands` (the command list in use, learned commands included) for every
// bound entry, with the links of EffectiveCommandMap(`pairings`, `clock`,
// `shipped`). `find_layout` may be empty (no device change).
TransferStart StartTransfer(std::string_view text, std::string_view file_name,
                            const std::vector<Command>& commands,
                            const CommandMap& pairings, const Clock& clock,
                            const LayoutFinder& find_layout = {},
                            const CommandMap& shipped = ShippedCommandMap());

// ---- Reviewing and applying
// ----------------------------------------------------

// The user's choice per proposal: the target command, or nullopt (skip).
using TransferChoices = std::vector<std::optional<Command>>;

// Each proposal's automatic match, as the review starts.
TransferChoices InitialChoices(const std::vector<TransferProposal>& proposals);

// The new work: for each proposal in order whose choice is a command with a
// key, its slots (bindings unchanged: control, modifiers, filter) on that
// command, as `changed` for an axis command, `added` for a key command.
// Proposals pointed at one command (by key) share one entry; entries appear
// in the order their first proposal was reached. Choices missing at the end
// of the list count as skip.
std::vector<DiffEntry> ApplyTransfer(
    const std::vector<TransferProposal>& proposals,
    const TransferChoices& choices);

struct TransferSummary {
  int total = 0;
  int exact = 0;
  int conceptual = 0;  // "concept" matches
  int similar = 0;
  int unmatched = 0;  // no automatic match; linked ones count only in total

  bool operator==(const TransferSummary&) const = default;
};

// Counts by the confidence of each proposal's automatic match.
TransferSummary SummariseTransfer(
    const std::vector<TransferProposal>& proposals);

// ---- Learning keys from the user's own profile
// ----------------------------------

inline constexpr char kFromYourProfileCategory[] = "From your profile";
// Agreeing keys (with none disagreeing) that make derived keys trusted.
inline constexpr int kAgreementThreshold = 4;

struct ProfileAgreement {
  int agreed = 0;
  int disagreed = 0;
  bool safe = false;  // no disagreement and at least kAgreementThreshold

  bool operator==(const ProfileAgreement&) const = default;
};

// Compares the keys of `entries` (those with a name and a key whose name the
// map has) with the derived keys of the same names.
ProfileAgreement CheckProfileAgreement(
    const std::map<std::string, std::string>& derived,
    const std::vector<DiffEntry>& entries);

struct LearnedCommands {
  std::vector<Command> commands;  // the command list in use
  int keyed = 0;       // seat commands that got their key from the profile
  int discovered = 0;  // commands added from the profile

  bool operator==(const LearnedCommands&) const = default;
};

// The seat's commands with what `learned` (the entries of the user's own
// profile) proves: a command without a key whose kind (axis or key) and
// name an entry has takes the entry's key (source user); a command that
// already has a key keeps it. Entries that name no seat command of their
// kind become new commands in the category "From your profile". When
// `derived` is given, not empty, and agrees with the entries (safe), every
// command still without a key takes its derived key where the key's kind
// fits (a key beginning with "a" is an axis key), source derived.
LearnedCommands LearnFromProfile(
    const std::vector<Command>& seat_commands,
    const std::vector<DiffEntry>& learned,
    const std::map<std::string, std::string>* derived = nullptr);

// ---- JSON
// ------------------------------------------------------------------------
//
//   TransferSummary  {"total", "exact", "concept", "similar", "unmatched"}
Json ToJson(const TransferSummary& summary);

}  // namespace stickwise
