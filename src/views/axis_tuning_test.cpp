/*
 * Checks the tuning functions first on hand-built entries and filters, then through an AssignView
 * whose work is tuned, reset, saved and exported. The pure tests compare whole filters, exact
 * messages and graph coordinates. The fixture opens a seat with two axis commands and binds the
 * first to JOY_Y, so each of its tests starts with one tunable binding. Expected exports are
 * produced by WriteProfile from a hand-made entry, which ties the tests to the filter's content
 * and not to the text of the format.
 */
#include "views/axis_tuning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/settings_store.h"
#include "views/assign.h"

namespace stickwise {
namespace {

// Sets only the raw filter text; a test that wants a structured filter assigns it afterwards, as
// ExportWith does.
Binding On(std::string control, std::optional<std::string> raw = {}) {
  Binding binding;
  binding.key = std::move(control);
  binding.filter_raw = std::move(raw);
  return binding;
}

DiffEntry Entry(std::string key, std::string name, std::vector<Binding> added,
                std::vector<Binding> changed = {}) {
  DiffEntry entry;
  entry.key = std::move(key);
  entry.name = std::move(name);
  // The key's first letter decides the kind: "a1" makes an axis entry, "d1" does not. The key must
  // not be empty, since front() needs a character.
  entry.is_axis = entry.key.front() == 'a';
  entry.added = std::move(added);
  entry.changed = std::move(changed);
  return entry;
}

// Flattens rows to "command@control" words, so that one comparison covers their number, order and
// pairing.
std::string RowsText(const std::vector<TuningRow>& rows) {
  std::string text;
  for (const TuningRow& row : rows) {
    if (!text.empty()) text += " ";
    text += row.command_name + "@" + row.control_id;
  }
  return text;
}

// Roll precedes Pitch on JOY_X because its entry comes first, although it is bound through
// `changed` and Pitch through `added`. Twist is the first entry yet comes last, since control
// order outranks entry order.
TEST(TuningRowsTest, AxisControlsInLayoutOrderThenEntriesInWorkOrder) {
  // The stick lists JOY_X, JOY_Y, JOY_RZ in that order.
  const std::vector<DiffEntry> entries = {
      Entry("a3", "Twist", {On("JOY_RZ")}),
      Entry("a2", "Roll", {}, {On("JOY_X")}),
      Entry("a1", "Pitch", {On("JOY_X"), On("JOY_Y")}),
      Entry("d1", "Trigger", {On("JOY_BTN1")}),
      // A control the layout does not mark as an axis, and one it lacks.
      Entry("a4", "Zoom", {On("JOY_BTN2"), On("JOY_SLIDER9")}),
  };
  const std::vector<TuningRow> rows = TuningRows(entries, DefaultLayout());
  EXPECT_EQ(RowsText(rows), "Roll@JOY_X Pitch@JOY_X Pitch@JOY_Y Twist@JOY_RZ");
  EXPECT_EQ(rows[1].control_label, "Stick - X axis");
  // The binding has neither a structured nor a raw filter, so the row falls back to the default.
  EXPECT_EQ(rows[1].filter, AxisFilter{});
}

// The raw text sets three settings, and each must reach the row's filter as a typed value.
TEST(TuningRowsTest, AStoredRawFilterIsReadForItsPanel) {
  const std::vector<DiffEntry> entries = {Entry(
      "a1", "Pitch",
      {On("JOY_Y", R"(["curvature"] = { [1] = 0.2, }, ["deadzone"] = 0.05, )"
                   R"(["invert"] = true,)")})};
  const std::vector<TuningRow> rows = TuningRows(entries, DefaultLayout());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].filter.curvature, std::vector<double>{0.2});
  EXPECT_DOUBLE_EQ(rows[0].filter.deadzone, 0.05);
  EXPECT_TRUE(rows[0].filter.invert);
}

