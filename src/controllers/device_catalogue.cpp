/*
 * Turns two constant tables of controls into the layouts and diagrams of the supported devices,
 * and works out which of them a device name means. TheCatalogue builds both lists from kTables on
 * first use, and the lookups by id or name hand out pointers or references into that single
 * object. Table order carries meaning: the first table becomes the default layout, and rows keep
 * their order in the layout. Names are matched strictly at first, by the full device name as
 * written, and then loosely by words in a normalised form. Telling a stick from a throttle is a
 * separate test on word lists and needs no known layout.
 */
#include "controllers/device_catalogue.h"

#include <array>
#include <cstddef>
#include <span>

#include "base/text_format.h"

namespace stickwise {
namespace {

// One row of a device table. Layout and diagram are both built from these
// rows, so a control cannot lose its dot or gain a stray one.
struct ControlRow {
  // The texts are string literals; BuildLayout and BuildDiagram copy them into strings of their
  // own.
  const char* id;
  const char* label;
  const char* group;
  ControlKind kind;
  int view;  // index into the device's picture names
  double x;
  double y;
};

constexpr ControlKind kButton = ControlKind::kButton;
constexpr ControlKind kHat = ControlKind::kHat;
constexpr ControlKind kToggle = ControlKind::kToggle;
constexpr ControlKind kAxis = ControlKind::kAxis;
// These are positions in kStickViews and kThrottleViews, so both arrays must list the top picture
// first and the side picture second.
constexpr int kTop = 0;
constexpr int kSide = 1;

// Used both as display name and as guid_hint. The two device names part at their last word, so
// neither contains the other and a full name can match only one layout.
constexpr const char* kStickName = "Saitek Pro Flight X-56 Rhino Stick";
// Each name is also the stem of the image path that BuildDiagram forms, so the spelling and case
// must match the picture files.
constexpr std::array<const char*, 2> kStickViews = {
    "Logitech-G-X56-stick-TOP", "Logitech-G-X56-stick-SIDE"};

// The two witch hats are plain buttons 7 to 14 on the device; only the POV
// hat is a HID hat switch, whose directions carry the JOY_BTN_POV1_ names.
constexpr ControlRow kStickRows[] = {
    {"JOY_BTN1", "(1) Trigger", "(1) Trigger", kButton, kSide, 30.06, 38.91},
    {"JOY_BTN2", "(2) Button A", "(2) Button A", kButton, kTop, 45.72, 19.22},
    {"JOY_BTN3", "(B3) Button B", "(B3) Button B", kButton, kTop, 71.12, 31.05},
    {"JOY_BTN6", "(B5) Button D", "(B5) Button D", kButton, kSide, 38.52,
     68.38},
    {"JOY_BTN5", "(B6) Pinky Switch", "(B6) Pinky Switch", kButton, kSide,
     26.67, 64.70},
    {"JOY_BTN4", "(4) C-Stick - press", "(4) C-Stick", kButton, kTop, 39.79,
     81.05},
    {"JOY_RX", "(4) C-Stick - horizontal", "(4) C-Stick", kAxis, kTop, 38.52,
     66.26},
    {"JOY_RY", "(4) C-Stick - vertical", "(4) C-Stick", kAxis, kTop, 30.48,
     75.13},
    {"JOY_BTN7", "Witch Hat (upper) - UP", "Witch Hat (upper)", kHat, kTop,
     56.73, 13.30},
    {"JOY_BTN8", "Witch Hat (upper) - RT", "Witch Hat (upper)", kHat, kTop,
     62.65, 22.17},
    {"JOY_BTN9", "Witch Hat (upper) - DN", "Witch Hat (upper)", kHat, kTop,
     57.57, 26.32},
    {"JOY_BTN10", "Witch Hat (upper) - LT", "Witch Hat (upper)", kHat, kTop,
     52.49, 20.99},
    {"JOY_BTN11", "Witch Hat (lower) - UP", "Witch Hat (lower)", kHat, kTop,
     58.42, 31.05},
    {"JOY_BTN12", "Witch Hat (lower) - RT", "Witch Hat (lower)", kHat, kTop,
     63.08, 35.19},
    {"JOY_BTN13", "Witch Hat (lower) - DN", "Witch Hat (lower)", kHat, kTop,
     58.84, 40.52},
    {"JOY_BTN14", "Witch Hat (lower) - LT", "Witch Hat (lower)", kHat, kTop,
     54.19, 35.78},
    {"JOY_BTN_POV1_U", "POV Hat - UP", "POV Hat", kHat, kTop, 40.64, 23.36},
    {"JOY_BTN_POV1_R", "POV Hat - RT", "POV Hat", kHat, kTop, 46.14, 29.27},
    {"JOY_BTN_POV1_D", "POV Hat - DN", "POV Hat", kHat, kTop, 40.64, 37.56},
    {"JOY_BTN_POV1_L", "POV Hat - LT", "POV Hat", kHat, kTop, 35.14, 29.87},
    {"JOY_X", "Stick - X axis", "Axes", kAxis, kSide, 31.33, 93.94},
    {"JOY_Y", "Stick - Y axis", "Axes", kAxis, kSide, 69.43, 93.94},
    {"JOY_RZ", "Stick - twist (Rz)", "Axes", kAxis, kSide, 50.38, 97.17},
};

constexpr const char* kThrottleName = "Saitek Pro Flight X-56 Rhino Throttle";
// The side picture's name really is lower-case "side".
constexpr std::array<const char*, 2> kThrottleViews = {
    "Logitech-G-X56-throttle-TOP", "Logitech-G-X56-throttle-side"};

// Not in numeric order: RTY3 is JOY_SLIDER2 and comes before RTY4
// (JOY_SLIDER1); JOY_BTN33 is fourth and JOY_BTN32 ninth.
constexpr ControlRow kThrottleRows[] = {
    {"JOY_BTN1", "Button E", "Button E", kButton, kSide, 60.54, 30.91},
    {"JOY_BTN5", "(4) Button H", "(4) Button H", kButton, kTop, 63.50, 27.25},
    {"JOY_BTN4", "(5) Button I", "(5) Button I", kButton, kTop, 49.95, 27.61},
    {"JOY_BTN33", "(SLD) Thumb", "(SLD) Thumb", kButton, kSide, 66.46, 21.86},
    {"JOY_BTN2", "(G) Rotary 1 - press", "(G) Rotary 1", kButton, kTop, 78.74,
     38.37},
    {"JOY_Z", "(G) Rotary 1 - axis", "(G) Rotary 1", kAxis, kTop, 73.66, 42.67},
    {"JOY_BTN3", "(F) Rotary 2 - press", "(F) Rotary 2", kButton, kSide, 77.05,
     30.91},
    {"JOY_RZ", "(F) Rotary 2 - axis", "(F) Rotary 2", kAxis, kSide, 80.01,
     24.37},
    {"JOY_BTN32", "Throttle Stick - press", "Throttle Stick", kButton, kSide,
     58.84, 40.46},
    {"JOY_RX", "Throttle Stick - horizontal", "Throttle Stick", kAxis, kSide,
     53.76, 36.94},
    {"JOY_RY", "Throttle Stick - vertical", "Throttle Stick", kAxis, kSide,
     53.76, 42.47},
    {"JOY_BTN6", "SW1 - UP", "SW 1&2", kToggle, kTop, 40.64, 82.84},
    {"JOY_BTN7", "SW2 - DWN", "SW 1&2", kToggle, kTop, 40.64, 92.89},
    {"JOY_BTN8", "SW3 - UP", "SW 3&4", kToggle, kTop, 57.57, 82.13},
    {"JOY_BTN9", "SW4 - DWN", "SW 3&4", kToggle, kTop, 57.57, 92.89},
    {"JOY_BTN10", "SW5 - UP", "SW 5&6", kToggle, kTop, 73.66, 82.48},
    {"JOY_BTN11", "SW6 - DWN", "SW 5&6", kToggle, kTop, 73.66, 92.53},
    {"JOY_BTN12", "TGL 1 - UP", "TGL 1", kToggle, kSide, 64.77, 49.51},
    {"JOY_BTN13", "TGL 1 - DWN", "TGL 1", kToggle, kSide, 64.77, 55.04},
    {"JOY_BTN14", "TGL 2 - UP", "TGL 2", kToggle, kSide, 74.93, 49.51},
    {"JOY_BTN15", "TGL 2 - DWN", "TGL 2", kToggle, kSide, 74.93, 54.54},
    {"JOY_BTN16", "TGL 3 - UP", "TGL 3", kToggle, kSide, 80.86, 39.45},
    {"JOY_BTN17", "TGL 3 - DWN", "TGL 3", kToggle, kSide, 80.86, 44.98},
    {"JOY_BTN18", "TGL 4 - UP", "TGL 4", kToggle, kSide, 90.59, 35.93},
    {"JOY_BTN19", "TGL 4 - DWN", "TGL 4", kToggle, kSide, 90.59, 40.96},
    {"JOY_BTN20", "(H4) Hat - UP", "(H4) Hat", kHat, kSide, 69.43, 29.40},
    {"JOY_BTN21", "(H4) Hat - RT", "(H4) Hat", kHat, kSide, 71.54, 32.42},
    {"JOY_BTN22", "(H4) Hat - DN", "(H4) Hat", kHat, kSide, 69.85, 34.93},
    {"JOY_BTN23", "(H4) Hat - LT", "(H4) Hat", kHat, kSide, 67.31, 32.42},
    {"JOY_BTN24", "(H3) Hat - UP", "(H3) Hat", kHat, kSide, 68.58, 39.45},
    {"JOY_BTN25", "(H3) Hat - RT", "(H3) Hat", kHat, kSide, 70.70, 41.97},
    {"JOY_BTN26", "(H3) Hat - DN", "(H3) Hat", kHat, kSide, 68.58, 44.48},
    {"JOY_BTN27", "(H3) Hat - LT", "(H3) Hat", kHat, kSide, 66.04, 41.97},
    {"JOY_BTN28", "K1 - UP", "K1", kToggle, kTop, 23.28, 21.51},
    {"JOY_BTN29", "K1 - DWN", "K1", kToggle, kTop, 23.28, 30.12},
    {"JOY_BTN30", "Scroll - FWD", "Scroll FWD / BCK", kToggle, kTop, 11.43,
     28.68},
    {"JOY_BTN31", "Scroll - BCK", "Scroll FWD / BCK", kToggle, kTop, 11.01,
     39.09},
    {"JOY_SLIDER2", "RTY3", "RTY 3&4", kAxis, kTop, 88.05, 62.40},
    {"JOY_SLIDER1", "RTY4", "RTY 3&4", kAxis, kTop, 78.32, 71.37},
    {"JOY_X", "Throttle - X axis", "Axes", kAxis, kTop, 26.25, 52.00},
    {"JOY_Y", "Throttle - Y axis", "Axes", kAxis, kTop, 55.03, 51.28},
};

// Ties one device's constants together. The spans own nothing and point into the arrays above,
// which exist for the whole run.
struct DeviceTable {
  const char* id;
  const char* name;
  std::span<const char* const> views;
  std::span<const ControlRow> rows;
};

// Order matters, as DefaultLayout returns whatever is built from the first row. The ids are
// repeated in kProductRules and must agree, or a matched rule would lead LayoutById to nullptr.
constexpr DeviceTable kTables[] = {
    {"x56-stick", kStickName, kStickViews, kStickRows},
    {"x56-throttle", kThrottleName, kThrottleViews, kThrottleRows},
};

// Carries over what binding needs and drops the picture index and position, which go to
// BuildDiagram instead.
DeviceLayout BuildLayout(const DeviceTable& table) {
  DeviceLayout layout;
  layout.id = table.id;
  layout.name = table.name;
  layout.guid_hint = table.name;
  for (const ControlRow& row : table.rows) {
    layout.controls.push_back({row.id, row.label, row.group, row.kind});
  }
  return layout;
}

// A row's view number must be a valid index into the table's views, as it is used without a check.
// For example, the stick's JOY_BTN1 has kSide, so its dot goes into views[1] at 30.06, 38.91.
DeviceDiagram BuildDiagram(const DeviceTable& table) {
  DeviceDiagram diagram;
  diagram.device_id = table.id;
  // All views have to exist before the rows are read, because each row indexes into them.
  for (const char* label : table.views) {
    diagram.views.push_back(
        {label, std::string("/devices/") + label + ".png", {}});
  }
  for (const ControlRow& row : table.rows) {
    // The map is keyed by control id and emplace keeps the first value, so ids must be unique
    // within a device or the later dot is lost.
    diagram.views[row.view].hotspots.emplace(row.id, Hotspot{row.x, row.y});
  }
  return diagram;
}

// Built once and never destroyed, so pointers handed out stay valid until
// the very end of the run.
struct Catalogue {
  // Filled in step, so the same index in both vectors means the same device.
  std::vector<DeviceLayout> layouts;
  std::vector<DeviceDiagram> diagrams;
};

// The static local is initialised once even if several threads arrive together, and after that the
// object is only read.
const Catalogue& TheCatalogue() {
  static const Catalogue* const catalogue = [] {
    auto* c = new Catalogue;
    for (const DeviceTable& table : kTables) {
      // Both vectors may reallocate while they grow, which is harmless because no pointer into
      // them is handed out before the loop has ended.
      c->layouts.push_back(BuildLayout(table));
      c->diagrams.push_back(BuildDiagram(table));
    }
    return c;
  }();
  return *catalogue;
}

// The length of the white-space character at the start of `text` (the
// characters a JavaScript `\s` matches, in UTF-8), or 0.
size_t WhiteSpaceLength(std::string_view text) {
  // The text must not be empty, since byte 0 is read at once; the caller's loop guarantees that.
  // The cast is needed because plain char may be signed, and a byte such as 0xC2 would then be
  // negative and match none of the constants.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(0);
  // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && text.size() >= 2 && byte(1) == 0xA0) return 2;  // U+00A0
  // What remains to be tested is three bytes long, so a shorter rest cannot match, and the reads
  // of bytes 1 and 2 below stay in range.
  if (text.size() < 3) return 0;
  unsigned char c1 = byte(1);
  unsigned char c2 = byte(2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
  // A continuation byte in valid UTF-8 is at least 0x80, so the upper bound alone selects U+2000
  // to U+200A. An en dash, E2 80 93, falls outside and is kept as an ordinary character.
  if (c == 0xE2 && c1 == 0x80 &&
      (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) {
    return 3;  // U+2000-U+200A, U+2028, U+2029, U+202F
  }
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  if (c == 0xEF && c1 == 0xBB && c2 == 0xBF) return 3;  // U+FEFF
  return 0;
}

// The words are looked up in a normalised name, so they must be lower-case and free of hyphens,
// underscores and spaces; "x-56" could never match.
struct ProductRule {
  const char* layout_id;
  std::array<const char*, 2> all;  // words that must all occur
};

// Tried in order; the throttle comes first because its product name also
// contains "rhino".
constexpr ProductRule kProductRules[] = {
    {"x56-throttle", {"x56", "throttle"}},
    {"x56-stick", {"x56", "stick"}},
    {"x56-stick", {"x56", "rhino"}},
};

// These lists are searched in text that is lower-cased but otherwise unchanged, so entries must be
// lower-case and may hold punctuation, as "t.16000" does.
constexpr std::array<std::string_view, 4> kThrottleWords = {"throttle", "tqs",
                                                            "twcs", "quadrant"};
constexpr std::array<std::string_view, 8> kStickWords = {
    "stick",      "joystick", "grip",    "warbrd",
    "gunfighter", "fssb",     "t.16000", "cougar"};

// Finds parts of words as well as whole ones, so "stick" is also found inside "sticks". An empty
// word list gives false.
bool ContainsAny(std::string_view text,
                 std::span<const std::string_view> words) {
  for (std::string_view word : words) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string_view ControlKindName(ControlKind kind) { return EnumName(kind); }

// The id must match exactly, including case. The pointer leads into this layout's own vector and
// is valid only while the layout lives and its controls are not changed.
const DeviceControl* DeviceLayout::Find(std::string_view control_id) const {
  for (const DeviceControl& control : controls) {
    if (control.id == control_id) return &control;
  }
  return nullptr;
}

std::string ControlLabel(const DeviceLayout& layout,
                         std::string_view control_id) {
  const DeviceControl* control = layout.Find(control_id);
  // An unknown control is no error: JOY_BTN40 on the stick simply comes back as "JOY_BTN40", so
  // callers can show it as it is.
  return control ? control->label : std::string(control_id);
}

const std::vector<DeviceLayout>& DeviceCatalogue() {
  return TheCatalogue().layouts;
}

// Calling front is valid because kTables has rows, and its first row is the stick.
const DeviceLayout& DefaultLayout() { return TheCatalogue().layouts.front(); }

// Takes only a catalogue id in its exact spelling; free-form device names go through
// LayoutFromDeviceName.
const DeviceLayout* LayoutById(std::string_view id) {
  for (const DeviceLayout& layout : TheCatalogue().layouts) {
    if (layout.id == id) return &layout;
  }
  return nullptr;
}

// Diagrams carry the id of the table they were built from, so an id that LayoutById accepts finds
// its diagram here too.
const DeviceDiagram* DiagramById(std::string_view device_id) {
  for (const DeviceDiagram& diagram : TheCatalogue().diagrams) {
    if (diagram.device_id == device_id) return &diagram;
  }
  return nullptr;
}

// Walks the bytes and skips whole separator characters, so a multi-byte space is never cut in
// half. "X-56", a no-break space and "Stick" give "x56stick", with the two bytes of that space
// passed over in one step.
std::string NormalisedProductName(std::string_view name) {
  std::string out;
  // Characters are only dropped or replaced one for one, so the result never outgrows the input.
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    if (name[i] == '-' || name[i] == '_') {
      ++i;
    } else if (size_t space = WhiteSpaceLength(name.substr(i))) {
      i += space;
    } else {
      // Only ASCII letters change; bytes of other characters are copied as they are, one at a
      // time.
      out += AsciiLower(name[i++]);
    }
  }
  return out;
}

// Each rule needs both of its words, anywhere and in either order. "Rhino X-56 Throttle" becomes
// "rhinox56throttle", which also satisfies the last rule, but the throttle rule is tried first and
// decides.
std::optional<std::string> LayoutIdForProductName(std::string_view name) {
  std::string normalised = NormalisedProductName(name);
  for (const ProductRule& rule : kProductRules) {
    bool all = true;
    for (const char* word : rule.all) {
      all = all && normalised.find(word) != std::string::npos;
    }
    if (all) return rule.layout_id;
  }
  return std::nullopt;
}

// Looks for the full catalogue name first, as that is the more exact sign, and falls back to the
// word rules only when no layout's name occurs. "x56 rhino" contains neither full name, normalises
// to "x56rhino" and reaches the stick through the third rule.
const DeviceLayout* LayoutFromDeviceName(std::string_view device_name) {
  for (const DeviceLayout& layout : TheCatalogue().layouts) {
    if (device_name.find(layout.guid_hint) != std::string_view::npos) {
      return &layout;
    }
  }
  std::optional<std::string> id = LayoutIdForProductName(device_name);
  // The rules yield only an id, which still has to be turned into the catalogue's own layout.
  return id ? LayoutById(*id) : nullptr;
}

std::string_view DeviceKindName(DeviceKind kind) {
  return kind == DeviceKind::kThrottle ? "throttle" : "stick";
}

// Keeps hyphens, spaces and dots, unlike the layout rules. The throttle words go first, so
// "Joystick Quadrant" is a throttle although "stick" occurs in it as well.
std::optional<DeviceKind> DeviceKindOf(std::string_view name) {
  std::string lowered = AsciiLowered(name);
  if (ContainsAny(lowered, kThrottleWords)) return DeviceKind::kThrottle;
  if (ContainsAny(lowered, kStickWords)) return DeviceKind::kStick;
  return std::nullopt;
}

}  // namespace stickwise
