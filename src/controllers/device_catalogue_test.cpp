/*
 * Pins down the device catalogue: first the two layouts and their diagrams as data, then the
 * functions that look them up, guess them from a device name, or turn them into JSON. The
 * structural test walks whole tables and cross-checks each layout against its diagram, while the
 * next one spot-checks single entries by index, so inserting or moving a control breaks it even
 * when the totals still agree. The name-matching tests are tables of input and expected answer,
 * looped over with the name printed on failure. The tests share no state.
 */
#include "controllers/device_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace stickwise {
namespace {

// How many controls of each kind a layout has, as "button=6 hat=12 …".
std::string KindCounts(const DeviceLayout& layout) {
  // A kind the layout lacks still prints, because indexing the map creates a zero; that is how the
  // stick gets "toggle=0".
  std::map<ControlKind, int> counts;
  for (const DeviceControl& c : layout.controls) ++counts[c.kind];
  std::string out;
  // This list, not the map, fixes the order of the output, so it must match the order in the
  // expected strings.
  for (ControlKind kind : {ControlKind::kButton, ControlKind::kHat,
                           ControlKind::kToggle, ControlKind::kAxis}) {
    if (!out.empty()) out += " ";
    out +=
        std::string(ControlKindName(kind)) + "=" + std::to_string(counts[kind]);
  }
  return out;
}

// Expected shape of one layout. `first` and `last` are control ids at the ends of the table,
// `kinds` is text as KindCounts writes it, and each entry of `views` serves both as the view's
// label and as the stem of its image file name.
struct LayoutCase {
  std::string id;
  std::string name;
  size_t count;
  std::string first;
  std::string last;
  std::string kinds;
  std::vector<std::string> views;
};

TEST(DeviceCatalogueTest, LayoutsHaveEveryControlOnceWithOneDot) {
  // Rows stand in catalogue order, since they are matched by index. Each row's kinds add up to its
  // count: 6+12+0+5 = 23 for the stick, 7+8+18+8 = 41 for the throttle.
  const LayoutCase cases[] = {
      {"x56-stick",
       "Saitek Pro Flight X-56 Rhino Stick",
       23,
       "JOY_BTN1",
       "JOY_RZ",
       "button=6 hat=12 toggle=0 axis=5",
       {"Logitech-G-X56-stick-TOP", "Logitech-G-X56-stick-SIDE"}},
      {"x56-throttle",
       "Saitek Pro Flight X-56 Rhino Throttle",
       41,
       "JOY_BTN1",
       "JOY_Y",
       "button=7 hat=8 toggle=18 axis=8",
       {"Logitech-G-X56-throttle-TOP", "Logitech-G-X56-throttle-side"}},
  };
  // Must stop the test on a mismatch, because the loop indexes the catalogue with the row number.
  ASSERT_EQ(DeviceCatalogue().size(), 2u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const LayoutCase& c = cases[i];
    SCOPED_TRACE(c.id);
    const DeviceLayout& layout = DeviceCatalogue()[i];
    EXPECT_EQ(layout.id, c.id);
    // Compares addresses: the lookup has to hand out the catalogue's own entry, not an equal copy.
    EXPECT_EQ(LayoutById(c.id), &layout);
    EXPECT_EQ(layout.name, c.name);
    EXPECT_EQ(layout.guid_hint, c.name);
    // Also protects the front() and back() calls below, which need a non-empty table.
    ASSERT_EQ(layout.controls.size(), c.count);
    EXPECT_EQ(layout.controls.front().id, c.first);
    EXPECT_EQ(layout.controls.back().id, c.last);
    EXPECT_EQ(KindCounts(layout), c.kinds);

    std::set<std::string> ids;
    for (const DeviceControl& control : layout.controls) {
      // insert() reports false in `second` when the id was already there, which exposes a
      // duplicate.
      EXPECT_TRUE(ids.insert(control.id).second) << "twice: " << control.id;
      EXPECT_FALSE(control.label.empty()) << control.id;
      EXPECT_FALSE(control.group.empty()) << control.id;
    }

    const DeviceDiagram* diagram = DiagramById(c.id);
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(diagram->device_id, c.id);
    ASSERT_EQ(diagram->views.size(), c.views.size());
    // Every control has exactly one dot, so dots are numbered 1..count in
    // table order, and no dot belongs to a control the layout lacks.
    std::map<std::string, int> dots;
    for (size_t v = 0; v < c.views.size(); ++v) {
      const DiagramView& view = diagram->views[v];
      EXPECT_EQ(view.label, c.views[v]);
      EXPECT_EQ(view.image_url, "/devices/" + c.views[v] + ".png");
      for (const auto& [id, spot] : view.hotspots) {
        // Counted across both views together, so a control drawn once in each view ends at 2 and
        // fails the check below.
        ++dots[id];
        EXPECT_TRUE(layout.Find(id)) << id;
        // The bounds are strict: a dot at exactly 0 or 100 on either coordinate fails.
        EXPECT_TRUE(spot.x > 0 && spot.x < 100 && spot.y > 0 && spot.y < 100)
            << id;
      }
    }
    for (const DeviceControl& control : layout.controls) {
      // A control without a dot reads as 0 here, since indexing the map adds the missing id.
      EXPECT_EQ(dots[control.id], 1) << control.id;
    }
  }
}

// The places where the tables depart from what one would guess.
TEST(DeviceCatalogueTest, TableOrderAndNamesAsTheSimulatorUsesThem) {
  const DeviceLayout& stick = *LayoutById("x56-stick");
  // Position, id number and label need not agree: the fourth entry is JOY_BTN6, yet its label says
  // B5.
  EXPECT_EQ(stick.controls[3].id, "JOY_BTN6");
  EXPECT_EQ(stick.controls[3].label, "(B5) Button D");
  EXPECT_EQ(stick.controls[5].group, "(4) C-Stick");
  // An axis sits in the middle of the table, directly after an entry of the same C-Stick group, so
  // axes are not simply gathered at the end.
  EXPECT_EQ(stick.controls[6].id, "JOY_RX");
  EXPECT_EQ(stick.controls[6].kind, ControlKind::kAxis);
  EXPECT_EQ(stick.controls[8].id, "JOY_BTN7");
  EXPECT_EQ(stick.controls[8].kind, ControlKind::kHat);
  std::vector<std::string> pov;
  // Entries 16 to 19 run clockwise: up, right, down, left.
  for (size_t i = 16; i < 20; ++i) pov.push_back(stick.controls[i].id);
  EXPECT_EQ(pov,
            (std::vector<std::string>{"JOY_BTN_POV1_U", "JOY_BTN_POV1_R",
                                      "JOY_BTN_POV1_D", "JOY_BTN_POV1_L"}));
  EXPECT_EQ(stick.controls[16].label, "POV Hat - UP");

  const DeviceLayout& throttle = *LayoutById("x56-throttle");
  EXPECT_EQ(throttle.controls[3].id, "JOY_BTN33");
  EXPECT_EQ(throttle.controls[8].id, "JOY_BTN32");
  // The sliders are listed in reverse: JOY_SLIDER2 carries RTY3 and comes before JOY_SLIDER1 with
  // RTY4.
  EXPECT_EQ(throttle.controls[37].id, "JOY_SLIDER2");
  EXPECT_EQ(throttle.controls[37].label, "RTY3");
  EXPECT_EQ(throttle.controls[38].id, "JOY_SLIDER1");
  EXPECT_EQ(throttle.controls[38].label, "RTY4");
  EXPECT_EQ(throttle.controls[38].group, "RTY 3&4");
  EXPECT_EQ(throttle.controls[35].group, "Scroll FWD / BCK");
  EXPECT_EQ(throttle.controls[11].kind, ControlKind::kToggle);

  const DeviceDiagram& stick_diagram = *DiagramById("x56-stick");
  EXPECT_EQ(stick_diagram.views[1].hotspots.at("JOY_BTN1"),
            (Hotspot{30.06, 38.91}));
  EXPECT_EQ(stick_diagram.views[0].hotspots.at("JOY_BTN_POV1_L"),
            (Hotspot{35.14, 29.87}));
  const DeviceDiagram& throttle_diagram = *DiagramById("x56-throttle");
  EXPECT_EQ(throttle_diagram.views[1].hotspots.at("JOY_BTN1"),
            (Hotspot{60.54, 30.91}));
  EXPECT_EQ(throttle_diagram.views[0].hotspots.at("JOY_Y"),
            (Hotspot{55.03, 51.28}));
}

TEST(DeviceCatalogueTest, LookupsByIdAndLabels) {
  EXPECT_EQ(&DefaultLayout(), LayoutById("x56-stick"));
  // Ids match case-sensitively, unlike the product names tested below.
  EXPECT_EQ(LayoutById("X56-STICK"), nullptr);
  EXPECT_EQ(LayoutById(""), nullptr);
  EXPECT_EQ(DiagramById("warthog-stick"), nullptr);

  const DeviceLayout& throttle = *LayoutById("x56-throttle");
  EXPECT_EQ(ControlLabel(throttle, "JOY_SLIDER2"), "RTY3");
  // The throttle has no such control, so the id itself comes back as the label; callers always get
  // something to show.
  EXPECT_EQ(ControlLabel(throttle, "JOY_BTN_POV1_U"), "JOY_BTN_POV1_U");
  EXPECT_EQ(throttle.Find("JOY_BTN36"), nullptr);
}

TEST(DeviceCatalogueTest, LayoutIdForProductName) {
  struct Case {
    std::string name;
    std::optional<std::string> want;
  };
  // Case, spaces, tabs, hyphens and underscores do not matter, so "X 5 6 THROTTLE" counts as x56
  // plus throttle. A dot does matter, which is why "X.56 Stick" finds nothing. The model alone is
  // not enough either: "X-56" has no answer, whereas "X-56 Rhino" falls to the stick.
  const Case cases[] = {
      // Rule 1 wins before the "rhino" rule can claim the throttle.
      {"Saitek Pro Flight X-56 Rhino Throttle", "x56-throttle"},
      {"Saitek Pro Flight X-56 Rhino Stick", "x56-stick"},
      {"X-56 Rhino", "x56-stick"},
      {"x56_F16c_stick", "x56-stick"},
      {"X 5 6 THROTTLE", "x56-throttle"},
      {"X-\t_ 56--Throttle", "x56-throttle"},
      // White space beyond ASCII is removed as well (no-break space, ideo-
      // graphic space).
      {"X\u00a056 Stick", "x56-stick"},
      {"X\u300056 Throttle", "x56-throttle"},
      {"X.56 Stick", std::nullopt},
      {"X-56", std::nullopt},
      {"Throttle - HOTAS Warthog", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LayoutIdForProductName(c.name), c.want) << c.name;
  }
}

TEST(DeviceCatalogueTest, LayoutFromDeviceName) {
  struct Case {
    std::string name;
    const char* want;  // layout id, or nullptr
  };
  // Two stages are covered: a case-sensitive search for a layout's hint inside the name, then the
  // product-name rules as fallback. "Rhino Stick" fails both, as it lacks the full hint and the
  // model number.
  const Case cases[] = {
      {"Saitek Pro Flight X-56 Rhino Throttle", "x56-throttle"},
      // Misses the case-sensitive hint, found by the product-name rules.
      {"saitek pro flight x-56 rhino stick", "x56-stick"},
      {"x56_F16c_stick", "x56-stick"},
      // The hint is tried first: this name holds the stick's hint although
      // the product-name rules would call it a throttle.
      {"Saitek Pro Flight X-56 Rhino Stick throttle", "x56-stick"},
      {"Joystick - HOTAS Warthog", nullptr},
      {"Rhino Stick", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const DeviceLayout* got = LayoutFromDeviceName(c.name);
    if (c.want == nullptr) {
      EXPECT_EQ(got, nullptr) << c.name;
    } else {
      // Ends the whole test on a null result, so the dereference below is never reached with one;
      // later rows are then not run.
      ASSERT_NE(got, nullptr) << c.name;
      // The id is a std::string, so this compares text and not pointers.
      EXPECT_EQ(got->id, c.want) << c.name;
    }
  }
}

TEST(DeviceCatalogueTest, DeviceKindOf) {
  struct Case {
    std::string name;
    std::optional<DeviceKind> want;
  };
  // This classification is separate from finding a layout: "X-56 Rhino" gets the stick layout
  // above but no kind here, as it names neither a stick nor a throttle. Names such as "TQS" are
  // recognised without the word throttle.
  const Case cases[] = {
      {"Throttle - HOTAS Warthog", DeviceKind::kThrottle},
      {"Thrustmaster TWCS", DeviceKind::kThrottle},
      {"TQS", DeviceKind::kThrottle},
      {"Saitek Pro Flight Throttle Quadrant", DeviceKind::kThrottle},
      // Both words: the throttle test comes first.
      {"Saitek Pro Flight X-56 Rhino Stick throttle", DeviceKind::kThrottle},
      {"HOTAS Cougar", DeviceKind::kStick},
      {"T.16000M", DeviceKind::kStick},
      {"Joystick - HOTAS Warthog", DeviceKind::kStick},
      {"VPC WarBRD", DeviceKind::kStick},
      {"VKB Gunfighter", DeviceKind::kStick},
      {"x56_F16c_stick", DeviceKind::kStick},
      {"X-56 Rhino", std::nullopt},
      // The dot is literal, not any character.
      {"T-16000M", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceKindOf(c.name), c.want) << c.name;
  }
  EXPECT_EQ(DeviceKindName(DeviceKind::kThrottle), "throttle");
  EXPECT_EQ(DeviceKindName(DeviceKind::kStick), "stick");
}

TEST(DeviceCatalogueTest, Json) {
  Json layout = ToJson(*LayoutById("x56-stick"));
  EXPECT_EQ(layout["id"], "x56-stick");
  EXPECT_EQ(layout["guidHint"], "Saitek Pro Flight X-56 Rhino Stick");
  ASSERT_EQ(layout["controls"].size(), 23u);
  // Comparing the dumped text checks key order as well as values; sorted keys would put "group"
  // first.
  EXPECT_EQ(layout["controls"][6].dump(),
            R"({"id":"JOY_RX","label":"(4) C-Stick - horizontal",)"
            R"("group":"(4) C-Stick","kind":"axis"})");
  // Fails if the object sorts its keys, because "controls" would then lead.
  EXPECT_EQ(layout.begin().key(), "id");

  Json diagram = ToJson(*DiagramById("x56-throttle"));
  EXPECT_EQ(diagram["deviceId"], "x56-throttle");
  ASSERT_EQ(diagram["views"].size(), 2u);
  const Json& side = diagram["views"][1];
  EXPECT_EQ(side["label"], "Logitech-G-X56-throttle-side");
  EXPECT_EQ(side["imageUrl"], "/devices/Logitech-G-X56-throttle-side.png");
  EXPECT_EQ(side["hotspots"]["JOY_BTN33"].dump(), R"({"x":66.46,"y":21.86})");
  // Both views together hold as many dots as the throttle has controls.
  EXPECT_EQ(diagram["views"][0]["hotspots"].size() + side["hotspots"].size(),
            41u);
}

}  // namespace
}  // namespace stickwise
