/*
 * Checks the picker's filters, its counts and labels, and its drag state against a small fixed
 * command list. The picker keeps only the user's choices; the fixture hands it the commands,
 * entries and layout anew on each call, so a changed setting shows in the next State without
 * further steps.
 */
#include "views/command_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_format.h"

namespace stickwise {
namespace {

// A command without a key stands for one that can't be bound.
Command Cmd(std::string name, std::optional<std::string> key, bool axis,
            std::string category) {
  Command command;
  command.name = std::move(name);
  command.categories = {std::move(category)};
  command.key = std::move(key);
  command.key_source = KeySource::kStock;
  command.is_axis = axis;
  return command;
}

// The expected numbers follow from this data: five commands, four of them with a key, and one of
// those four, "Chaff", bound to JOY_BTN1. That leaves three unassigned: "Trigger", "Pitch" and
// "Flare". "Pitch" is the only axis.
class CommandPickerTest : public ::testing::Test {
 protected:
  CommandPickerTest() {
    commands_ = {Cmd("Trigger", "d1", false, "Weapons"),
                 Cmd("Pitch", "a1", true, "Flight Control"),
                 Cmd("Chaff", "d2", false, "Countermeasures"),
                 Cmd("Flare", "d3", false, "Countermeasures"),
                 Cmd("Light", std::nullopt, false, "Systems")};
    DiffEntry chaff;
    chaff.key = "d2";
    chaff.name = "Chaff";
    Binding button;
    button.key = "JOY_BTN1";
    chaff.added = {button};
    entries_ = {chaff};
    categories_ = {"Flight Control", "Weapons", "Countermeasures", "Systems"};
  }

  // Takes a control id, or null for no selection, and looks it up in the default layout.
  AssignPicker State(const char* selected = nullptr) const {
    PickerInput input;
    input.commands = &commands_;
    input.entries = &entries_;
    input.layout = &DefaultLayout();
    input.selected = selected ? DefaultLayout().Find(selected) : nullptr;
    input.categories = &categories_;
    input.aircraft_name = "F-16C Viper";
    return picker_.State(input);
  }

  // The names of the rows shown, space-separated.
  std::string Rows(const char* selected = nullptr) const {
    std::vector<std::string> names;
    for (size_t row : State(selected).rows)
      names.push_back(commands_[row].name);
    return Joined(names, " ");
  }

  std::vector<Command> commands_;
  std::vector<DiffEntry> entries_;
  std::vector<std::string> categories_;
  CommandPicker picker_;
};

TEST_F(CommandPickerTest, FiltersCombine) {
  struct Case {
    const char* search;
    std::optional<std::string> category;
    bool unassigned_only;
    const char* selected;
    const char* rows;
  } cases[] = {
      {"", std::nullopt, false, nullptr, "Trigger Pitch Chaff Flare"},
      {"  fLa ", std::nullopt, false, nullptr, "Flare"},
      {"", "Countermeasures", false, nullptr, "Chaff Flare"},
      {"", "Countermeasures", true, nullptr, "Flare"},
      {"", std::nullopt, false, "JOY_X", "Pitch"},
      {"", std::nullopt, false, "JOY_BTN1", "Trigger Chaff Flare"},
      {"light", std::nullopt, false, nullptr, ""},  // no key: never listed
  };
  // All three filters are set for each case, because the same picker is reused and a setting left
  // over from the case before would narrow the rows.
  for (const Case& c : cases) {
    picker_.SetSearch(c.search);
    picker_.SetCategory(c.category);
    picker_.SetUnassignedOnly(c.unassigned_only);
    EXPECT_EQ(Rows(c.selected), c.rows) << c.search << " " << c.selected;
  }
}

TEST_F(CommandPickerTest, CountsCategoriesAndSaysWhereCommandsAre) {
  picker_.SetCategory("No such category");
  AssignPicker state = State();
  EXPECT_EQ(state.category, std::nullopt);  // an unknown category shows all
  ASSERT_EQ(state.categories.size(), 4u);   // Systems has nothing bindable
  EXPECT_EQ(state.categories[0].label, "All categories (4)");
  // The offered categories follow the order of categories_ after the "All" line, so
  // "Countermeasures" comes at index 3, with "Chaff" and "Flare" in it.
  EXPECT_EQ(state.categories[3].label, "Countermeasures (2)");
  EXPECT_EQ(state.unassigned_label, "Unassigned only (3)");
  EXPECT_EQ(state.coverage, "4 of 5 commands bindable");
  ASSERT_EQ(state.where.size(), 1u);
  EXPECT_EQ(state.where[0].first, "d2");
  // The entry holds the id JOY_BTN1, but the title shows the label the layout gives that control.
  EXPECT_EQ(state.where[0].second.title, "Already on (1) Trigger");
  EXPECT_EQ(state.empty_text, std::nullopt);

  picker_.SetSearch("nothing like it");
  // The unknown category is still set and filters nothing, so it is the search that empties the
  // list.
  EXPECT_EQ(State().empty_text, "No command with a verified key matches.");
}

TEST_F(CommandPickerTest, ADragOffersTheControlsOfItsKindAndClearsTheMessage) {
  picker_.Say("Pick a control first, or drag this onto one.");
  picker_.StartDrag(1);  // Pitch, an axis
  EXPECT_EQ(picker_.message(), std::nullopt);
  std::optional<DragState> drag = picker_.Drag(commands_, DefaultLayout());
  ASSERT_TRUE(drag);
  EXPECT_EQ(drag->command, 1u);
  // Each offered control must be an axis, as the dragged command is one.
  for (const std::string& id : drag->droppable) {
    EXPECT_TRUE(DefaultLayout().Find(id)->is_axis()) << id;
  }
  picker_.EndDrag();
  EXPECT_EQ(picker_.Drag(commands_, DefaultLayout()), std::nullopt);
}

}  // namespace
}  // namespace stickwise
