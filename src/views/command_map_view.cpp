/*
 * Holds the state behind the command map tab and turns it into the page's MapState. Open() sets up
 * to two columns and RequestLoads() fills them through the task runner. Intents such as Click(),
 * Drop() and AddTicked() change members, and State() computes the page's picture afresh from them
 * at each call. The user's own pairings live in pairings_, and effective_ is derived from them by
 * SetPairings(), so edits go to the first while rows, statistics and export read the second. Work
 * that finishes later compares a generation, and a token per column, with the current ones before
 * it touches anything.
 */
#include "views/command_map_view.h"

#include <algorithm>
#include <map>

#include "base/text_format.h"
#include "base/text_run.h"
#include "matching/pairings.h"

namespace stickwise {
namespace {

// Only exactly 1 takes the singular, so 0 gives "0 pairings" and 1 gives "1 pairing".
std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Every confidence other than kExact falls into the concept section, so the two sections together
// cover all options without overlap.
SuggestionSection SectionOf(Confidence confidence) {
  return confidence == Confidence::kExact ? SuggestionSection::kExact
                                          : SuggestionSection::kConcept;
}

bool HasName(const LoadedSeat& seat, const std::string& name) {
  return std::any_of(seat.commands.begin(), seat.commands.end(),
                     [&](const Command& c) { return c.name == name; });
}

}  // namespace

// alive_ does two jobs: its value is the generation that Close() raises, and its lifetime is the
// view's. Callbacks hold it only weakly, so they can tell both a closed tab and a destroyed view.
CommandMapView::CommandMapView(SettingsStore& store, Clock& clock,
                               TaskRunner& runner)
    : store_(store),
      clock_(clock),
      runner_(runner),
      alive_(std::make_shared<uint64_t>(0)) {}

CommandMapView::~CommandMapView() {
  if (linked_timer_ != 0) clock_.Cancel(linked_timer_);
  // Dropping the view's own reference makes lock() fail in callbacks that run later, and they
  // return before using `this`.
  alive_.reset();
}

void CommandMapView::Open(SeatSource source) {
  // Closing first raises the generation, so loads begun for an earlier source cannot land in the
  // new columns, which use the same indexes.
  Close();
  source_ = std::move(source);
  for (size_t i = 0; i < source_->aircraft.size() && i < 2; ++i) {
    const AircraftSummary& aircraft = source_->aircraft[i];
    Column column;
    column.module_id = aircraft.id;
    // An aircraft without seats keeps an empty seat_id.
    if (!aircraft.seats.empty()) column.seat_id = aircraft.seats.front().id;
    columns_.push_back(std::move(column));
  }
  SetPairings(ReadPairings(store_));
  // Comes last because it needs both source_ and columns_ in place.
  RequestLoads();
}

void CommandMapView::Close() {
  // Loads and timers still under way find a new generation and do nothing.
  ++*alive_;
  if (linked_timer_ != 0) clock_.Cancel(linked_timer_);
  linked_timer_ = 0;
  source_.reset();
  columns_.clear();
  picked_.reset();
  same_name_.reset();
  notice_.reset();
  just_linked_.clear();
  // pairings_ and effective_ are not cleared here. They keep their last values until Open() reads
  // the store again, and State() does not show them while the tab is closed.
  hide_identical_ = hide_mapped_ = only_mapped_ = false;
  auto_assign_.reset();
}

// The result points into source_, so it holds only until Open() or Close() replaces the source.
// Null means no source or an unknown id.
const AircraftSummary* CommandMapView::Aircraft(
    const std::string& module_id) const {
  if (!source_) return nullptr;
  for (const AircraftSummary& aircraft : source_->aircraft) {
    if (aircraft.id == module_id) return &aircraft;
  }
  return nullptr;
}

// Falls back to the id itself, so messages and labels have some text even for an aircraft that is
// not in the list.
std::string CommandMapView::DisplayName(const std::string& module_id) const {
  const AircraftSummary* aircraft = Aircraft(module_id);
  return aircraft ? aircraft->display_name : module_id;
}

// Having data is not enough: it must be for the aircraft and seat the column wants now. Code that
// reads column.loaded checks this first.
bool CommandMapView::Loaded(const Column& column) const {
  return column.loaded && column.loaded->aircraft.id == column.module_id &&
         column.loaded->seat == column.seat_id;
}

// Can be called after any change, as it starts work only for columns that lack their data and have
// no load under way for the same aircraft and seat. Each column is judged alone, so two columns on
// the same seat load it twice.
void CommandMapView::RequestLoads() {
  if (!source_ || !source_->load) return;
  for (size_t i = 0; i < columns_.size(); ++i) {
    Column& column = columns_[i];
    if (Loaded(column)) continue;
    std::pair<std::string, std::string> wanted = {column.module_id,
                                                  column.seat_id};
    if (column.requested == wanted) continue;
    column.requested = wanted;
    // The newest request owns the column. If seat A was asked with token 1 and seat B with token
    // 2, A's late result carries 1, no longer matches and is dropped.
    const uint64_t token = ++column.token;
    const uint64_t generation = *alive_;
    std::weak_ptr<uint64_t> alive = alive_;
    runner_.Run(
        [this, alive, generation, token, i, wanted, load = source_->load] {
          // Works on captured copies of the ids and the load function, because the columns may
          // change while it runs.
          Result<LoadedSeat> seat = load(wanted.first, wanted.second);
          std::shared_ptr<uint64_t> held = alive.lock();
          if (!held || *held != generation) return;
          runner_.Post([this, alive, generation, token, i,
                        seat = std::move(seat)]() mutable {
            std::shared_ptr<uint64_t> still = alive.lock();
            // Checked a second time because Close() may have run between the end of the load and
            // this posted step.
            if (!still || *still != generation || i >= columns_.size()) return;
            // The column is looked up again by index, since a reference from the time of the
            // request could be stale by now.
            Column& column = columns_[i];
            if (column.token != token) return;  // the column asked again since
            column.requested.reset();
            // A failed load leaves the column on its spinner.
            if (seat && seat->aircraft.id == column.module_id &&
                seat->seat == column.seat_id) {
              column.loaded = std::move(*seat);
            }
            RequestLoads();
          });
        });
  }
}

// The one place where pairings_ and effective_ are assigned, which keeps them in step. Replacing
// effective_ invalidates the group pointers in any Lookup, so a Lookup must not be kept across
// this call.
void CommandMapView::SetPairings(CommandMap pairings) {
  pairings_ = std::move(pairings);
  effective_ = EffectiveCommandMap(pairings_, clock_);
}

// ---- Intents ----------------------------------------------------------------

Status CommandMapView::SetAircraft(size_t column,
                                   const std::string& module_id) {
  if (column >= columns_.size())
    return Error("No column " + std::to_string(column));
  const AircraftSummary* aircraft = Aircraft(module_id);
  if (aircraft == nullptr)
    return Error("No aircraft " + module_id + " in the list");
  // Starting from a new Column is what clears the search, the category, the old data and the
  // record of a pending request.
  Column fresh;
  fresh.module_id = aircraft->id;
  if (!aircraft->seats.empty()) fresh.seat_id = aircraft->seats.front().id;
  // The token carries on instead of restarting at 0. With a load under way as token 1, the new
  // column gets 2 and RequestLoads() makes it 3. From 0 it would reach 1 again and the old result
  // would pass as current.
  fresh.token = columns_[column].token + 1;
  columns_[column] = std::move(fresh);
  RequestLoads();
  return Ok();
}

Status CommandMapView::SetSeat(size_t column, const std::string& seat_id) {
  if (column >= columns_.size())
    return Error("No column " + std::to_string(column));
  Column& c = columns_[column];
  const AircraftSummary* aircraft = Aircraft(c.module_id);
  const bool known =
      aircraft != nullptr &&
      std::any_of(aircraft->seats.begin(), aircraft->seats.end(),
                  [&](const SeatOption& s) { return s.id == seat_id; });
  if (!known)
    return Error("The " + DisplayName(c.module_id) + " has no seat " + seat_id);
  c.seat_id = seat_id;
  // Choosing the seat already shown also discards its data and loads it again. If that same seat
  // is still loading, RequestLoads() leaves the running request alone.
  c.loaded.reset();
  RequestLoads();
  return Ok();
}

Status CommandMapView::SetSearch(size_t column, std::string text) {
  if (column >= columns_.size())
    return Error("No column " + std::to_string(column));
  // Kept as typed, so the search box gets its own text back; ColumnState() trims and lowers a copy
  // for matching.
  columns_[column].query = std::move(text);
  return Ok();
}

Status CommandMapView::SetCategory(size_t column,
                                   std::optional<std::string> category) {
  if (column >= columns_.size())
    return Error("No column " + std::to_string(column));
  // Not checked against the seat's list: a category that no command has simply leaves the column
  // without rows.
  columns_[column].category = std::move(category);
  return Ok();
}

void CommandMapView::SetHideIdentical(bool on) { hide_identical_ = on; }

void CommandMapView::SetHideMapped(bool on) {
  hide_mapped_ = on;
  // With both filters on no row could pass, since one skips commands in a group and the other
  // skips the rest. Turning a filter off leaves the other as it was.
  if (on) only_mapped_ = false;
}

void CommandMapView::SetOnlyMapped(bool on) {
  only_mapped_ = on;
  if (on) hide_mapped_ = false;
}

// Turns a column number and a name into the module and name that pairings are made of. Row intents
// go through here first, so a bad index, an unloaded column or an unknown name ends in an error
// before anything has changed.
Result<GroupMember> CommandMapView::MemberAt(size_t column,
                                             const std::string& name) const {
  if (column >= columns_.size() || !Loaded(columns_[column])) {
    return Error("No loaded column " + std::to_string(column));
  }
  if (!HasName(*columns_[column].loaded, name)) {
    return Error("The " + DisplayName(columns_[column].module_id) +
                 " has no command " + name);
  }
  return GroupMember{columns_[column].module_id, name};
}

// Expects two members of different modules and different names; Click() and Drop() check this
// before calling.
void CommandMapView::Pair(const GroupMember& a, const GroupMember& b) {
  SetPairings(PairCommands(store_, clock_, pairings_, a, b));
  just_linked_ = {a.name, b.name};
  // Must stay below the uses of `a`: from Click() it refers to the value inside picked_, which
  // this destroys.
  picked_.reset();
  // Cancelling the old timer does not stop a clearing step it has already posted. That step
  // carries the old number, say 1, finds 2 here and leaves the new pair's marks alone.
  const uint64_t mine = ++linked_generation_;
  const uint64_t open = *alive_;
  std::weak_ptr<uint64_t> alive = alive_;
  if (linked_timer_ != 0) clock_.Cancel(linked_timer_);
  linked_timer_ = clock_.CallAfter(kJustLinkedMs, [this, alive, open, mine] {
    std::shared_ptr<uint64_t> held = alive.lock();
    if (!held || *held != open) return;  // the tab closed meanwhile
    runner_.Post([this, alive, open, mine] {
      std::shared_ptr<uint64_t> still = alive.lock();
      // A newer pair restarts the period.
      if (still && *still == open && linked_generation_ == mine) {
        just_linked_.clear();
      }
    });
  });
}

Status CommandMapView::Click(size_t column, const std::string& name) {
  Result<GroupMember> member = MemberAt(column, name);
  if (!member) return Error(member.error());
  if (!picked_) {
    // A fresh pick takes away the message left by an earlier click on a same-named command.
    same_name_.reset();
    picked_ = *member;
    return Ok();
  }
  // A second click on the picked row takes the pick back. Module and name are both compared, so a
  // row in another column counts too if that column shows the same aircraft.
  if (*picked_ == *member) {
    picked_.reset();
    return Ok();
  }
  // The pick stays, so the user can go on to the other side.
  if (picked_->module == member->module) return Ok();  // a locked column
  if (picked_->name == member->name) {
    // Nothing is stored for equal names; State() turns this name into the message.
    same_name_ = name;
    picked_.reset();
    return Ok();
  }
  Pair(*picked_, *member);
  return Ok();
}

void CommandMapView::CancelPick() { picked_.reset(); }

Status CommandMapView::Drop(size_t from_column, const std::string& from_name,
                            size_t to_column, const std::string& to_name) {
  Result<GroupMember> from = MemberAt(from_column, from_name);
  if (!from) return Error(from.error());
  Result<GroupMember> to = MemberAt(to_column, to_name);
  if (!to) return Error(to.error());
  // The same two conditions that Click() handles quietly are errors here, as a drop names both
  // ends at once.
  if (from->module == to->module || from->name == to->name) {
    return Error(
        "A command pairs only with another aircraft's, of another name");
  }
  // This also ends any pick that was pending.
  Pair(*from, *to);
  return Ok();
}

Status CommandMapView::Remove(size_t column, const std::string& name) {
  Result<GroupMember> member = MemberAt(column, name);
  if (!member) return Error(member.error());
  SetPairings(RemoveFromMapping(store_, pairings_, *member));
  return Ok();
}

std::string CommandMapView::ClearPrompt() const {
  // Counts the user's own groups only, not those of the effective map.
  const size_t n = pairings_.groups.size();
  return "Delete your own " + Plural(n, "pairing", "pairings") +
         "? The map that ships with the app stays.";
}

void CommandMapView::ClearPairs() {
  SetPairings(ClearPairings(store_));
  picked_.reset();
  // The notice stays until the view closes; no other intent clears it.
  notice_ = "Your own pairings are gone. The shipped map is untouched.";
}

std::string CommandMapView::ExportText() const {
  Json groups = Json::array();
  // Writes the effective map, so the export can hold groups the user did not make. Groups and
  // members keep their order.
  for (const CommandGroup& group : effective_.groups) {
    Json members = Json::array();
    for (const GroupMember& member : group.members) {
      members.push_back(
          Json{{"moduleId", member.module}, {"name", member.name}});
    }
    groups.push_back(Json{{"id", group.id}, {"members", std::move(members)}});
  }
  return Json{{"groups", std::move(groups)}}.dump(2);
}

Status CommandMapView::OpenAutoAssign() {
  // The pointers lead into columns_, which stays unchanged for the rest of the call.
  std::vector<const Column*> loaded;
  for (const Column& column : columns_) {
    if (Loaded(column)) loaded.push_back(&column);
  }
  if (loaded.size() < 2) return Error("Auto-assign needs two loaded columns");
  const Column& left = *loaded[0];
  const Column& right = *loaded[1];
  // Two columns on the same aircraft count as success, but no dialog is made.
  if (left.module_id == right.module_id) return Ok();
  // Built aside and moved in at the end, so opening again replaces the earlier dialog along with
  // its ticks.
  AutoAssign dialog;
  dialog.suggestions =
      SuggestPairs(left.loaded->commands, right.loaded->commands,
                   BuildLinkedNameMap(effective_));
  // The dialog keeps its own modules and labels. If a column changes aircraft while it is open,
  // AddTicked() still links the two aircraft the suggestions were made for.
  dialog.left_module = left.module_id;
  dialog.right_module = right.module_id;
  dialog.left_label = DisplayName(left.module_id);
  dialog.right_label = DisplayName(right.module_id);
  auto_assign_ = std::move(dialog);
  return Ok();
}

void CommandMapView::CloseAutoAssign() { auto_assign_.reset(); }

// Refusing pairs that were not suggested keeps `ticked` a subset of the suggestions, so the number
// on the add button matches what AddTicked() collects. Repeating a tick or an untick is harmless,
// as `ticked` is a set.
Status CommandMapView::Tick(const std::string& left, const std::string& right,
                            bool on) {
  if (!auto_assign_) return Error("Auto-assign is not open");
  for (const PairSuggestion& suggestion : auto_assign_->suggestions) {
    if (suggestion.left_name != left) continue;
    for (const PairOption& option : suggestion.options) {
      if (option.right_name != right) continue;
      if (on) {
        auto_assign_->ticked.insert({left, right});
      } else {
        auto_assign_->ticked.erase({left, right});
      }
      return Ok();
    }
  }
  return Error("No suggestion pairs " + left + " with " + right);
}

Status CommandMapView::TickSection(const std::string& section, bool on) {
  if (!auto_assign_) return Error("Auto-assign is not open");
  const std::optional<SuggestionSection> named =
      EnumFromName<SuggestionSection>(section);
  if (!named) return Error("No section " + section);
  for (const PairSuggestion& suggestion : auto_assign_->suggestions) {
    for (const PairOption& option : suggestion.options) {
      // Sections are decided per option, not per suggestion. A left command with one exact and two
      // concept options has only its exact pair changed by "exact".
      if (SectionOf(option.confidence) != *named) continue;
      if (on) {
        auto_assign_->ticked.insert({suggestion.left_name, option.right_name});
      } else {
        auto_assign_->ticked.erase({suggestion.left_name, option.right_name});
      }
    }
  }
  return Ok();
}

void CommandMapView::ToggleConceptSection() {
  if (auto_assign_) auto_assign_->concept_open = !auto_assign_->concept_open;
}

Status CommandMapView::AddTicked() {
  if (!auto_assign_) return Error("Auto-assign is not open");
  if (auto_assign_->ticked.empty()) return Error("Nothing is ticked");
  std::vector<std::pair<GroupMember, GroupMember>> accepted;
  // In the dialog's order: suggestion by suggestion, option by option.
  for (const PairSuggestion& suggestion : auto_assign_->suggestions) {
    for (const PairOption& option : suggestion.options) {
      // `ticked` is sorted by name, so it serves only as a filter here and the suggestions give
      // the order.
      if (auto_assign_->ticked.count(
              {suggestion.left_name, option.right_name})) {
        accepted.push_back(
            {GroupMember{auto_assign_->left_module, suggestion.left_name},
             GroupMember{auto_assign_->right_module, option.right_name}});
      }
    }
  }
  SetPairings(AcceptSuggestions(store_, clock_, pairings_, accepted));
  auto_assign_.reset();
  return Ok();
}

// ---- State ------------------------------------------------------------------

CommandMapView::Lookup CommandMapView::BuildLookup() const {
  Lookup lookup;
  for (const Column& column : columns_) {
    // Added before the loaded check, so that names[i] belongs to columns_[i] even when a column is
    // still loading.
    std::set<std::string>& names = lookup.names.emplace_back();
    if (!Loaded(column)) continue;
    for (const Command& command : column.loaded->commands) {
      names.insert(command.name);
    }
  }
  for (const CommandGroup& group : effective_.groups) {
    for (const GroupMember& member : group.members) {
      // Keyed by name alone, without the module. The pointer leads into effective_ and is good
      // only while that stays unchanged.
      lookup.group_of[member.name] = &group;  // the last listed wins
    }
  }
  // The addresses are taken only now that names is complete; growing the vector could move the
  // sets and leave them dangling.
  std::vector<const std::set<std::string>*> loaded;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (Loaded(columns_[i])) loaded.push_back(&lookup.names[i]);
  }
  // With a single loaded column, all_of would run over an empty range and answer true, making
  // every name a twin.
  if (loaded.size() >= 2) {
    // A twin must be in every loaded column, so walking the first one's names finds them all.
    for (const std::string& name : *loaded[0]) {
      if (std::all_of(loaded.begin() + 1, loaded.end(),
                      [&](const auto* names) { return names->count(name); })) {
        lookup.twins.insert(name);
      }
    }
  }
  return lookup;
}