TEST(ApplyTuningChangeTest, EachControlReplacesOnlyItsField) {
  // Detent values away from their defaults make the whole-filter comparison fail if a change
  // rebuilds the filter instead of copying it.
  AxisFilter detent;
  detent.hardware_detent = true;
  detent.hardware_detent_ab = 0.4;
  detent.hardware_detent_max = 0.8;
  AxisFilter curve = detent;
  // Four points, so the case that ticks again would show if they were swapped for the 11-point
  // line.
  curve.curvature = {0, 0.2, 0.5, 1};

  struct Case {
    AxisFilter from;
    TuningChange change;
    std::function<void(AxisFilter&)> expect;  // applied to `from`
  };
  // The comparison is exact, so stepped values must equal the literals bit for bit: 0.876 is 87.6
  // steps, rounds to 88 and comes back as 88 / 100 = 0.88.
  const std::vector<Case> cases = {
      {detent, {"deadzone", 0.1, {}}, [](AxisFilter& f) { f.deadzone = 0.1; }},
      // Off the step: lands on it.
      {detent,
       {"saturationX", 0.30000000000000004, {}},
       [](AxisFilter& f) { f.saturation_x = 0.3; }},
      {detent,
       {"saturationY", 0.876, {}},
       [](AxisFilter& f) { f.saturation_y = 0.88; }},
      // Exactly the double nearest 0.7, as a profile would read it.
      {detent,
       {"deadzone", 0.06999999, {}},
       [](AxisFilter& f) { f.deadzone = 0.07; }},
      {detent,
       {"curvature", -0.25, {}},
       [](AxisFilter& f) { f.curvature = {-0.25}; }},
      {detent, {"invert", true, {}}, [](AxisFilter& f) { f.invert = true; }},
      {detent, {"slider", true, {}}, [](AxisFilter& f) { f.slider = true; }},
      {detent,
       {"userCurve", true, {}},
       [](AxisFilter& f) { f.curvature = NewUserCurve(); }},
      {curve,
       {"userCurve", false, {}},
       [](AxisFilter& f) { f.curvature = {0}; }},
      // Already a user curve: ticking again keeps its points.
      {curve, {"userCurve", true, {}}, [](AxisFilter&) {}},
      {curve,
       {"point", 0.75, size_t{2}},
       [](AxisFilter& f) { f.curvature[2] = 0.75; }},
  };
  for (const Case& c : cases) {
    // Names the failing case by field and value, as all cases share the same assertions.
    SCOPED_TRACE(c.change.field + " " + c.change.value.dump());
    // The expectation starts from the same filter and alters one field, so a stray change to
    // another compared field also fails.
    AxisFilter expected = c.from;
    c.expect(expected);
    Result<AxisFilter> got = ApplyTuningChange(c.from, c.change);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, expected);
  }
}

TEST(ApplyTuningChangeTest, RefusesWhatNoControlCouldSend) {
  AxisFilter curve;
  curve.curvature = {0, 0.5, 1};
  struct Case {
    AxisFilter from;
    TuningChange change;
    const char* message;
  };
  // The cases cover an unknown name, wrong types, values out of range and changes that do not fit
  // the filter's kind. Index 3 is the first one past a three-point curve. Point 0 on a default
  // filter is refused for the kind, not the index, as that filter does hold one curvature value.
  const std::vector<Case> cases = {
      {{}, {"gain", 1, {}}, "No tuning control gain"},
      {{}, {"deadzone", "0.1", {}}, "Deadzone takes a number"},
      {{}, {"deadzone", 0.6, {}}, "Deadzone must be between 0 and 0.5"},
      {{}, {"saturationX", 0.05, {}}, "Saturation X must be between 0.1 and 1"},
      {{}, {"curvature", -1.5, {}}, "Curvature must be between -1 and 1"},
      {{}, {"invert", 1, {}}, "Invert takes true or false"},
      {curve,
       {"curvature", 0.2, {}},
       "This axis has a user curve; move its points instead"},
      {{},
       {"point", 0.2, size_t{0}},
       "This axis has no user curve to move a "
       "point of"},
      {curve, {"point", 0.2, size_t{3}}, "The user curve has no point 3"},
      {curve, {"point", 1.2, size_t{0}}, "Point must be between 0 and 1"},
  };
  for (const Case& c : cases) {
    Result<AxisFilter> got = ApplyTuningChange(c.from, c.change);
    // Must stop here on an unexpected success, because the next line reads the error.
    ASSERT_FALSE(got) << c.message;
    EXPECT_EQ(got.error(), c.message);
  }
}

