/*
 * Checks how the diff entries, the device layout and the loaded pictures become a printable sheet,
 * and how that sheet turns into JSON. Small builders make the entries, one wrapper fills in the
 * fixed inputs, and two formatters flatten the resulting sheet to text, so that a whole sheet can
 * be compared with one string. The cases cover counting, numbering, the split between picture keys
 * and the fallback table, and the empty sheet. The last test goes through the assign view instead,
 * to hold the printed numbers against those of the screen.
 */
#include "views/print_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/local_date.h"
#include "views/assign.h"

namespace stickwise {
namespace {

// The order matters: the sheet makes its sections in this order, so the expected texts below list
// TOP before SIDE.
const std::vector<std::string> kStickViews = {"Logitech-G-X56-stick-TOP",
                                              "Logitech-G-X56-stick-SIDE"};

// Passing a filter text is what makes a command print as "(tuned)". The reformers are the controls
// held together with this one.
Binding On(std::string control, std::vector<std::string> reformers = {},
           std::optional<std::string> filter_raw = std::nullopt) {
  return Binding{std::move(control), std::move(reformers),
                 std::move(filter_raw), std::nullopt};
}

// The bindings go in the added list, while Axis below puts them in the changed list. Between them
// the tests show that both lists count as bound.
DiffEntry Button(std::string key, std::string name,
                 std::vector<Binding> added) {
  return DiffEntry{
      std::move(key), std::move(name), false, std::move(added), {}, {}};
}

DiffEntry Axis(std::string key, std::string name,
               std::vector<Binding> changed) {
  return DiffEntry{std::move(key),    std::move(name), true, {}, {},
                   std::move(changed)};
}

// Without pictures means "still loading" for nullopt and "none could be loaded" for an empty list.
// The date is fixed text, so subtitles can be compared exactly.
PrintSheet Build(const std::vector<DiffEntry>& entries,
                 std::optional<std::vector<std::string>> pictures = kStickViews,
                 const DeviceLayout& layout = *LayoutById("x56-stick"),
                 std::optional<std::string> seat = std::nullopt) {
  // The input holds only the addresses of the layout and the entries, so both must live until
  // BuildPrintSheet returns. Temporaries passed by a test do, since they last to the end of the
  // calling expression.
  PrintSheetInput input;
  input.layout = &layout;
  input.entries = &entries;
  input.pictures = std::move(pictures);
  input.aircraft = "F-16C Viper";
  input.seat = std::move(seat);
  input.date = "12/15/26";
  return BuildPrintSheet(input);
}

// A row as the sheet prints it: "3 (B3) Button B: LAlt + Flare (tuned);
// Chaff", a free control as "… —".
std::string RowText(const SheetRow& row) {
  std::string text = row.number ? std::to_string(*row.number) + " " : "";
  text += row.label + ":";
  // A free control ends here, so its text is the label, a colon and the dash, as in "2 (2) Button
  // A: —".
  if (row.commands.empty()) return text + " \u2014";
  for (size_t i = 0; i < row.commands.size(); ++i) {
    const SheetCommand& command = row.commands[i];
    // The reformers text already ends in its own " + ", so nothing is put between it and the name:
    // "LAlt + " and "Trigger" give "LAlt + Trigger".
    text += (i == 0 ? " " : "; ") + command.reformers + command.name +
            (command.tuned ? " (tuned)" : "");
  }
  return text;
}

// The bound rows of every section's key, then the table's rows under its
// heading, one per line.
std::string BoundText(const PrintSheet& sheet) {
  std::string text;
  for (const SheetSection& section : sheet.sections) {
    text += "[" + section.label + "]\n";
    for (const SheetRow& row : section.key) {
      // Free controls are left out here to keep the expected texts short; the picture test checks
      // them separately through the size of each key.
      if (!row.commands.empty()) text += RowText(row) + "\n";
    }
  }
  if (sheet.table) {
    text += "[" + sheet.table->heading + "]\n";
    // Table rows are not filtered: the table should hold bound controls alone, so a free one in it
    // would show up with a dash and fail the comparison.
    for (const SheetRow& row : sheet.table->rows) text += RowText(row) + "\n";
  }
  return text;
}

// Counts distinct controls, not commands or bindings: Trigger on two buttons plus Pitch on one
// axis gives 3, while Trigger and Chaff sharing JOY_BTN1 give 1. Controls missing from the layout
// and removed bindings add nothing.
TEST(PrintSheet, TheSubtitleCountsTheBoundControlsOfTheLayout) {
  struct Case {
    const char* what;
    std::vector<DiffEntry> entries;
    const char* count;
  };
  const Case cases[] = {
      {"nothing", {}, "0 controls bound"},
      {"one", {Button("d1", "Trigger", {On("JOY_BTN1")})}, "1 control bound"},
      {"three on two commands",
       {Button("d1", "Trigger", {On("JOY_BTN1"), On("JOY_BTN2")}),
        Axis("a1", "Pitch", {On("JOY_Y")})},
       "3 controls bound"},
      {"two commands on one control",
       {Button("d1", "Trigger", {On("JOY_BTN1")}),
        Button("d2", "Chaff", {On("JOY_BTN1")})},
       "1 control bound"},
      {"a control the layout lacks, and a removed binding",
       {Button("d1", "Trigger", {On("JOY_BTN1"), On("JOY_BTN99")}),
        DiffEntry{"d2", "Chaff", false, {}, {On("JOY_BTN2")}, {}}},
       "1 control bound"},
  };
  for (const Case& c : cases) {
    PrintSheet sheet = Build(c.entries);
    EXPECT_EQ(sheet.subtitle, std::string("Saitek Pro Flight X-56 Rhino Stick "
                                          "\u00B7 ") +
                                  c.count + " \u00B7 12/15/26")
        << c.what;
    // The flag has to agree with the count, so the layout's missing controls and removed bindings
    // may not clear it either.
    EXPECT_EQ(sheet.nothing_bound, std::string(c.count) == "0 controls bound")
        << c.what;
  }
}

TEST(PrintSheet, TheTitleNamesTheSeatOnlyWhenGiven) {
  EXPECT_EQ(Build({}, kStickViews, *LayoutById("x56-stick")).title,
            "F-16C Viper");
  EXPECT_EQ(Build({}, kStickViews, *LayoutById("x56-stick"), "WSO").title,
            "F-16C Viper \u2014 WSO");
}

TEST(PrintSheet, EachPictureHasItsDotsAndKeyInNumberOrder) {
  // JOY_BTN3 carries two commands on purpose: they must share one row, in entry order, joined by
  // "; ". The reformer JOY_BTN5 prints under its raw control name.
  const std::vector<DiffEntry> entries = {
      Button("d1", "Weapon Release", {On("JOY_BTN1", {"LAlt", "RCtrl"})}),
      Button("d2", "Chaff", {On("JOY_BTN3")}),
      Button("d3", "Flare", {On("JOY_BTN3", {"JOY_BTN5"})}),
      Axis("a1", "Pitch", {On("JOY_Y", {}, "curvature = {0}")})};
  PrintSheet sheet = Build(entries);

  EXPECT_EQ(BoundText(sheet),
            "[Logitech-G-X56-stick-TOP]\n"
            "3 (B3) Button B: Chaff; JOY_BTN5 + Flare\n"
            "[Logitech-G-X56-stick-SIDE]\n"
            "1 (1) Trigger: LAlt + RCtrl + Weapon Release\n"
            "22 Stick - Y axis: Pitch (tuned)\n");
  // Both pictures together number each bound control of these entries, so nothing is left over for
  // a table.
  EXPECT_FALSE(sheet.table.has_value());
  EXPECT_FALSE(sheet.nothing_bound);

  // Every control of a view is in its key, free ones too, numbered as the
  // screen numbers them.
  ASSERT_EQ(sheet.sections.size(), 2u);
  // Numbering runs across both pictures, not afresh in each: TOP starts at 2 because number 1, the
  // trigger, is on SIDE.
  const SheetSection& top = sheet.sections[0];
  EXPECT_EQ(top.image_url, "/devices/Logitech-G-X56-stick-TOP.png");
  EXPECT_EQ(top.key.size(), 17u);
  EXPECT_EQ(sheet.sections[1].key.size(), 6u);
  EXPECT_EQ(RowText(top.key[0]), "2 (2) Button A: \u2014");
  EXPECT_EQ(top.dots[0], (SheetDot{"JOY_BTN2", 2, 45.72, 19.22, false}));
  // Chaff and Flare make JOY_BTN3 bound, while JOY_BTN2 before it stays free yet still has its
  // dot.
  EXPECT_EQ(top.dots[1], (SheetDot{"JOY_BTN3", 3, 71.12, 31.05, true}));
  for (const SheetSection& section : sheet.sections) {
    // Comparing neighbours with a strict less-than rules out repeated numbers as well as a wrong
    // order.
    for (size_t i = 1; i < section.key.size(); ++i) {
      EXPECT_LT(*section.key[i - 1].number, *section.key[i].number);
    }
  }
}

TEST(PrintSheet, BoundControlsWithoutANumberGoInTheTable) {
  // The right toe is never bound below, so it must not turn up in the table.
  const DeviceLayout no_diagram{
      "made-up",
      "Made-up Pedals",
      "Pedals",
      {{"JOY_BTN1", "Left toe", "Toes", ControlKind::kButton},
       {"JOY_BTN2", "Right toe", "Toes", ControlKind::kButton},
       {"JOY_Z", "Rudder", "Axes", ControlKind::kAxis}}};
  const std::vector<DiffEntry> stick = {
      Button("d1", "Trigger", {On("JOY_BTN1", {"LShift"})}),
      Button("d2", "Chaff", {On("JOY_BTN2")})};
  struct Case {
    const char* what;
    const DeviceLayout* layout;
    std::optional<std::vector<std::string>> pictures;
    std::vector<DiffEntry> entries;
    std::string text;
  };
  // Numbers depend on the pictures at hand: with TOP alone, Button A is 1 instead of 2, and the
  // trigger moves to the table. With no numbered control at all the heading becomes "All
  // bindings". The last case lists Rudder before Wheel Brake, yet expects layout order.
  const Case cases[] = {
      {"one picture of two loaded", LayoutById("x56-stick"),
       std::vector<std::string>{"Logitech-G-X56-stick-TOP"}, stick,
       "[Logitech-G-X56-stick-TOP]\n"
       "1 (2) Button A: Chaff\n"
       "[Not on the diagram]\n"
       "(1) Trigger: LShift + Trigger\n"},
      {"no picture loaded", LayoutById("x56-stick"), std::vector<std::string>{},
       stick,
       "[All bindings]\n"
       "(1) Trigger: LShift + Trigger\n"
       "(2) Button A: Chaff\n"},
      {"pictures still loading", LayoutById("x56-stick"), std::nullopt, stick,
       "[All bindings]\n"
       "(1) Trigger: LShift + Trigger\n"
       "(2) Button A: Chaff\n"},
      {"a device without a diagram, in layout order",
       &no_diagram,
       kStickViews,
       {Axis("a1", "Rudder", {On("JOY_Z")}),
        Button("d1", "Wheel Brake", {On("JOY_BTN1")})},
       "[All bindings]\n"
       "Left toe: Wheel Brake\n"
       "Rudder: Rudder\n"},
  };
  for (const Case& c : cases) {
    PrintSheet sheet = Build(c.entries, c.pictures, *c.layout);
    EXPECT_EQ(BoundText(sheet), c.text) << c.what;
  }
}

TEST(PrintSheet, ASheetOfNothingBoundSaysSoAndHasNoTable) {
  // The sole entry only removes a binding, which leaves its control free. The pictures keep their
  // sections and dots even so.
  PrintSheet sheet =
      Build({DiffEntry{"d2", "Chaff", false, {}, {On("JOY_BTN2")}, {}}});
  EXPECT_TRUE(sheet.nothing_bound);
  EXPECT_FALSE(sheet.table.has_value());
  ASSERT_EQ(sheet.sections.size(), 2u);
  for (const SheetSection& section : sheet.sections) {
    for (const SheetDot& dot : section.dots) EXPECT_FALSE(dot.bound);
  }
  Json json = sheet.ToJson();
  EXPECT_EQ(json["nothingBound"], true);
  EXPECT_EQ(json["table"], nullptr);
}

TEST(PrintSheet, TheJsonCarriesRowsAndDotsForThePage) {
  PrintSheet sheet =
      Build({Button("d1", "Trigger", {On("JOY_BTN1", {"LAlt"}, "x")})},
            std::vector<std::string>{"Logitech-G-X56-stick-TOP"});
  // JOY_BTN2 is number 1 here because only TOP is loaded. The trigger is on the other picture, so
  // its row has a null number and sits in the table.
  Json json = sheet.ToJson();
  EXPECT_EQ(json["sections"][0]["dots"][0], Json({{"control", "JOY_BTN2"},
                                                  {"number", 1},
                                                  {"x", 45.72},
                                                  {"y", 19.22},
                                                  {"bound", false}}));
  EXPECT_EQ(json["table"]["heading"], "Not on the diagram");
  EXPECT_EQ(json["table"]["rows"][0],
            Json({{"number", nullptr},
                  {"control", "JOY_BTN1"},
                  {"label", "(1) Trigger"},
                  {"free", false},
                  {"commands", Json::array({{{"reformers", "LAlt + "},
                                             {"name", "Trigger"},
                                             {"tuned", true}}})}}));
}

// The assign view's sheet: the screen's numbers, the seat label only for an
// aircraft of several seats, the day the view opened.
TEST(PrintSheet, TheAssignViewsSheetMatchesItsScreen) {
  struct Case {
    std::vector<SeatOption> seats;
    std::string title;
  };
  const Case cases[] = {
      {{{"F-16C", "F-16C"}}, "F-16C Viper"},
      {{{"pilot", "Pilot"}, {"wso", "WSO"}}, "F-16C Viper \u2014 Pilot"},
  };
  for (const Case& c : cases) {
    // The clock and the store are made anew for each case, so no saved state passes from one to
    // the next, and they are declared before the view so that they outlive it.
    FakeClock clock;
    MemorySettingsStore store;
    AssignView view(store, clock, {});
    LoadedSeat seat;
    seat.aircraft = AircraftSummary{"F-16C_50", "F-16C Viper", c.seats};
    seat.seat = c.seats.front().id;
    view.Open(seat);
    view.SelectDevice("x56-throttle");
    view.PicturesLoaded("x56-throttle", {"Logitech-G-X56-throttle-side"});
    // The date is taken before the clock moves on 48 hours. A sheet that read the clock when
    // printed would show a day two days later and fail.
    const std::string opened_on = ShortLocalDate(clock.EpochMs());
    clock.Advance(48LL * 3600 * 1000);

    PrintSheet sheet = view.Sheet();
    EXPECT_EQ(sheet.title, c.title);
    EXPECT_EQ(sheet.subtitle,
              "Saitek Pro Flight X-56 Rhino Throttle \u00B7 0 controls bound "
              "\u00B7 " +
                  opened_on);
    // Gathers the number of each dot by control name, in the shape of the view's own "numbers"
    // object, so that the two compare directly.
    Json numbers = Json::object();
    for (const SheetSection& section : sheet.sections) {
      for (const SheetDot& dot : section.dots)
        numbers[dot.control] = dot.number;
    }
    EXPECT_EQ(numbers, view.ToJson()["numbers"]);
    // Without this, two empty objects would also count as a match.
    EXPECT_FALSE(numbers.empty());
  }
}

}  // namespace
}  // namespace stickwise
