/*
 * Exercises the functions that bind, unbind, query and tune controls in a list of DiffEntry
 * values, and the dialog shown when a command already sits on another control. Small builders make
 * the commands, bindings and entries, while Show and Plain flatten a result into one string, so a
 * table row can state its whole expected outcome as text. Bind, Unbind and SetFilter hand back a
 * new list, which the tests compare with what went in. The query and filter tests share one
 * fixture and partly address its entries by position. The dialog tests also depend on the control
 * labels of the stick layout in the device catalogue.
 */
#include "controllers/binding_ops.h"

#include <gtest/gtest.h>

namespace stickwise {
namespace {

// A nullopt key gives a command that cannot be bound, which the "without a key" rows rely on. The
// is_axis flag keeps its default here, and AxisCommand sets it afterwards.
Command ButtonCommand(std::string name, std::optional<std::string> key) {
  Command command;
  command.name = std::move(name);
  command.categories = {"Weapons"};
  command.key = std::move(key);
  return command;
}

// Takes a plain string because an axis command without a key is not needed by these tests.
Command AxisCommand(std::string name, std::string key) {
  Command command = ButtonCommand(std::move(name), std::move(key));
  command.is_axis = true;
  return command;
}

// The keys and names of these two commands are spelled out again in the expected strings below, so
// a change here has to be repeated there.
const Command kRelease = ButtonCommand("Weapon Release", "d3001pnilu3001cd2");
const Command kPitch = AxisCommand("Pitch", "a2001cdnil");

// Leaves filter and filter_raw unset, so comparing a result with B(id) also checks that the
// binding carries no filter.
Binding B(std::string key, std::vector<std::string> reformers = {}) {
  Binding binding;
  binding.key = std::move(key);
  binding.reformers = std::move(reformers);
  return binding;
}

// The lists come in the order added, changed, removed; a row that needs only a later one passes {}
// for those before it.
DiffEntry Entry(std::string key, std::string name, bool is_axis,
                std::vector<Binding> added, std::vector<Binding> changed = {},
                std::vector<Binding> removed = {}) {
  DiffEntry entry;
  entry.key = std::move(key);
  entry.name = std::move(name);
  entry.is_axis = is_axis;
  entry.added = std::move(added);
  entry.changed = std::move(changed);
  entry.removed = std::move(removed);
  return entry;
}

// Keeps the order of the list, so expected texts check order too. Reformers and filters are left
// out, so a test that cares about them has to compare Binding values directly.
std::string Keys(const std::vector<Binding>& bindings) {
  std::string out;
  for (const Binding& b : bindings) {
    if (!out.empty()) out += ",";
    out += b.key;
  }
  return out;
}

// The entries in one line: "d1(Fire) +JOY_BTN1,JOY_BTN2 ~JOY_X -JOY_BTN3",
// lists shown only when not empty, "axis" marking axis entries.
std::string Show(const std::vector<DiffEntry>& entries) {
  // An empty list of entries gives an empty string, which is how a row states that nothing is
  // bound.
  std::string out;
  for (const DiffEntry& e : entries) {
    if (!out.empty()) out += " | ";
    out += e.key + "(" + e.name + ")";
    if (e.is_axis) out += " axis";
    if (!e.added.empty()) out += " +" + Keys(e.added);
    if (!e.changed.empty()) out += " ~" + Keys(e.changed);
    if (!e.removed.empty()) out += " -" + Keys(e.removed);
  }
  return out;
}

// Covers which list a new binding lands in. An existing entry decides by its own is_axis flag, and
// the command's flag matters only when a new entry is made: axis entries take the binding in
// changed, the others in added.
TEST(BindingOpsTest, Bind) {
  // A key command whose profile entry keeps its binding in `changed`.
  const std::vector<DiffEntry> from_profile = {
      Entry("d3001pnilu3001cd2", "Weapon Release", false, {}, {B("JOY_BTN3")})};
  struct Case {
    const char* what;
    std::vector<DiffEntry> entries;
    Command command;
    std::string control;
    std::string want;
  };
  // To follow one row: from_profile holds JOY_BTN3 in changed of a key entry. Binding JOY_BTN4
  // puts it in added and leaves the old one where it was, so Show gives "+JOY_BTN4 ~JOY_BTN3".
  // Binding JOY_BTN3 again finds it in changed and adds nothing.
  const Case cases[] = {
      {"a button command goes into added",
       {},
       kRelease,
       "JOY_BTN1",
       "d3001pnilu3001cd2(Weapon Release) +JOY_BTN1"},
      {"an axis command goes into changed",
       {},
       kPitch,
       "JOY_Y",
       "a2001cdnil(Pitch) axis ~JOY_Y"},
      {"a second control joins the same entry",
       {Entry("d3001pnilu3001cd2", "Weapon Release", false, {B("JOY_BTN1")})},
       kRelease,
       "JOY_BTN2",
       "d3001pnilu3001cd2(Weapon Release) +JOY_BTN1,JOY_BTN2"},
      {"the same control twice leaves one binding",
       {Entry("d3001pnilu3001cd2", "Weapon Release", false, {B("JOY_BTN1")})},
       kRelease,
       "JOY_BTN1",
       "d3001pnilu3001cd2(Weapon Release) +JOY_BTN1"},
      {"bound through changed counts as bound", from_profile, kRelease,
       "JOY_BTN3", "d3001pnilu3001cd2(Weapon Release) ~JOY_BTN3"},
      {"a key entry's own list is added, whatever holds the old binding",
       from_profile, kRelease, "JOY_BTN4",
       "d3001pnilu3001cd2(Weapon Release) +JOY_BTN4 ~JOY_BTN3"},
      {"the entry's kind wins over the command's",
       {Entry("d3001pnilu3001cd2", "Weapon Release", true, {},
              {B("JOY_BTN3")})},
       kRelease,
       "JOY_BTN4",
       "d3001pnilu3001cd2(Weapon Release) axis ~JOY_BTN3,JOY_BTN4"},
      {"a new command is appended after the others",
       {Entry("d1", "Gear", false, {B("JOY_BTN1")})},
       kPitch,
       "JOY_Y",
       "d1(Gear) +JOY_BTN1 | a2001cdnil(Pitch) axis ~JOY_Y"},
      {"a command without a key binds nothing",
       {},
       ButtonCommand("Eject", std::nullopt),
       "JOY_BTN1",
       ""},
      {"an empty control id binds nothing", {}, kRelease, "", ""},
  };
  // EXPECT lets the remaining rows run after a failure, and the text in c.what tells which row
  // failed.
  for (const Case& c : cases) {
    std::vector<DiffEntry> got = Bind(c.entries, c.command, c.control);
    EXPECT_EQ(Show(got), c.want) << c.what;
  }

  // Show hides reformers and filters, so one fresh binding is compared as a whole value.
  std::vector<DiffEntry> bound = Bind({}, kRelease, "JOY_BTN1");
  // Fatal, because the next line indexes the first entry and must not run on an empty list.
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].added[0], B("JOY_BTN1"));  // no reformers, no filter
}