TEST(ResponseGraphTest, TheDefaultCurveLiesOnTheReferenceLine) {
  const std::string path = ResponsePath(AxisFilter{});
  // Samples lie 2 / 80 = 0.025 apart in input, which is 0.0125 × 184 = 2.3 units: x goes from 8 to
  // 10.30 and, on a straight line, y from 192 to 189.70.
  EXPECT_EQ(path.substr(0, 28), "M8.00,192.00 L10.30,189.70 L");
  EXPECT_EQ(path.substr(path.size() - 13), " L192.00,8.00");
  // The middle sample has input 0 and output 0, which is the centre of the square: 8 + 184 / 2 =
  // 100.
  EXPECT_NE(path.find(" L100.00,100.00 "), std::string::npos);
  // The first of the 81 samples is a move, leaving 80 lines.
  EXPECT_EQ(std::count(path.begin(), path.end(), 'L'), 80);
}

TEST(ResponseGraphTest, AUserCurveOfOtherThanElevenPointsIsDrawnByItsPoints) {
  AxisFilter filter;
  filter.curvature = {0, 0.1, 0.9, 1};  // three segments over 0 … 1
  const std::string path = ResponsePath(filter);
  // Input 1/3 is the second point: output 0.1, y = 8 + 0.9 / 2 × 184.
  const GraphPoint at = MarkerPosition(filter, 1.0 / 3);
  EXPECT_NEAR(at.x, 8 + (1.0 / 3 + 1) / 2 * 184, 1e-9);
  EXPECT_NEAR(at.y, 8 + 0.9 / 2 * 184, 1e-9);
  // The symmetric half: input -1 gives output -1 at the bottom.
  EXPECT_EQ(path.substr(0, 12), "M8.00,192.00");

  // The row is filled by position: command key, command name, control id, control label, filter.
  const Json panel = TuningPanelJson({"a1", "Pitch", "JOY_Y", "Y", filter});
  std::vector<std::string> labels;
  for (const Json& point : panel["points"]) labels.push_back(point["label"]);
  // Labels follow the index times 10, so four points end at "30" although the last one sits at
  // full input.
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "10", "20", "30"}));
}

TEST(ResponseGraphTest, TheMarkerSitsOnTheCurveAndOutputIsClamped) {
  AxisFilter filter;
  filter.deadzone = 0.1;
  filter.curvature = {0.3};
  // Covers both ends, both signs and, with 0.05, an input inside the 0.1 dead zone.
  for (double t : {-1.0, -0.4, 0.05, 0.5, 1.0}) {
    const GraphPoint at = MarkerPosition(filter, t);
    EXPECT_DOUBLE_EQ(at.x, 8 + (t + 1) / 2 * 184);
    EXPECT_DOUBLE_EQ(at.y, 8 + (1 - ResponseCurveValue(filter, t)) / 2 * 184);
  }
  EXPECT_DOUBLE_EQ(MarkerPosition(filter, 0.05).y, 100);  // in the dead zone
  // Outputs of 3 and -3 are drawn as 1 and -1, on the top and bottom edges of the plot.
  EXPECT_DOUBLE_EQ(GraphPosition(0, 3).y, 8);
  EXPECT_DOUBLE_EQ(GraphPosition(0, -3).y, 192);
}

