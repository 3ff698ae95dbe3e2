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

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "base/settings_store.h"
#include "base/shape.h"
#include "base/text_run.h"
#include "matching/command_map.h"
#include "matching/matcher.h"
#include "views/window.h"

namespace stickwise {

// A column never lists more rows than this.
inline constexpr size_t kMapRowLimit = 400;
// How long a new pair's two rows stay marked.
inline constexpr int64_t kJustLinkedMs = 1200;

// ---- The map slice, as the page shows it

// The same command in another column (a twin), or a command paired with
// this one there (a partner).
struct MapOther {
  std::string aircraft;  // the column's display name
  std::string name;

  static constexpr const char* kShapeName = "MapOther";
  static auto Fields() {
    return std::tuple(Member("aircraft", &MapOther::aircraft),
                      Member("name", &MapOther::name));
  }
};

// One command of a column.
struct MapRow {
  std::string name;
  std::optional<std::string> group;  // its group's id in the effective map
  bool twin = false;                 // every loaded column has the name
  std::vector<MapOther> twins;
  std::vector<MapOther> partners;
  bool mapped = false;  // a twin, or with partners
  bool selected = false;
  bool just_linked = false;
  bool disabled = false;
  bool removable = false;  // with partners

  static constexpr const char* kShapeName = "MapRow";
  static auto Fields() {
    return std::tuple(
        Member("name", &MapRow::name), Member("group", &MapRow::group),
        Member("twin", &MapRow::twin), Member("twins", &MapRow::twins),
        Member("partners", &MapRow::partners),
        Member("mapped", &MapRow::mapped),
        Member("selected", &MapRow::selected),
        Member("justLinked", &MapRow::just_linked),
        Member("disabled", &MapRow::disabled),
        Member("removable", &MapRow::removable));
  }
};

// One entry of a column's category box; no value for all categories.
struct MapCategory {
  std::optional<std::string> value;
  std::string label;  // "Weapons (12)"

  static auto Fields() {
    return std::tuple(Member("value", &MapCategory::value),
                      Member("label", &MapCategory::label));
  }
};

struct MapColumn {
  std::string module_id;
  std::string seat_id;
  std::string aircraft;           // the display name
  std::vector<SeatOption> seats;  // only with more than one
  std::string query;
  std::optional<std::string> category;
  bool loaded = false;
  bool locked = false;  // the picked command is from this module
  // None while not loaded, or for a seat without categories.
  std::optional<std::vector<MapCategory>> categories;
  std::optional<std::string> shown_text;  // "12 shown"; none while not loaded
  std::vector<MapRow> rows;               // at most kMapRowLimit

  static constexpr const char* kShapeName = "MapColumn";
  static auto Fields() {
    using C = MapColumn;
    return std::tuple(
        Member("moduleId", &C::module_id), Member("seatId", &C::seat_id),
        Member("aircraft", &C::aircraft), Member("seats", &C::seats),
        Member("query", &C::query), Member("category", &C::category),
        Member("loaded", &C::loaded), Member("locked", &C::locked),
        Member("categories", &C::categories),
        Member("shownText", &C::shown_text), Member("rows", &C::rows));
  }
};

// The two sections of the auto-assign dialog, by the confidence of their
// suggestions.
enum class SuggestionSection { kExact, kConcept };

template <>
struct EnumShape<SuggestionSection> {
  static constexpr const char* kName = nullptr;
  static constexpr auto Names() { return std::array{"exact", "concept"}; }
};

// How many of a section's pairs are ticked.
enum class TickedState { kAll, kSome, kNone };

template <>
struct EnumShape<TickedState> {
  static constexpr const char* kName = nullptr;
  static constexpr auto Names() { return std::array{"all", "some", "none"}; }
};

struct AutoAssignOption {
  std::string right;
  std::string why;
  bool ticked = false;

  static auto Fields() {
    return std::tuple(Member("right", &AutoAssignOption::right),
                      Member("why", &AutoAssignOption::why),
                      Member("ticked", &AutoAssignOption::ticked));
  }
};

// One command of the left column with its possible partners.
struct AutoAssignItem {
  std::string left;
  std::optional<std::string> possibilities;  // "3 possibilities"; none for 1
  std::vector<AutoAssignOption> options;

  static auto Fields() {
    return std::tuple(Member("left", &AutoAssignItem::left),
                      Member("possibilities", &AutoAssignItem::possibilities),
                      Member("options", &AutoAssignItem::options));
  }
};

// A section's select-all line: text, the ticked count (set apart) and the
// rest.
struct SelectAllLine {
  std::string text;
  std::string ticked;
  std::string rest;
  TickedState state = TickedState::kNone;