// An entry disappears only once its added, changed and removed lists are all empty. A leftover
// removed list keeps it alive, since dropping the entry would lose that removal.
TEST(BindingOpsTest, Unbind) {
  struct Case {
    const char* what;
    std::vector<DiffEntry> entries;
    std::string key;
    std::string control;
    std::string want;
  };
  // In the "Roll" row JOY_X leaves both added and changed; added is then empty, so Show prints no
  // "+" part and only "~JOY_RX" remains. In the row with d1 twice, the first entry empties and
  // goes, while the second survives on JOY_BTN2.
  const Case cases[] = {
      {"the last control drops the entry",
       {Entry("d1", "Gear", false, {B("JOY_BTN1")}),
        Entry("d2", "Flaps", false, {B("JOY_BTN2")})},
       "d1",
       "JOY_BTN1",
       "d2(Flaps) +JOY_BTN2"},
      {"an entry that still lists a removed control stays",
       {Entry("d1", "Gear", false, {B("JOY_BTN1")}, {}, {B("JOY_BTN9")})},
       "d1",
       "JOY_BTN1",
       "d1(Gear) -JOY_BTN9"},
      {"removed from added and changed alike",
       {Entry("a1", "Roll", true, {B("JOY_X")}, {B("JOY_X"), B("JOY_RX")})},
       "a1",
       "JOY_X",
       "a1(Roll) axis ~JOY_RX"},
      {"other commands on the control keep it",
       {Entry("d1", "Gear", false, {B("JOY_BTN1")}),
        Entry("d2", "Flaps", false, {B("JOY_BTN1")})},
       "d1",
       "JOY_BTN1",
       "d2(Flaps) +JOY_BTN1"},
      {"a key listed twice is cleared in both entries",
       {Entry("d1", "Gear", false, {B("JOY_BTN1")}),
        Entry("d1", "Gear", false, {B("JOY_BTN1"), B("JOY_BTN2")})},
       "d1",
       "JOY_BTN1",
       "d1(Gear) +JOY_BTN2"},
      {"an unknown key changes nothing",
       {Entry("d1", "Gear", false, {B("JOY_BTN1")})},
       "d9",
       "JOY_BTN1",
       "d1(Gear) +JOY_BTN1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(Unbind(c.entries, c.key, c.control)), c.want) << c.what;
  }
}

// A small work with one of everything: a shared control, modifiers, a raw
// filter from a profile, a removed binding.
class BindingQueriesTest : public ::testing::Test {
 protected:
  // Tests reach into this list by index: the Pitch entry must stay at position 2, with the raw
  // binding first and the tuned one second in changed. New entries belong at the end.
  BindingQueriesTest() {
    Binding raw = B("JOY_Y");
    // The filter is present only as profile text here, so reading the deadzone of 0.1 requires
    // parsing it.
    raw.filter_raw = "\n\t[\"deadzone\"] = 0.1,\n";
    Binding tuned = B("JOY_RZ");
    tuned.filter = AxisFilter{.deadzone = 0.2};
    entries_ = {
        Entry("d1", "Gear", false, {B("JOY_BTN1")}, {}, {B("JOY_BTN2")}),
        Entry("d2", "Flaps", false,
              {B("JOY_BTN2", {"JOY_BTN5"}), B("JOY_BTN1")}, {B("JOY_BTN3")}),
        Entry("a1", "Pitch", true, {}, {raw, tuned}),
        Entry("d3", "Lights", false, {}, {}, {B("JOY_BTN2")}),
    };
  }
  // The framework builds a new fixture for each test, and tests that need other entries work on a
  // copy.
  std::vector<DiffEntry> entries_;
};

// Rows come back in entry order, one for each command on the control, with its reformers and a
// flag that says whether the binding has a filter.
TEST_F(BindingQueriesTest, BindingsOnControl) {
  EXPECT_EQ(BindingsOnControl(entries_, "JOY_BTN1"),
            (std::vector<BindingOnControl>{{"d1", "Gear", false, {}, false},
                                           {"d2", "Flaps", false, {}, false}}));
  // A control only named in `removed` lists carries nothing.
  EXPECT_EQ(BindingsOnControl(entries_, "JOY_BTN2"),
            (std::vector<BindingOnControl>{
                {"d2", "Flaps", false, {"JOY_BTN5"}, false}}));
  // Filter text that was never parsed already counts as tuned; JOY_RZ below shows the same for a
  // filter held as a value.
  EXPECT_EQ(BindingsOnControl(entries_, "JOY_Y"),
            (std::vector<BindingOnControl>{{"a1", "Pitch", true, {}, true}}));
  EXPECT_TRUE(BindingsOnControl(entries_, "JOY_RZ")[0].tuned);
  EXPECT_TRUE(BindingsOnControl(entries_, "JOY_X").empty());

  // JOY_BTN3 sits in the changed list of d2, so both added and changed count as bound. The last
  // check asks for the same control under d1 and must fail, since the key has to match as well.
  EXPECT_TRUE(IsBound(entries_, "d2", "JOY_BTN3"));
  EXPECT_FALSE(IsBound(entries_, "d1", "JOY_BTN2"));  // removed only
  EXPECT_FALSE(IsBound(entries_, "d1", "JOY_BTN3"));
}

// RemovedOnControl answers with command names, ControlsOfCommand with control ids. The latter
// lists added before changed and does not sort, hence JOY_BTN2 ahead of JOY_BTN1.
TEST_F(BindingQueriesTest, RemovedAndControlsOfCommand) {
  EXPECT_EQ(RemovedOnControl(entries_, "JOY_BTN2"),
            (std::vector<std::string>{"Gear", "Lights"}));
  EXPECT_TRUE(RemovedOnControl(entries_, "JOY_BTN1").empty());
  EXPECT_EQ(ControlsOfCommand(entries_, "d2"),
            (std::vector<std::string>{"JOY_BTN2", "JOY_BTN1", "JOY_BTN3"}));
  // An entry that only removes controls (d3) and a key with no entry at all (d9) give the same
  // empty answer.
  EXPECT_EQ(ControlsOfCommand(entries_, "d3"), std::vector<std::string>{});
  EXPECT_EQ(ControlsOfCommand(entries_, "d9"), std::vector<std::string>{});
}

// Only controls carrying at least two different commands are reported. JOY_BTN2 stays out although
// three entries name it, because two of them only remove it.
TEST_F(BindingQueriesTest, ControlsWithSeveralCommands) {
  std::vector<DiffEntry> entries = entries_;
  // One command naming a control in both lists is one command on it.
  entries.push_back(
      Entry("d4", "Hook", false, {B("JOY_BTN7")}, {B("JOY_BTN7")}));
  // Joins Flaps, which holds JOY_BTN3 in changed, so the sharing is found across the two kinds of
  // list.
  entries.push_back(Entry("d5", "Chute", false, {B("JOY_BTN3")}));
  entries.push_back(Entry("d6", "Canopy", false, {B("JOY_BTN1")}));
  SharedControls shared = ControlsWithSeveralCommands(entries);
  EXPECT_EQ(shared, (SharedControls{{"JOY_BTN1", {"Gear", "Flaps", "Canopy"}},
                                    {"JOY_BTN3", {"Flaps", "Chute"}}}));
  // Pins the JSON form: an array of objects, each with the control first and its command names in
  // entry order.
  EXPECT_EQ(ToJson(shared).dump(),
            R"([{"control":"JOY_BTN1","commands":["Gear","Flaps","Canopy"]},)"
            R"({"control":"JOY_BTN3","commands":["Flaps","Chute"]}])");
}

// Reads a filter from the value if there is one, else from the raw text. A control the command
// does not use, or an unknown key, gives the default filter and no error.
TEST_F(BindingQueriesTest, FilterOfBinding) {
  EXPECT_EQ(FilterOfBinding(entries_, "a1", "JOY_Y").deadzone, 0.1);
  EXPECT_EQ(FilterOfBinding(entries_, "a1", "JOY_RZ").deadzone, 0.2);
  EXPECT_EQ(FilterOfBinding(entries_, "a1", "JOY_X"), AxisFilter{});
  EXPECT_EQ(FilterOfBinding(entries_, "a9", "JOY_Y"), AxisFilter{});

  // A set filter takes precedence over the text it was read from.
  std::vector<DiffEntry> entries = entries_;
  // The raw text with its deadzone of 0.1 is still on this binding, so both sources are present at
  // once.
  entries[2].changed[0].filter = AxisFilter{.invert = true};
  AxisFilter got = FilterOfBinding(entries, "a1", "JOY_Y");
  EXPECT_TRUE(got.invert);
  // Zero, not 0.1: the two sources are not merged, and the set value replaces the text completely.
  EXPECT_EQ(got.deadzone, 0);
}

// Setting a filter must also clear the raw text, or the binding would carry two descriptions that
// disagree. The other binding of the same entry has to come through unchanged.
TEST_F(BindingQueriesTest, SetFilter) {
  AxisFilter curve{.deadzone = 0.05, .invert = true};
  std::vector<DiffEntry> tuned = SetFilter(entries_, "a1", "JOY_Y", curve);
  const Binding& y = tuned[2].changed[0];
  EXPECT_EQ(y.filter, curve);
  EXPECT_FALSE(y.filter_raw.has_value());
  EXPECT_EQ(tuned[2].changed[1], entries_[2].changed[1]);  // JOY_RZ untouched

  // Back to the default: the text read from the profile goes too, so the
  // exported binding carries no filter at all.
  std::vector<DiffEntry> reset =
      SetFilter(entries_, "a1", "JOY_Y", AxisFilter{});
  // Comparing with a bare binding checks that neither a filter value nor raw text is left.
  EXPECT_EQ(reset[2].changed[0], B("JOY_Y"));
  std::string text = WriteProfile({reset[2]});
  EXPECT_NE(text.find("JOY_Y"), std::string::npos);
  EXPECT_NE(text.find("filter"), std::string::npos);  // JOY_RZ keeps its own
  // With JOY_RZ unbound, JOY_Y is the only binding left in the entry, so the word "filter" could
  // come only from it.
  EXPECT_EQ(WriteProfile(Unbind({reset[2]}, "a1", "JOY_RZ")).find("filter"),
            std::string::npos);

  // Both lists of the entry are covered.
  std::vector<DiffEntry> both = {
      Entry("a2", "Roll", true, {B("JOY_X")}, {B("JOY_X")})};
  // One call has to reach the control in added and in changed, as the same id may stand in both.
  std::vector<DiffEntry> set = SetFilter(both, "a2", "JOY_X", curve);
  EXPECT_EQ(set[0].added[0].filter, curve);
  EXPECT_EQ(set[0].changed[0].filter, curve);
}

// The lead text as plain text, with bold runs in *stars*.
std::string Plain(const std::vector<TextRun>& runs) {
  std::string out;
  for (const TextRun& run : runs) {
    // Only bold runs are marked; a run in another style reads like plain text, so a wrong non-bold
    // style would not show in these strings.
    out += run.style == TextStyle::kBold ? "*" + run.text + "*" : run.text;
  }
  return out;
}

// The dialog depends on the controls other than the target that already hold the command. None
// means no dialog, one gives "Bind to both", and the row with two gives "Bind anyway" with "all of
// them" in the text.
TEST(AlreadyBoundTest, DialogTexts) {
  // The id is one of the catalogue's own, so the pointer is not null. The expected texts quote
  // that layout's labels, and renaming a control there breaks them.
  const DeviceLayout& stick = *LayoutById("x56-stick");
  const Command& release = kRelease;
  // Wraps the given bindings in a single entry under the release command's own key, so the lookup
  // by key finds them.
  auto on = [&](std::vector<Binding> added) {
    return std::vector<DiffEntry>{
        Entry(*release.key, release.name, false, std::move(added))};
  };
  struct Case {
    const char* what;
    std::vector<DiffEntry> entries;
    Command command;
    std::string target;
    std::string lead;  // empty: no dialog
    std::string confirm;
  };
  // JOY_BTN40 has no row in the stick layout, so its bare id appears in the text where a label
  // would otherwise stand.
  const Case cases[] = {
      {"not bound anywhere", {}, release, "JOY_BTN1", "", ""},
      {"already on the target only", on({B("JOY_BTN1")}), release, "JOY_BTN1",
       "", ""},
      {"a command without a key", on({B("JOY_BTN1")}),
       ButtonCommand("Weapon Release", std::nullopt), "JOY_BTN2", "", ""},
      {"on one other control", on({B("JOY_BTN1")}), release, "JOY_BTN2",
       "*Weapon Release* is already on *(1) Trigger*. Binding it to "
       "*(2) Button A* as well means both controls fire it.",
       "Bind to both"},
      {"on two others, one of them off the layout",
       on({B("JOY_BTN1"), B("JOY_BTN40")}), release, "JOY_BTN_POV1_U",
       "*Weapon Release* is already on *(1) Trigger, JOY_BTN40*. Binding it "
       "to *POV Hat - UP* as well means all of them fire it.",
       "Bind anyway"},
      {"the target among them is not counted",
       on({B("JOY_BTN1"), B("JOY_BTN2")}), release, "JOY_BTN2",
       "*Weapon Release* is already on *(1) Trigger*. Binding it to "
       "*(2) Button A* as well means both controls fire it.",
       "Bind to both"},
  };
  for (const Case& c : cases) {
    std::optional<AlreadyBoundDialog> dialog =
        AlreadyBoundFor(c.entries, c.command, c.target, stick);
    // Rows without a dialog end here, since the checks below read through the optional.
    if (c.lead.empty()) {
      EXPECT_FALSE(dialog.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(dialog.has_value()) << c.what;
    EXPECT_EQ(Plain(dialog->lead), c.lead) << c.what;
    EXPECT_EQ(dialog->confirm_label, c.confirm) << c.what;
    // Title, cancel label and note are the same for each dialog, so they are not part of the
    // table.
    EXPECT_EQ(dialog->title, "Already bound");
    EXPECT_EQ(dialog->cancel_label, "Cancel");
    EXPECT_EQ(Plain(dialog->note),
              "DCS allows this. If you meant to MOVE the command, cancel and "
              "unbind the old control first \u2014 the *\u00d7* beside it in "
              "the list.");
  }
}

// The last argument says whether the user has already agreed. The same call is made twice, first
// with false to get the question, then with true to get the binding.
TEST(AlreadyBoundTest, BindWithConfirmation) {
  const DeviceLayout& stick = *LayoutById("x56-stick");
  std::vector<DiffEntry> entries = Bind({}, kRelease, "JOY_BTN1");

  BindAttempt asked =
      BindWithConfirmation(entries, kRelease, "JOY_BTN2", stick, false);
  ASSERT_TRUE(asked.confirm.has_value());
  // While the question is open the entries come back as they went in, so cancelling needs no undo.
  EXPECT_EQ(asked.entries, entries);
  EXPECT_EQ(asked.confirm->already, std::vector<std::string>{"JOY_BTN1"});
  EXPECT_EQ(asked.confirm->target, "JOY_BTN2");

  BindAttempt confirmed =
      BindWithConfirmation(entries, kRelease, "JOY_BTN2", stick, true);
  EXPECT_FALSE(confirmed.confirm.has_value());
  EXPECT_EQ(Show(confirmed.entries),
            "d3001pnilu3001cd2(Weapon Release) +JOY_BTN1,JOY_BTN2");

  // A first bind needs no question.
  BindAttempt first = BindWithConfirmation({}, kPitch, "JOY_Y", stick, false);
  EXPECT_FALSE(first.confirm.has_value());
  EXPECT_EQ(Show(first.entries), "a2001cdnil(Pitch) axis ~JOY_Y");

  Json json = ToJson(*asked.confirm);
  EXPECT_EQ(json["commandKey"], "d3001pnilu3001cd2");
  EXPECT_EQ(json["confirmLabel"], "Bind to both");
  // Comparing the dumped text also fixes the order of the members, text before style.
  EXPECT_EQ(json["lead"][0].dump(),
            R"({"text":"Weapon Release","style":"bold"})");
  // Member names are collected in output order, so moving a field breaks this test just as
  // renaming one does.
  std::vector<std::string> fields;
  for (const auto& [key, value] : json.items()) fields.push_back(key);
  EXPECT_EQ(fields,
            (std::vector<std::string>{"commandKey", "commandName", "target",
                                      "already", "title", "lead", "note",
                                      "cancelLabel", "confirmLabel"}));
}

}  // namespace
}  // namespace stickwise