TEST(TuningPanelTest, ShowsTheSlidersOfTheFilterKind) {
  const Json plain =
      TuningPanelJson({"a1", "Pitch", "JOY_Y", "Stick - Y axis", AxisFilter{}});
  EXPECT_EQ(plain["target"], "Pitch \u00B7 Stick - Y axis");
  std::vector<std::string> shown;
  for (const Json& slider : plain["sliders"]) {
    shown.push_back(slider["label"].get<std::string>() + " " +
                    slider["shown"].get<std::string>());
  }
  // Percent settings carry a sign and curvature does not; the order is that of the slider table.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Deadzone 0%", "Saturation X 100%",
                                      "Saturation Y 100%", "Curvature 0"}));
  EXPECT_FALSE(plain["userCurve"]);
  EXPECT_TRUE(plain["points"].empty());

  AxisFilter curve;
  curve.curvature = NewUserCurve();
  curve.deadzone = 0.07;
  curve.invert = true;
  const Json tuned = TuningPanelJson({"a1", "Pitch", "JOY_Y", "Y", curve});
  EXPECT_EQ(tuned["sliders"].size(), 3u);  // no Curvature
  // 0.07 × 100 is slightly more than 7 in binary, and rounding gives a plain "7%".
  EXPECT_EQ(tuned["sliders"][0]["shown"], "7%");
  EXPECT_TRUE(tuned["userCurve"]);
  EXPECT_TRUE(tuned["invert"]);
  EXPECT_EQ(tuned["points"].size(), 11u);
  EXPECT_EQ(tuned["points"][10]["label"], "100");

  AxisFilter bent;
  bent.curvature = {-0.25};
  // Index 3 is the Curvature slider, present because a single value is not a user curve.
  EXPECT_EQ(
      TuningPanelJson({"a1", "P", "JOY_Y", "Y", bent})["sliders"][3]["shown"],
      "-25");
}

// ---- Through the assign view: the work and its export.

class TuningViewTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the view can be opened here. The seat is
  // filled in place because one test opens it again later.
  TuningViewTest() {
    LoadedSeat& seat = seat_;
    seat.aircraft =
        AircraftSummary{"F-16C_50", "F-16C Viper", {{"F-16C", "F-16C"}}};
    seat.seat = "F-16C";
    for (auto [name, key] : {std::pair{"Pitch", "a1"}, {"Roll", "a2"}}) {
      Command command;
      command.name = name;
      command.key = key;
      command.key_source = KeySource::kStock;
      command.is_axis = true;
      command.categories = {"Flight Control"};
      seat.commands.push_back(command);
    }
    seat.categories = {"Flight Control"};
    view_.Open(seat);
    Put(0, "JOY_Y");
  }

  // Binds by selecting the control first and then picking the command by its index in the seat: 0
  // is Pitch, 1 is Roll. A failed assertion leaves only this helper, so the calling constructor or
  // test runs on.
  void Put(size_t command, const std::string& control) {
    ASSERT_TRUE(view_.SelectControl(control));
    ASSERT_TRUE(view_.PickCommand(command));
  }

  // Sends a change without an index, which suits each field except "point".
  void Tune(const std::string& field, Json value,
            const std::string& key = "a1") {
    Status done = view_.Tune(key, "JOY_Y", {field, std::move(value), {}});
    ASSERT_TRUE(done) << done.error();
  }

  std::string Export() const { return view_.PrepareExport()->contents; }

  // The export of Pitch on JOY_Y carrying `filter`, written by hand. (An
  // axis binding goes in `changed`, replacing the stock one.)
  static std::string ExportWith(std::optional<AxisFilter> filter) {
    DiffEntry entry = Entry("a1", "Pitch", {}, {On("JOY_Y")});
    entry.changed[0].filter = std::move(filter);
    return WriteProfile({entry});
  }

  // Order matters: members are initialised as declared, and view_ takes store_ and clock_ in its
  // initialiser, so both must come before it.
  LoadedSeat seat_;
  FakeClock clock_{1'700'000'000'000};
  MemorySettingsStore store_;
  AssignView view_{store_, clock_, {}};
};

// The second change must build on the first; if it started from a default filter, the deadzone
// would be missing from the export.
TEST_F(TuningViewTest, TheExportCarriesExactlyTheTunedFilter) {
  Tune("deadzone", 0.1);
  Tune("curvature", 0.3);
  AxisFilter expected;
  expected.deadzone = 0.1;
  expected.curvature = {0.3};
  EXPECT_EQ(Export(), ExportWith(expected));
  EXPECT_NE(Export().find("filter"), std::string::npos);
  EXPECT_TRUE(view_.dirty());
  EXPECT_EQ(view_.TuningJson()["rows"][0]["sliders"][0]["shown"], "10%");
}