  static auto Fields() {
    return std::tuple(Member("text", &SelectAllLine::text),
                      Member("ticked", &SelectAllLine::ticked),
                      Member("rest", &SelectAllLine::rest),
                      Member("state", &SelectAllLine::state));
  }
};

struct AutoAssignSection {
  SuggestionSection id = SuggestionSection::kExact;
  std::string label;
  bool open = false;
  int64_t count = 0;  // its items
  SelectAllLine select_all;
  std::vector<AutoAssignItem> items;

  static constexpr const char* kShapeName = "AutoAssignSection";
  static auto Fields() {
    using A = AutoAssignSection;
    return std::tuple(Member("id", &A::id), Member("label", &A::label),
                      Member("open", &A::open), Member("count", &A::count),
                      Member("selectAll", &A::select_all),
                      Member("items", &A::items));
  }
};

// The auto-assign dialog: an empty text, or the intro and the sections.
struct AutoAssignDialog {
  std::string title;
  std::optional<std::string> empty;
  std::optional<TextRuns> intro;
  std::string concept_toggle;
  bool concept_open = false;
  std::vector<AutoAssignSection> sections;  // exact, then concept
  std::string add_label;
  bool can_add = false;

  static constexpr const char* kShapeName = "AutoAssign";
  static auto Fields() {
    using A = AutoAssignDialog;
    return std::tuple(
        Member("title", &A::title), Member("empty", &A::empty),
        Member("intro", &A::intro), Member("conceptToggle", &A::concept_toggle),
        Member("conceptOpen", &A::concept_open),
        Member("sections", &A::sections), Member("addLabel", &A::add_label),
        Member("canAdd", &A::can_add));
  }
};

// The effective map's size, as written.
struct MapStatsText {
  std::string groups;
  std::string commands;

  static auto Fields() {
    return std::tuple(Member("groups", &MapStatsText::groups),
                      Member("commands", &MapStatsText::commands));
  }
};

// The step the user is at: 1, pick a command; 2, pick its partner.
struct MapStep {
  int64_t number = 1;
  TextRuns runs;  // empty at step 1

  static auto Fields() {
    return std::tuple(Member("number", &MapStep::number),
                      Member("runs", &MapStep::runs));
  }
};

// The other aircraft a column can show.
struct MapAircraft {
  std::string id;
  std::string name;

  static auto Fields() {
    return std::tuple(Member("id", &MapAircraft::id),
                      Member("name", &MapAircraft::name));
  }
};

// The map slice: only `open` while the tab is not shown; every other field
// is there while it is.
struct MapState {
  bool open = false;
  std::optional<MapStatsText> stats;
  std::optional<bool> hide_identical;
  std::optional<std::string> hide_identical_label;
  std::optional<bool> hide_mapped;
  std::optional<bool> only_mapped;
  std::optional<bool> can_auto_assign;
  std::optional<bool> can_export;
  std::optional<bool> can_clear;
  std::optional<std::string> clear_prompt;
  std::optional<std::optional<std::string>> notice;
  // "Both aircraft call it …", after a click on a twin.
  std::optional<std::optional<TextRuns>> same_name;
  std::optional<MapStep> step;
  std::optional<std::optional<std::string>> picked;  // the picked name
  std::optional<std::vector<MapColumn>> columns;
  std::optional<std::vector<MapAircraft>> aircraft;
  std::optional<std::optional<AutoAssignDialog>> auto_assign;

  static constexpr const char* kShapeName = "MapState";
  static auto Fields() {
    using M = MapState;
    return std::tuple(
        Member("open", &M::open), OmittedWhenEmpty("stats", &M::stats),
        OmittedWhenEmpty("hideIdentical", &M::hide_identical),
        OmittedWhenEmpty("hideIdenticalLabel", &M::hide_identical_label),
        OmittedWhenEmpty("hideMapped", &M::hide_mapped),
        OmittedWhenEmpty("onlyMapped", &M::only_mapped),
        OmittedWhenEmpty("canAutoAssign", &M::can_auto_assign),
        OmittedWhenEmpty("canExport", &M::can_export),
        OmittedWhenEmpty("canClear", &M::can_clear),
        OmittedWhenEmpty("clearPrompt", &M::clear_prompt),
        OmittedWhenEmpty("notice", &M::notice),
        OmittedWhenEmpty("sameName", &M::same_name),
        OmittedWhenEmpty("step", &M::step),
        OmittedWhenEmpty("picked", &M::picked),
        OmittedWhenEmpty("columns", &M::columns),
        OmittedWhenEmpty("aircraft", &M::aircraft),
        OmittedWhenEmpty("autoAssign", &M::auto_assign));
  }
};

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

  // ---- State: the map slice.
  MapState State() const;
  Json ToJson() const { return stickwise::ToJson(State()); }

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
  MapColumn ColumnState(size_t index, const Lookup& lookup) const;
  AutoAssignDialog AutoAssignState() const;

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