// Builds one column's rows: filters each command in the seat's order, stops at the row limit, then
// looks up its counterparts in the other loaded columns. The lookup must come from the same state,
// as names is read by column index.
MapColumn CommandMapView::ColumnState(size_t index,
                                      const Lookup& lookup) const {
  const Column& column = columns_[index];
  MapColumn state;
  state.module_id = column.module_id;
  state.seat_id = column.seat_id;
  state.aircraft = DisplayName(column.module_id);
  if (const AircraftSummary* aircraft = Aircraft(column.module_id)) {
    if (aircraft->seats.size() > 1) state.seats = aircraft->seats;
  }
  state.query = column.query;
  state.category = column.category;
  const bool loaded = Loaded(column);
  state.loaded = loaded;
  // Goes by module, so two columns showing the picked aircraft are both locked.
  const bool locked = picked_ && picked_->module == column.module_id;
  state.locked = locked;
  // Leaves categories and shown_text unset, which tells the page that the column is still loading.
  if (!loaded) return state;
  const LoadedSeat& seat = *column.loaded;
  if (!seat.categories.empty()) {
    std::map<std::string, size_t> counts;
    for (const Command& command : seat.commands) {
      // A command in two categories counts in both, so the entries can add up to more than the
      // "All categories" number. The counts cover the whole seat, whatever the search and filters
      // are.
      for (const std::string& category : command.categories) ++counts[category];
    }
    std::vector<MapCategory>& categories = state.categories.emplace();
    categories.push_back(
        {std::nullopt,
         "All categories (" +
             GroupDigits(static_cast<int64_t>(seat.commands.size())) + ")"});
    // The seat's list sets the order. A category without commands gets 0, because operator[]
    // creates the missing count.
    for (const std::string& category : seat.categories) {
      categories.push_back(
          {category, category + " (" +
                         GroupDigits(static_cast<int64_t>(counts[category])) +
                         ")"});
    }
  }

  const std::string needle = AsciiLowered(Trimmed(column.query));
  size_t shown = 0;
  for (const Command& command : seat.commands) {
    const std::string& name = command.name;
    // A blank search matches everything; otherwise any part of the name will do, with ASCII case
    // ignored.
    if (!needle.empty() &&
        AsciiLowered(name).find(needle) == std::string::npos) {
      continue;
    }
    if (column.category &&
        std::find(command.categories.begin(), command.categories.end(),
                  *column.category) == command.categories.end()) {
      continue;
    }
    auto in_group = lookup.group_of.find(name);
    const CommandGroup* group =
        in_group == lookup.group_of.end() ? nullptr : in_group->second;
    // Both filters ask whether the name is in a group of the effective map, not whether the row
    // counts as mapped. A twin in no group therefore passes the first, and a grouped command is
    // hidden even if its partners are in neither column.
    if (hide_mapped_ && group != nullptr) continue;
    if (only_mapped_ && group == nullptr) continue;
    const bool twin = lookup.twins.count(name) > 0;
    if (hide_identical_ && twin) continue;
    // Comes after the filters, so the limit applies to matching commands only: with 1,000 matches
    // the list ends at 400 and the text reads "400 shown".
    if (shown == kMapRowLimit) break;
    ++shown;

    MapRow row;
    row.name = name;
    if (group != nullptr) row.group = group->id;
    row.twin = twin;
    for (size_t other = 0; other < columns_.size(); ++other) {
      if (other == index || !Loaded(columns_[other])) continue;
      const std::set<std::string>& there = lookup.names[other];
      const std::string aircraft = DisplayName(columns_[other].module_id);
      if (twin && there.count(name)) row.twins.push_back({aircraft, name});
      if (group == nullptr) continue;
      for (const GroupMember& partner : group->members) {
        // Members are matched by name against what the other column has loaded. A partner missing
        // from that seat is not listed, so the same group can give partners for one seat and none
        // for another.
        if (partner.name != name && there.count(partner.name)) {
          row.partners.push_back({aircraft, partner.name});
        }
      }
    }
    const bool selected =
        picked_ && picked_->module == column.module_id && picked_->name == name;
    const bool has_partners = !row.partners.empty();
    row.mapped = twin || has_partners;
    row.selected = selected;
    row.just_linked = std::find(just_linked_.begin(), just_linked_.end(),
                                name) != just_linked_.end();
    // Twins are disabled because equal names need no pair. During a pick, the other rows of the
    // picked module are disabled as well, while the picked row stays enabled so that a click can
    // undo it.
    row.disabled = (twin && !selected) || (locked && !selected);
    // A twin alone cannot be removed, since its match comes from the wording and not from a stored
    // pairing.
    row.removable = has_partners;
    state.rows.push_back(std::move(row));
  }
  state.shown_text = std::to_string(shown) + " shown";
  return state;
}