// A filter tuned back to its default must export like one never tuned, with no trace of the detour
// through 0.2.
TEST_F(TuningViewTest, BackAtTheDefaultWritesNoFilterBlock) {
  Tune("deadzone", 0.2);
  Tune("deadzone", 0);
  EXPECT_EQ(Export(), ExportWith(std::nullopt));
  EXPECT_EQ(Export().find("filter"), std::string::npos);
}

TEST_F(TuningViewTest, ARawFilterBecomesStructuredAndResetRemovesIt) {
  // The work as a loaded profile leaves it: the filter as raw text.
  WorkRecord record;
  record.entries = {
      Entry("a1", "Pitch", {},
            {On("JOY_Y",
                R"(["curvature"] = { [1] = 0.1, }, ["deadzone"] = 0.05,)")})};
  record.device_id = "x56-stick";
  // The record goes into the store between Close and Open, so the reopened view starts from the
  // raw filter and not from the fixture's own binding.
  view_.Close();
  ASSERT_TRUE(SaveWork(store_, "F-16C_50", "F-16C", "x56-stick", record));
  view_.Open(seat_);
  // Confirms the loaded work still equals the record; otherwise the checks below would not start
  // from raw text.
  ASSERT_EQ(view_.entries(), record.entries);

  // One change converts the whole raw text: curvature 0.1 and deadzone 0.05 must survive beside
  // the new invert, and the raw text must go so that the binding has a single source.
  Tune("invert", true);
  AxisFilter expected;
  expected.curvature = {0.1};
  expected.deadzone = 0.05;
  expected.invert = true;
  EXPECT_EQ(view_.entries()[0].changed[0].filter, expected);
  EXPECT_EQ(view_.entries()[0].changed[0].filter_raw, std::nullopt);

  ASSERT_TRUE(view_.SetMode("tuning"));
  ASSERT_TRUE(view_.ResetTuning("a1", "JOY_Y"));
  EXPECT_EQ(Export(), ExportWith(std::nullopt));

  // Reset straight on a raw filter removes it too.
  view_.Close();
  ASSERT_TRUE(SaveWork(store_, "F-16C_50", "F-16C", "x56-stick", record));
  view_.Open(seat_);
  ASSERT_TRUE(view_.ResetTuning("a1", "JOY_Y"));
  EXPECT_EQ(Export(), ExportWith(std::nullopt));
}

TEST_F(TuningViewTest, TwoCommandsOnOneAxisAreTunedApart) {
  // Adds Roll to the axis that Pitch already holds; both bindings stay and each gets a row.
  Put(1, "JOY_Y");
  const Json rows = view_.TuningJson()["rows"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["key"], "a1");
  EXPECT_EQ(rows[1]["key"], "a2");
  EXPECT_EQ(view_.ToJson()["tuningBadge"], 2);

  Tune("deadzone", 0.3, "a2");
  // Same control but another command: a1 must still have the default filter after a2 is tuned.
  EXPECT_EQ(view_.TuningFilter("a1", "JOY_Y"), AxisFilter{});
  EXPECT_DOUBLE_EQ(view_.TuningFilter("a2", "JOY_Y")->deadzone, 0.3);
}

TEST_F(TuningViewTest, AChangeForNoAxisBindingIsRefused) {
  // Roll exists in the seat but is not bound to JOY_Y, so there is no filter to change. The reset
  // below fails likewise, with Pitch on JOY_X.
  Status done = view_.Tune("a2", "JOY_Y", {"deadzone", 0.1, {}});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "No axis binding of a2 on JOY_Y to tune");
  EXPECT_FALSE(view_.ResetTuning("a1", "JOY_X"));
  const std::string before = Export();
  // The binding exists, but 0.9 exceeds the deadzone limit of 0.5; a refused change must leave the
  // export exactly as it was.
  EXPECT_FALSE(view_.Tune("a1", "JOY_Y", {"deadzone", 0.9, {}}));
  EXPECT_EQ(Export(), before);
}

}  // namespace
}  // namespace stickwise
