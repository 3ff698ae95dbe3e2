// The command map tab: two aircraft side by side as columns of commands,
// where the user records which commands are the same thing (pairs), removes
// wrong ones, accepts the matcher's suggestions in bulk and exports the
// whole effective map. Pairings are the user's own (matching/pairings.h),
// stored the moment they change; nothing here touches bindings.
//
// The view is rebuilt each time the tab opens (Open) and forgotten when it
// closes. Seats load off the caller's thread through the TaskRunner; a load
// that comes back after its column changed is dropped and asked again.
//
// Thread safety: none of its own. The owner (App) calls every method and
// every posted change one at a time under its lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "base/settings_store.h"
#include "matching/command_map.h"
#include "matching/matcher.h"
#include "views/window.h"

namespace stickwise {

// A column never lists more rows than this.
inline constexpr size_t kMapRowLimit = 400;
// How long a new pair's two rows stay marked.
inline constexpr int64_t kJustLinkedMs = 1200;

class CommandMapView {
 public:
  // `store`, `clock` and `runner` must outlive the view.
  CommandMapView(SettingsStore& store, Clock& clock, TaskRunner& runner);
  ~CommandMapView();
  CommandMapView(const CommandMapView&) = delete;
  CommandMapView& operator=(const CommandMapView&) = delete;

  // The tab opened on `source`: the first two aircraft on their first seats
  // (one column when there is one aircraft), the pairings read afresh.
  void Open(SeatSource source);
  void Close();
  bool is_open() const { return source_.has_value(); }

  // ---- Intents. Each fails with one message on a request the view cannot
  // carry out (nothing changes then). Columns are numbered from 0.

  // Resets the column: that aircraft on its first seat, empty search, no
  // category.
  Status SetAircraft(size_t column, const std::string& module_id);
  // Keeps the search and the category.
  Status SetSeat(size_t column, const std::string& seat_id);
  Status SetSearch(size_t column, std::string text);
  Status SetCategory(size_t column, std::optional<std::string> category);
  void SetHideIdentical(bool on);
  // "Hide already mapped" and "Only mapped" exclude each other.
  void SetHideMapped(bool on);
  void SetOnlyMapped(bool on);

  // A row clicked: picks, unpicks, pairs with the picked command, or (same
  // name on the other side) says there is nothing to pair.
  Status Click(size_t column, const std::string& name);
  void CancelPick();
  // A row dragged onto a row of another module and name: pairs them.
  Status Drop(size_t from_column, const std::string& from_name,
              size_t to_column, const std::string& to_name);
  // "×": the row's command leaves its mapping (and the shipped groups).
  Status Remove(size_t column, const std::string& name);
  // "Clear my pairs", after the user confirmed ClearPrompt().
  void ClearPairs();
  // "Delete your own {n} pairing? The map that ships with the app stays."
  std::string ClearPrompt() const;
  // The effective map as `command-map.json` holds it: {groups: [{id,
  // members: [{moduleId, name}]}]}, indented by two spaces.
  std::string ExportText() const;

  // "Auto-assign…": suggestions between the first two loaded columns
  // (nothing when both show the same module). Failure: fewer than two
  // loaded columns.
  Status OpenAutoAssign();
  void CloseAutoAssign();
  // One pair's tick; a pair that is not suggested is refused.
  Status Tick(const std::string& left, const std::string& right, bool on);
  // A section's select-all: "exact" or "concept".
  Status TickSection(const std::string& section, bool on);
  void ToggleConceptSection();
  // "Add {n} mappings": links every ticked pair and closes the dialog.
  // Failure: nothing ticked.
  Status AddTicked();

  // ---- State: the `map` slice (see command_map_view.cpp), or {open: false}.
  Json ToJson() const;

  const CommandMap& pairings() const { return pairings_; }

 private:
  struct Column {
    std::string module_id;
    std::string seat_id;
    std::optional<LoadedSeat> loaded;
    std::string query;
    std::optional<std::string> category;
    // The (module, seat) a load is under way for, with its token.
    std::optional<std::pair<std::string, std::string>> requested;
    uint64_t token = 0;
  };
  struct Member {
    size_t column;
    std::string name;
  };
  struct AutoAssign {
    std::vector<PairSuggestion> suggestions;
    std::string left_module, right_module;
    std::string left_label, right_label;
    std::set<std::pair<std::string, std::string>> ticked;
    bool concept_open = false;
  };

  const AircraftSummary* Aircraft(const std::string& module_id) const;
  std::string DisplayName(const std::string& module_id) const;
  bool Loaded(const Column& column) const;
  void RequestLoads();
  void SetPairings(CommandMap pairings);
  void Pair(const GroupMember& a, const GroupMember& b);
  Result<GroupMember> MemberAt(size_t column, const std::string& name) const;
  // What one state's rows look up, built once per state: each column's
  // names (empty while not loaded), each name's group in the effective map
  // (the last listed wins), and the names every loaded column has.
  struct Lookup {
    std::vector<std::set<std::string>> names;
    std::map<std::string, const CommandGroup*> group_of;
    std::set<std::string> twins;
  };
  Lookup BuildLookup() const;
  Json ColumnJson(size_t index, const Lookup& lookup) const;
  Json AutoAssignJson() const;

  SettingsStore& store_;
  Clock& clock_;
  TaskRunner& runner_;
  // Lets timers and loads that outlive a Close (or the view) find out.
  std::shared_ptr<uint64_t> alive_;

  std::optional<SeatSource> source_;
  std::vector<Column> columns_;
  CommandMap pairings_;
  CommandMap effective_;
  std::optional<GroupMember> picked_;
  std::optional<std::string> same_name_;
  std::optional<std::string> notice_;
  std::vector<std::string> just_linked_;
  uint64_t linked_generation_ = 0;
  uint64_t linked_timer_ = 0;  // the clock's id of the marks' timer, or 0
  bool hide_identical_ = false;
  bool hide_mapped_ = false;
  bool only_mapped_ = false;
  std::optional<AutoAssign> auto_assign_;
};

}  // namespace stickwise