// auto_assign_ must hold a dialog; State() checks that before calling.
AutoAssignDialog CommandMapView::AutoAssignState() const {
  const AutoAssign& dialog = *auto_assign_;
  const size_t n = dialog.suggestions.size();
  AutoAssignDialog state;
  state.title =
      "Auto-assign: " + Plural(n, "command", "commands") + " with a candidate";
  if (n == 0) {
    state.empty = "Nothing left to suggest between the " + dialog.left_label +
                  " and the " + dialog.right_label +
                  ". Commands worded the same already match without a "
                  "mapping; the rest differ enough that pairing them is a "
                  "judgement call \u2014 which is what the two columns are "
                  "for.";
  } else {
    state.intro = {
        Plain("How " + dialog.left_label + " commands line up with the " +
              dialog.right_label + ". "),
        Bold("Nothing is ticked."),
        Plain(" An accepted pair is treated as fact from then on, in "
              "both directions, and it merges whatever each side was "
              "already linked to \u2014 so a wrong one spreads "
              "further than the row it is on.")};
  }
  for (SuggestionSection id :
       {SuggestionSection::kExact, SuggestionSection::kConcept}) {
    AutoAssignSection section;
    section.id = id;
    // Options are counted apart from items: one left command with three options here adds 1 to the
    // section's count and 3 to its select-all line.
    size_t options_in = 0;
    size_t ticked_in = 0;
    for (const PairSuggestion& suggestion : dialog.suggestions) {
      AutoAssignItem item;
      item.left = suggestion.left_name;
      for (const PairOption& option : suggestion.options) {
        if (SectionOf(option.confidence) != id) continue;
        const bool ticked =
            dialog.ticked.count({suggestion.left_name, option.right_name}) > 0;
        ++options_in;
        ticked_in += ticked ? 1 : 0;
        item.options.push_back({option.right_name, option.why, ticked});
      }
      // A command whose options all belong to the other section is left out here. The
      // possibilities text likewise counts only this section's options.
      if (item.options.empty()) continue;
      const size_t count = item.options.size();
      if (count > 1)
        item.possibilities = std::to_string(count) + " possibilities";
      section.items.push_back(std::move(item));
    }
    const bool exact = id == SuggestionSection::kExact;
    section.label =
        exact ? "Same name once punctuation is ignored" : "Shared concept";
    section.open = exact || dialog.concept_open;
    section.count = static_cast<int64_t>(section.items.size());
    // An empty section reports kNone: without the options_in > 0 test, 0 ticked of 0 would read as
    // all ticked.
    section.select_all = {section.label + " \u2014 select all " +
                              std::to_string(options_in) + " \u00B7 ",
                          std::to_string(ticked_in), " ticked",
                          options_in > 0 && ticked_in == options_in
                              ? TickedState::kAll
                          : ticked_in > 0 ? TickedState::kSome
                                          : TickedState::kNone};
    state.sections.push_back(std::move(section));
  }
  // Index 1 is the concept section by the loop order above. Both sections are added even without
  // suggestions, so it exists.
  state.concept_toggle =
      std::string(dialog.concept_open ? "\u25BE" : "\u25B8") +
      " Worth a look: " + std::to_string(state.sections[1].count) +
      " matched on a shared word";
  state.concept_open = dialog.concept_open;
  const size_t ticked = dialog.ticked.size();
  state.add_label = "Add " + Plural(ticked, "mapping", "mappings");
  state.can_add = ticked > 0;
  return state;
}

