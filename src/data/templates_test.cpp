/*
 * Checks ParseBindTemplates and ExpandTemplates against fixed texts and against a slow model on
 * random ones. The parameterised cases pair a snippet of calls with the exact slot lines it must
 * generate, and Expand turns the joined output into a list so that a mismatch shows line by line.
 * The random test builds tangled text, finds each call with a plain parenthesis search, expands
 * the calls one at a time and requires the joined result to equal a single run over the whole
 * text.
 */
#include "data/templates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/js_text.h"

namespace stickwise {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The generated lines of `text`, one per element.
std::vector<std::string> Expand(std::string_view text,
                                const BindTemplates& templates = {}) {
  // The output is kept in a local so that the views cut from it stay valid through the loop below.
  // Each view is copied into an owning string, because `out` is gone once the function returns.
  std::string out = ExpandTemplates(text, templates);
  std::vector<std::string> lines;
  // Empty output becomes an empty list here, so the cases that expect nothing can compare with {}
  // whatever SplitLines makes of empty text.
  if (out.empty()) return lines;
  for (std::string_view line : SplitLines(out)) lines.emplace_back(line);
  return lines;
}

// Four assignments give two entries. MISC is first bound to UFC and then to MISC_PANEL, and the
// second binding replaces the first. HOTAS shows that neither `local` nor spaces are required. BAD
// passes UFC without the `devices.` prefix and must leave no entry at all, which is why the
// comparison is with the whole map and not with single keys.
TEST(BindTemplatesTest, MapsTemplateNamesToDevicesLaterWins) {
  BindTemplates templates = ParseBindTemplates(
      "local MISC = bind_template( devices.UFC, 'x')\n"
      "HOTAS=bind_template(devices.HOTAS)\n"
      "MISC = bind_template(devices.MISC_PANEL)\n"
      "BAD = bind_template(UFC)\n");
  EXPECT_EQ(templates,
            (BindTemplates{{"HOTAS", "HOTAS"}, {"MISC", "MISC_PANEL"}}));
}

// One snippet and the complete, ordered list of lines it must produce. An empty `lines` states
// that the call must generate nothing.
struct ExpandCase {
  // Printed when the case fails, since the parameter's own index says little.
  const char* what;
  const char* text;
  std::vector<std::string> lines;
};

// Holds no state; it only carries the parameter type, so each case runs as its own test.
class ExpandTemplatesTest : public ::testing::TestWithParam<ExpandCase> {};

// The comparison covers order as well as content: a missing, extra or swapped slot fails the case.
TEST_P(ExpandTemplatesTest, GeneratesTheSlotsOfEachCall) {
  const ExpandCase& c = GetParam();
  // The same single template serves every case. MISC resolves to devices.UFC in the knob case,
  // while the case that calls bind_templates.NONE() relies on NONE being absent here.
  BindTemplates templates = {{"MISC", "UFC"}};
  EXPECT_EQ(Expand(c.text, templates), c.lines) << c.what;
}

// A nil argument drops the slots that depend on it: switch_3 given only its step command yields
// two lines, not nine. In the switch_2 case with `remove = true`, pos_0 takes away "Gen - OFF" and
// pos_2_way the OFF/ON line, leaving ON, ON/OFF, toggle and axis. Labels are written back in
// single quotes, so the apostrophe in "Pilot's (left), seat" gains a backslash. The cases with an
// empty list show when a call is given up: no label, no device, an unknown template, a command
// that is more than one plain symbol, or a longer name around the function's.
INSTANTIATE_TEST_SUITE_P(
    Calls, ExpandTemplatesTest,
    ::testing::Values(
        ExpandCase{
            "a push button with a command and no axis",
            "push_button(_('Master Arm'), device_commands.MasterArm, nil, "
            "cockpit_device_id = devices.SMS)",
            {"{down = device_commands.MasterArm, up = "
             "device_commands.MasterArm, value_down = 1, value_up = 0, "
             "cockpit_device_id = devices.SMS, name = _('Master Arm')},"}},
        ExpandCase{
            "a push button with an axis",
            "push_button(_('Fire'), iCommandFire, device_commands.FireAxis, "
            "cockpit_device_id = devices.SMS)",
            {"{down = iCommandFire, up = iCommandFire, value_down = 1, "
             "value_up = 0, cockpit_device_id = devices.SMS, name = "
             "_('Fire')},",
             "{action = device_commands.FireAxis, cockpit_device_id = "
             "devices.SMS, name = _('[VodIro] Fire (Button)')},"}},
        ExpandCase{
            "a two-way switch without label strings",
            "switch_2(_('Battery'), nil, device_commands.Bat, "
            "cockpit_device_id = devices.ELEC)",
            {"{down = device_commands.Bat, value_down = 0, cockpit_device_id "
             "= devices.ELEC, name = _('Battery - Off')},",
             "{down = device_commands.Bat, value_down = 1, cockpit_device_id "
             "= devices.ELEC, name = _('Battery - On')},",
             "{down = device_commands.Bat, up = device_commands.Bat, "
             "value_down = 1, value_up = 0, cockpit_device_id = devices.ELEC, "
             "name = _('Battery - Off/On (2-way)')},",
             "{down = device_commands.Bat, up = device_commands.Bat, "
             "value_down = 0, value_up = 1, cockpit_device_id = devices.ELEC, "
             "name = _('Battery - On/Off (2-way)')},"}},
        ExpandCase{
            "a two-way switch with labels, toggle, axis and a removed slot",
            "switch_2(_('Gen'), {_('OFF'), _('ON')}, device_commands.G, "
            "device_commands.GT, device_commands.GA, pos_2_way = {remove = "
            "true}, pos_0 = { remove=true }, cockpit_device_id = devices.E)",
            {"{down = device_commands.G, value_down = 1, cockpit_device_id = "
             "devices.E, name = _('Gen - ON')},",
             "{down = device_commands.G, up = device_commands.G, value_down = "
             "0, value_up = 1, cockpit_device_id = devices.E, name = _('Gen - "
             "ON/OFF (2-way)')},",
             "{down = device_commands.GT, up = device_commands.GT, value_down "
             "= 1, value_up = 0, cockpit_device_id = devices.E, name = _('Gen "
             "- [Toggle]')},",
             "{action = device_commands.GA, cockpit_device_id = devices.E, "
             "name = _('[VodIro] Gen (Switch)')},"}},
        ExpandCase{
            "a spring-loaded switch holds its on position",
            "switch_2_springloaded_up(_('Test'), {_('Norm'), _('Test')}, "
            "device_commands.T, nil, cockpit_device_id = devices.E)",
            {"{up = device_commands.T, value_up = 0, cockpit_device_id = "
             "devices.E, name = _('Test - Test (Hold)')},"}},
        ExpandCase{
            "a three-way switch with default labels",
            "switch_3(_('Lights'), nil, nil, device_commands.L, "
            "device_commands.LS, device_commands.LN, device_commands.LA, "
            "cockpit_device_id = devices.LIGHTS)",
            {"{down = device_commands.L, value_down = -1, cockpit_device_id = "
             "devices.LIGHTS, name = _('Lights - Down')},",
             "{down = device_commands.L, value_down = 0, cockpit_device_id = "
             "devices.LIGHTS, name = _('Lights - Center')},",
             "{down = device_commands.L, value_down = 1, cockpit_device_id = "
             "devices.LIGHTS, name = _('Lights - Up')},",
             "{down = device_commands.L, up = device_commands.L, value_down = "
             "1, value_up = 0, cockpit_device_id = devices.LIGHTS, name = "
             "_('Lights - Up/Center (3-way up)')},",
             "{down = device_commands.L, up = device_commands.L, value_down = "
             "-1, value_up = 0, cockpit_device_id = devices.LIGHTS, name = "
             "_('Lights - Down/Center (3-way down)')},",
             "{down = device_commands.LS, value_down = -1, cockpit_device_id "
             "= devices.LIGHTS, name = _('Lights - [Step Down]')},",
             "{down = device_commands.LS, value_down = 1, cockpit_device_id = "
             "devices.LIGHTS, name = _('Lights - [Step Up]')},",
             "{down = device_commands.LN, up = device_commands.LN, value_down "
             "= 1, value_up = 0, cockpit_device_id = devices.LIGHTS, name = "
             "_('Lights - [Next]')},",
             "{action = device_commands.LA, cockpit_device_id = "
             "devices.LIGHTS, name = _('[VodIro] Lights (Switch)')},"}},
        ExpandCase{
            "a three-way switch with its own labels",
            "switch_3(_('Mode'), {_('OFF'), _('STBY'), _('ON')}, {_('Less'), "
            "_('More')}, nil, device_commands.M, cockpit_device_id = "
            "devices.R)",
            {"{down = device_commands.M, value_down = -1, cockpit_device_id = "
             "devices.R, name = _('Mode - Less')},",
             "{down = device_commands.M, value_down = 1, cockpit_device_id = "
             "devices.R, name = _('Mode - More')},"}},
        ExpandCase{
            "a knob through a bind template, default and own labels",
            "knob_inc_dec(_('Volume'), nil, nil, device_commands.V, "
            "bind_templates.MISC())\n"
            "knob_inc_dec(_('Brt'), {_('Dim'), _('Bright')}, nil, "
            "iCommandBrt, cockpit_device_id = devices.HUD)",
            {"{down = device_commands.V, value_down = -1, cockpit_device_id = "
             "devices.UFC, name = _('Volume [Dec]')},",
             "{down = device_commands.V, value_down = 1, cockpit_device_id = "
             "devices.UFC, name = _('Volume [Inc]')},",
             "{down = iCommandBrt, value_down = -1, cockpit_device_id = "
             "devices.HUD, name = _('Brt Dim')},",
             "{down = iCommandBrt, value_down = 1, cockpit_device_id = "
             "devices.HUD, name = _('Brt Bright')},"}},
        ExpandCase{
            "labels with quotes, commas and parentheses",
            "push_button(\"Pilot's (left), seat\", device_commands.S, "
            "cockpit_device_id = devices.SEAT)\n"
            "push_button(_( 'It\\'s, (on)' ), device_commands.S, "
            "cockpit_device_id = devices.SEAT)",
            {"{down = device_commands.S, up = device_commands.S, value_down = "
             "1, value_up = 0, cockpit_device_id = devices.SEAT, name = "
             "_('Pilot\\'s (left), seat')},",
             "{down = device_commands.S, up = device_commands.S, value_down = "
             "1, value_up = 0, cockpit_device_id = devices.SEAT, name = "
             "_('It\\'s, (on)')},"}},
        ExpandCase{"no label",
                   "push_button(label, device_commands.X, "
                   "cockpit_device_id = devices.D)",
                   {}},
        ExpandCase{"no device", "push_button(_('A'), device_commands.X)", {}},
        ExpandCase{"an unknown bind template",
                   "push_button(_('A'), device_commands.X, "
                   "bind_templates.NONE())",
                   {}},
        ExpandCase{"a command argument that is not a plain symbol",
                   "push_button(_('A'), device_commands.X + 1, "
                   "cockpit_device_id = devices.D)\n"
                   "push_button(_('B'), devices.X, cockpit_device_id = "
                   "devices.D)",
                   {}},
        ExpandCase{"a name that is part of a longer word",
                   "my_push_button(_('A'), device_commands.X, "
                   "cockpit_device_id = devices.D)",
                   {}},
        ExpandCase{
            "an unclosed call is skipped and scanning goes on after its name",
            "push_button(_('A') push_button(_('B'), device_commands.X, "
            "cockpit_device_id = devices.D)",
            {"{down = device_commands.X, up = device_commands.X, value_down = "
             "1, value_up = 0, cockpit_device_id = devices.D, name = "
             "_('B')},"}},
        ExpandCase{"a call inside another call's arguments is not read",
                   "push_button(_('A'), f(push_button(_('B'), "
                   "device_commands.Y, cockpit_device_id = devices.D)), "
                   "cockpit_device_id = devices.D)",
                   {}}));

// The search for closing parentheses remembers failed searches so that long
// unclosed stretches stay linear; it must answer exactly what a plain search
// from each call answers.
TEST(ExpandTemplatesTest, RememberedSearchesAnswerAsPlainSearches) {
  // The pieces are chosen to collide. Three of them open a parenthesis and ")" is listed twice so
  // that calls close often enough; lone quotes and the backslash produce unterminated strings and
  // escaped quotes; "switch_3 (" has a space before its parenthesis.
  const std::vector<std::string> tokens = {"push_button(",
                                           "switch_3 (",
                                           "(",
                                           ")",
                                           ")",
                                           "'",
                                           "\"",
                                           "\\",
                                           "_('L')",
                                           ", device_commands.X",
                                           ", cockpit_device_id = devices.D",
                                           " ",
                                           ",",
                                           "{",
                                           "}",
                                           "\n"};
  // The match ends just after the opening parenthesis. Listing switch_2 before
  // switch_2_springloaded_up is harmless, because the parenthesis that must follow makes the
  // shorter name fail on the longer one. The \b rejects my_push_button, as an underscore counts as
  // a word character.
  JsRegex call(
      R"(\b(push_button|switch_2|switch_2_springloaded_up|switch_3|knob_inc_dec)\s*\()");
  // Returns the index of the parenthesis that closes the one at `open`, or npos when the text or a
  // string inside it ends first. It starts from scratch for every call and remembers nothing,
  // which makes it slow but easy to trust as a reference.
  auto close_of = [](std::string_view text, size_t open) -> size_t {
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
      char c = text[i];
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) return i;
      // Parentheses inside strings do not count. In (')') the opening one is at 0 and the string
      // spans 1 to 3, so the answer is 4 and not 2.
      if (c == '\'' || c == '"') {
        size_t j = i + 1;
        while (j < text.size() && text[j] != c) j += text[j] == '\\' ? 2 : 1;
        // A backslash as the last character moves j two places, one beyond the size, so the test
        // has to be >= and not ==.
        if (j >= text.size()) return std::string_view::npos;
        i = j;
      }
    }
    return std::string_view::npos;
  };
  // The fixed seed repeats the same texts on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(99);
  std::uniform_int_distribution<size_t> pick(0, tokens.size() - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 80; ++i) text += tokens[pick(rng)];
    // The model: each call expanded alone, found with a plain search.
    std::string expected;
    // The next search position. It moves differently after a closed and an unclosed call, and both
    // rules are part of what is being compared.
    size_t pos = 0;
    while (auto m = call.Find(text, pos)) {
      // The match's last character is the opening parenthesis itself, with any space before it
      // already consumed.
      size_t open = m->end - 1;
      size_t close = close_of(text, open);
      if (close == std::string_view::npos) {
        // After an unclosed call, scanning resumes right behind the function's name, so calls
        // within its would-be arguments are still found. The group is a view into `text`, which is
        // why subtracting the data pointers gives its offset.
        pos = static_cast<size_t>(m->groups[1].data() - text.data()) +
              m->groups[1].size();
        continue;
      }
      // The call is rebuilt alone and closed, without the space the text may have had before the
      // parenthesis, so this run meets no unclosed stretch around it.
      std::string one =
          ExpandTemplates(std::string(m->groups[1]) + "(" +
                              text.substr(open + 1, close - open - 1) + ")",
                          {});
      // Calls that generate nothing add no blank line, and the newline goes only between results.
      if (!one.empty()) expected += (expected.empty() ? "" : "\n") + one;
      // A closed call is passed over whole, so calls nested in its arguments are not expanded,
      // even when it generated nothing itself.
      pos = close + 1;
    }
    // An assertion, so the first differing text is printed and the remaining rounds are not run.
    ASSERT_EQ(ExpandTemplates(text, {}), expected) << text;
  }
}

// A ready-made slot line contains no call and must not be copied to the output: only generated
// lines are returned.
TEST(ExpandTemplatesTest, NothingToExpandGivesEmptyText) {
  EXPECT_THAT(Expand("{down = iCommandPlaneGear, name = _('Gear')},"),
              IsEmpty());
  EXPECT_THAT(Expand(""), IsEmpty());
}

}  // namespace
}  // namespace stickwise