// Computes everything from the members and changes none of them. While closed it returns before
// source_ is read and leaves all fields but `open` unset.
MapState CommandMapView::State() const {
  MapState state;
  state.open = is_open();
  if (!is_open()) return state;
  const Lookup lookup = BuildLookup();
  const std::set<std::string>& twins = lookup.twins;
  const CommandMapStats stats = MapStats(effective_);
  state.stats = {GroupDigits(stats.groups), GroupDigits(stats.commands)};
  state.hide_identical = hide_identical_;
  state.hide_identical_label = "Hide identical names (" +
                               GroupDigits(static_cast<int64_t>(twins.size())) +
                               ")";
  state.hide_mapped = hide_mapped_;
  state.only_mapped = only_mapped_;
  size_t loaded = 0;
  for (const Column& column : columns_) loaded += Loaded(column) ? 1 : 0;
  // The same condition OpenAutoAssign() checks before it looks for suggestions.
  state.can_auto_assign = loaded >= 2;
  state.can_export = !effective_.groups.empty();
  // Detached entries count as the user's own changes too, so they allow clearing even without any
  // group.
  state.can_clear = !pairings_.groups.empty() || !pairings_.detached.empty();
  state.clear_prompt = ClearPrompt();
  state.notice = notice_;
  // Sets the outer optional with an empty inner one: the field is then present without a value,
  // instead of being omitted as it is for a closed tab. The picked name and the dialog below work
  // the same way.
  state.same_name.emplace();
  if (same_name_) {
    state.same_name =
        TextRuns{Plain("Both aircraft call it "), Bold(*same_name_),
                 Plain(". Identical wording is matched automatically "
                       "\u2014 there is no pair to make, and none was.")};
  }
  MapStep& step = state.step.emplace();
  if (picked_) {
    std::vector<std::string> others;
    for (const Column& column : columns_) {
      if (column.module_id != picked_->module) {
        const std::string name = DisplayName(column.module_id);
        // Two columns on the same aircraft should name it once.
        if (std::find(others.begin(), others.end(), name) == others.end()) {
          others.push_back(name);
        }
      }
    }
    std::string other_text;
    for (const std::string& name : others) {
      // The sentence already ends in "on the", so two names join as "X or the Y".
      if (!other_text.empty()) other_text += " or the ";
      other_text += name;
    }
    // Happens when every column shows the picked command's aircraft, which leaves no other name to
    // offer.
    if (other_text.empty()) other_text = "other side";
    step.number = 2;
    step.runs = {Plain("Picked "), Bold(picked_->name),
                 Plain(" from the " + DisplayName(picked_->module) +
                       ". Now click what it is called on the "),
                 Bold(other_text), Plain(".")};
  }
  state.picked.emplace();
  if (picked_) state.picked = picked_->name;
  std::vector<MapColumn>& columns = state.columns.emplace();
  for (size_t i = 0; i < columns_.size(); ++i) {
    columns.push_back(ColumnState(i, lookup));
  }
  std::vector<MapAircraft>& aircraft = state.aircraft.emplace();
  for (const AircraftSummary& a : source_->aircraft) {
    aircraft.push_back({a.id, a.display_name});
  }
  state.auto_assign.emplace();
  if (auto_assign_) state.auto_assign = AutoAssignState();
  return state;
}

}  // namespace stickwise
