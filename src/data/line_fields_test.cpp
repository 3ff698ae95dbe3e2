// The hand-written matchers and parsers must find exactly what the regular
// expressions that define them find. Each is compared with a model built on
// those regular expressions (JsRegex), over generated lines made of the
// tokens that matter and over every line of the real files when present.
#include "data/line_fields.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/command.h"
#include "data/command_defs.h"
#include "data/command_loader.h"
#include "data/derivation.h"
#include "data/global_commands.h"
#include "data/js_text.h"
#include "data/lua_text.h"

namespace stickwise {
namespace {

// ---- Corpora
// -----------------------------------------------------------------

const std::vector<std::string>& Tokens() {
  // clang-format off
  static const std::vector<std::string> tokens = {
      "name", "=", " ", "  ", "\t", "_('", "')", "'", "\\", "\\'", "down",
      "up", "pressed", "action", "value_down", "value_up", "value_pressed",
      "-", "1", "0.5", ".", "12", "cockpit_device_id", "devices.", "UFC",
      "category", "{", "}", "_(", "(", ")", "x", "_", "iCommandA",
      "device_commands.B", "\xC2\xA0", "\xE2\x80\xA8", ",", "start_command",
      "count", "local", "counter()", "+", "reset_counter(", "devices[\"",
      "\"]", ";", "\xEF\xBB\xBF", "\r", "--", "A.b", "\xC3\xA9", "\"",
      "[\"d1\"]", "[\"name\"]", "[\"a2\"]", "nil", "\n",
      // Whole fields, so that generated lines match often too.
      "name = _('X')", "name=_('It\\'s')", "down = iCommandA",
      "up = device_commands.B", "action = A.b", "value_down = -1",
      "value_up =.5", "cockpit_device_id = devices.UFC",
      "category = {_('S'), _('T')}", "category = _('S')",
      "t = {", "X = counter();", "Y = start_command + 3;", "Z = 5,",
      "devices[\"UFC\"] = counter()"};
  // clang-format on
  return tokens;
}

// Joins between zero and max_tokens randomly chosen tokens, so the text may be empty. Without
// `lines` a newline token is dropped after it was drawn, which leaves the text shorter; carriage
// returns and U+2028 can still occur in it.
std::string RandomText(std::mt19937& rng, int max_tokens, bool lines) {
  const auto& tokens = Tokens();
  std::uniform_int_distribution<int> count(0, max_tokens);
  std::uniform_int_distribution<size_t> pick(0, tokens.size() - 1);
  std::string text;
  int n = count(rng);
  for (int i = 0; i < n; ++i) {
    const std::string& token = tokens[pick(rng)];
    if (!lines && token == "\n") continue;
    text += token;
  }
  return text;
}

// Generated single lines, then the lines of the real files.
std::vector<std::string> LineCorpus() {
  std::vector<std::string> lines;
  // The fixed seed makes a failure repeat from run to run with the same standard library; the
  // distributions' exact output is left to the implementation.
  std::mt19937 rng(20260810);
  for (int i = 0; i < 20000; ++i) lines.push_back(RandomText(rng, 14, false));
  std::filesystem::path root(STICKWISE_REALDATA);
  std::error_code ec;
  // The error_code form answers false for a missing directory instead of throwing, so without the
  // real files only the generated lines are used.
  if (!std::filesystem::is_directory(root, ec)) return lines;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->path().extension() != ".lua") continue;
    std::ifstream file(it->path(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string whole = text.str();
    for (std::string_view line : SplitLines(whole)) {
      // Copies the line, because `whole` is gone at the end of this iteration.
      lines.emplace_back(line);
    }
  }
  return lines;
}

// Built on first use and then shared by the tests of this process, so the files are read once. The
// strings do not change afterwards, which keeps the views that matchers return valid.
const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = LineCorpus();
  return lines;
}

// Whole generated texts of many lines.
std::vector<std::string> TextCorpus(int count) {
  std::vector<std::string> texts;
  std::mt19937 rng(4242);
  for (int i = 0; i < count; ++i) texts.push_back(RandomText(rng, 60, true));
  return texts;
}

// ---- The line matchers
// --------------------------------------------------------

std::optional<std::string_view> Capture(const JsRegex& re,
                                        std::string_view line, size_t group) {
  auto m = re.Find(line);
  if (!m) return std::nullopt;
  // The view points into `line`, not into the match object, so it outlives `m`.
  return (*m)[group];
}

TEST(LineFieldsTest, EachMatcherFindsWhatItsRegularExpressionFinds) {
  JsRegex name(R"(name\s*=\s*_\('((?:[^'\\]|\\.)*)'\))");
  JsRegex device(R"(cockpit_device_id\s*=\s*devices\.([A-Za-z0-9_]+))");
  JsRegex list(R"(category\s*=\s*\{([^}]*)\})");
  JsRegex single(R"(category\s*=\s*_\('([^']+)'\))");
  int named = 0;
  for (const std::string& line : Lines()) {
    named += FindNameField(line).has_value() ? 1 : 0;
    ASSERT_EQ(FindNameField(line), Capture(name, line, 1)) << line;
    ASSERT_EQ(FindDeviceField(line), Capture(device, line, 1)) << line;
    ASSERT_EQ(FindCategoryList(line), Capture(list, line, 1)) << line;
    ASSERT_EQ(FindCategoryField(line), Capture(single, line, 1)) << line;
  }
  EXPECT_GT(named, 1000);  // the comparison is not vacuous
}

TEST(LineFieldsTest, FieldMatchersFindWhatTheirRegularExpressionsFind) {
  for (std::string word : {"action", "down", "up", "pressed"}) {
    JsRegex assignment("\\b" + word + R"(\s*=)");
    JsRegex symbol("\\b" + word + R"(\s*=\s*([A-Za-z_][A-Za-z0-9_.]*))");
    for (const std::string& line : Lines()) {
      ASSERT_EQ(HasAssignment(line, word), assignment.Contains(line)) << line;
      ASSERT_EQ(FindSymbolField(line, word), Capture(symbol, line, 1)) << line;
    }
  }
  // A value's expression begins where WORD\s*=\s* first ends.
  for (std::string word : {"value_down", "value_up", "value_pressed"}) {
    JsRegex field("(" + word + R"(\s*=\s*))");
    for (const std::string& line : Lines()) {
      auto m = field.Find(line);
      auto value = FindValueField(line, word);
      ASSERT_EQ(value.has_value(), m.has_value()) << line;
      // Comparing addresses rather than text checks where the value starts: right after the last
      // space the pattern took. Where it ends is left to the table of cases below. Empty values
      // are skipped, having no first character to compare.
      if (!value || value->empty()) continue;
      std::string_view head = (*m)[1];
      ASSERT_EQ(value->data(), head.data() + head.size()) << line;
    }
  }
}

// The cases cover the ends a value can have: a comma, a semicolon, a brace, a comment and the end
// of the line. In `-(1 + 2) * 3}` the single minus and the parentheses stay, and the brace at
// depth 0 ends the value.
TEST(LineFieldsTest, ValueExpressionsEndAtTheFieldsEnd) {
  struct Case {
    const char* line;
    const char* word;
    // An empty string means the field is there without a value; nullopt means it is not there.
    std::optional<std::string_view> value;
  } cases[] = {
      {"{down = A, value_down = 1.0/11.0, name = _('X')},", "value_down",
       "1.0/11.0"},
      {"{down = A, value_down = -(1 + 2) * 3}", "value_down", "-(1 + 2) * 3"},
      {"f({down = A, value_up = 0})", "value_up", "0"},
      {"{down = A, value_pressed = 1; x = 2}", "value_pressed", "1"},
      {"{down = A, value_down = 0.5 -- half", "value_down", "0.5"},
      {"{down = A, value_down = g(1, 2), name = _('X')}", "value_down",
       "g(1, 2)"},
      {"{down = A, value_down =  , name = _('X')}", "value_down", ""},
      {"{down = A, value_down = 1 ", "value_down", "1"},
      {"{down = A, value_down = nil}", "value_down", "nil"},
      {"{down = A, value_up = 1}", "value_down", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindValueField(c.line, c.word), c.value) << c.line;
  }
}

TEST(LineFieldsTest, TranslatedStringsAreFoundInOrder) {
  JsRegex item(R"(_\('([^']+)'\))");
  for (const std::string& line : Lines()) {
    std::vector<std::string_view> expected;
    for (const auto& m : item.FindAll(line)) expected.push_back(m[1]);
    std::vector<std::string_view> found;
    size_t end = 0;
    // Each success sets `end` behind the closing parenthesis, so `from` moves forward every time
    // and the loop stops; the matches cannot overlap, just like those of FindAll.
    for (size_t from = 0; auto text = FindTranslated(line, from, &end);
         from = end) {
      found.push_back(*text);
    }
    ASSERT_EQ(found, expected) << line;
  }
}

// ---- Whole parsers against regular-expression models
// -------------------------

std::vector<Command> ModelCommandLines(std::string_view text) {
  static const JsRegex name(R"(name\s*=\s*_\('((?:[^'\\]|\\.)*)'\))");
  static const JsRegex action(R"(\baction\s*=)");
  static const JsRegex key(R"(\b(down|pressed|up)\s*=)");
  static const JsRegex list(R"(category\s*=\s*\{([^}]*)\})");
  static const JsRegex item(R"(_\('([^']+)'\))");
  static const JsRegex single(R"(category\s*=\s*_\('([^']+)'\))");
  std::vector<Command> commands;
  std::set<std::pair<bool, std::string>> taken;
  for (std::string_view raw : SplitLines(text)) {
    std::string_view line = TrimJsSpace(raw);
    if (line.empty() || line.substr(0, 2) == "--") continue;
    auto m = name.Find(line);
    if (!m) continue;
    Command command;
    command.name = UnescapeSingleQuotes((*m)[1]);
    // A line with neither `action` nor a key field is an axis. `value_down` does not make a key,
    // since no word boundary precedes its `down`.
    command.is_axis = action.Contains(line) || !key.Contains(line);
    // The first line with a name wins within its kind, so an axis and a key may share one name. A
    // later duplicate is dropped whole, including its categories.
    if (!taken.emplace(command.is_axis, command.name).second) continue;
    if (auto l = list.Find(line)) {
      for (const auto& i : item.FindAll((*l)[1])) {
        command.categories.emplace_back(i[1]);
      }
    }
    // Reached with an empty list when there are no braces or no quoted item inside them. The
    // single form is tried next, then the fixed name, so no command is left without a category.
    if (command.categories.empty()) {
      if (auto s = single.Find(line)) command.categories.emplace_back((*s)[1]);
    }
    if (command.categories.empty())
      command.categories.push_back("Uncategorised");
    commands.push_back(std::move(command));
  }
  return commands;
}

CommandSymbols ModelCommandDefs(std::string_view text) {
  static const JsRegex subcommands(R"(device_subcommands\s*=)");
  static const JsRegex reset(R"(reset_counter\s*\()");
  CommandSymbols symbols;
  // Both marks may stand anywhere in the text, in either order; without one of them the result
  // stays empty.
  if (subcommands.Contains(text) && reset.Contains(text)) {
    static const JsRegex reset_entry(
        R"(^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*reset_counter\(\s*(\d+)?\s*\))");
    static const JsRegex counter_entry(
        R"(^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*counter\(\))");
    static const JsRegex number_entry(
        R"(^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(\d+)\s*,)");
    // The counter holds the last number given out, so a `counter()` before any reset gives 3002.
    double counter = 3001;
    auto record = [&](std::string_view name, double number, Provenance p) {
      std::string symbol = "device_commands." + std::string(name);
      // The first entry for a symbol wins, and its provenance is written only along with its
      // number, so the two stay in step.
      if (symbols.commands.emplace(symbol, number).second) {
        symbols.provenance[symbol] = p;
      }
    };
    for (std::string_view raw : SplitLines(text)) {
      std::string_view line = TrimJsSpace(raw);
      if (line.empty() || line.substr(0, 2) == "--") continue;
      // `A = reset_counter(3100)` records 3100 for A, and a following `B = counter()` records
      // 3101. `C = 5,` records 5 and leaves the counter alone. The counter moves on even when the
      // name is already taken.
      if (auto m = reset_entry.Find(line)) {
        counter = m->has(2) ? *JsNumber((*m)[2]) : 3001;
        record((*m)[1], counter, Provenance::kStated);
      } else if (auto m = counter_entry.Find(line)) {
        counter += 1;
        record((*m)[1], counter, Provenance::kCounted);
      } else if (auto m = number_entry.Find(line)) {
        record((*m)[1], *JsNumber((*m)[2]), Provenance::kStated);
      }
    }
    return symbols;
  }
  return symbols;  // the table form is not modelled here
}

DeviceNumbers ModelDevices(std::string_view text) {
  static const JsRegex local(R"(^\s*local\s+count\s*=\s*(\d+))");
  // The delimiter js is needed because the pattern contains `)"`, which would end a plain raw
  // string.
  static const JsRegex number(R"js(^\s*devices\["([^"]+)"\]\s*=\s*(\d+))js");
  static const JsRegex counted(
      R"js(^\s*devices\["([^"]+)"\]\s*=\s*counter\(\))js");
  DeviceNumbers devices;
  // Starts at 0, so the first `counter()` gives 1; after `local count = 5` it gives 6.
  double counter = 0;
  for (std::string_view line : SplitLines(text)) {
    // Lines are not trimmed here; each pattern skips leading space itself, and its anchor keeps
    // out lines that begin with `--`.
    if (auto m = local.Find(line)) {
      counter = *JsNumber((*m)[1]);
    } else if (auto m = number.Find(line)) {
      // Assignment, unlike the emplace for commands, lets a later line replace an earlier number.
      // A stated number does not touch the counter.
      devices[std::string((*m)[1])] = *JsNumber((*m)[2]);
    } else if (auto m = counted.Find(line)) {
      counter += 1;
      devices[std::string((*m)[1])] = counter;
    }
  }
  return devices;
}

std::optional<std::string> ModelLineKey(std::string_view line,
                                        const CommandSymbols& symbols,
                                        const DeviceNumbers& devices) {
  static const JsRegex device_re(
      R"(cockpit_device_id\s*=\s*devices\.([A-Za-z0-9_]+))");
  static const JsRegex qualified(R"(^[A-Za-z_][A-Za-z0-9_]*\.[A-Za-z0-9_]+$)");
  // A symbol with exactly one dot is looked up in `commands` alone; others use `globals` and then
  // GlobalCommandNumber. So an unknown `A.x` has no number, whatever its last part is.
  auto resolve = [&](std::string_view symbol) -> std::optional<double> {
    const auto& table =
        qualified.Contains(symbol) ? symbols.commands : symbols.globals;
    auto it = table.find(symbol);
    if (it != table.end()) return it->second;
    if (&table == &symbols.commands) return std::nullopt;
    return GlobalCommandNumber(symbol);
  };
  static const JsRegex action_re(R"(\baction\s*=\s*([A-Za-z_][A-Za-z0-9_.]*))");
  static const JsRegex down_re(R"(\bdown\s*=\s*([A-Za-z_][A-Za-z0-9_.]*))");
  static const JsRegex up_re(R"(\bup\s*=\s*([A-Za-z_][A-Za-z0-9_.]*))");
  static const JsRegex pressed_re(
      R"(\bpressed\s*=\s*([A-Za-z_][A-Za-z0-9_.]*))");
  // A value: absent (nil) without a field or with `nil`; an expression
  // that cannot be computed gives no key.
  bool computable = true;
  // Returns nullopt both for an absent value and for one that cannot be computed; only the second
  // clears `computable`, so the flag has to be read after the calls.
  auto value = [&](std::string_view word) -> std::optional<double> {
    auto expression = FindValueField(line, word);
    if (!expression || *expression == "nil") return std::nullopt;
    auto number = EvaluateLuaArithmetic(*expression);
    if (!number) computable = false;
    return number;
  };
  // Stays empty when the line names no device, and a key can still be built. A named device
  // missing from the table ends the attempt.
  std::optional<double> device;
  if (auto d = Capture(device_re, line, 1)) {
    auto it = devices.find(*d);
    if (it == devices.end()) return std::nullopt;
    device = it->second;
  }
  // An action decides alone: when its symbol has no number there is no key, and the down, up and
  // pressed fields are not tried.
  if (auto action = Capture(action_re, line, 1)) {
    auto number = resolve(*action);
    if (!number) return std::nullopt;
    return AxisKey(*number, device);
  }
  std::optional<double> numbers[3];
  bool any = false;
  const JsRegex* fields[3] = {&down_re, &up_re, &pressed_re};
  for (int i = 0; i < 3; ++i) {
    auto symbol = Capture(*fields[i], line, 1);
    if (!symbol) continue;
    numbers[i] = resolve(*symbol);
    if (!numbers[i]) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  // This array is ordered down, pressed, up, but `numbers` is ordered down, up, pressed. That is
  // why the call below passes numbers[2] before numbers[1].
  std::optional<double> values[3] = {value("value_down"),
                                     value("value_pressed"), value("value_up")};
  if (!computable) return std::nullopt;
  return KeyCommandKey(numbers[0], numbers[2], numbers[1], device, values[0],
                       values[1], values[2]);
}

TEST(LineFieldsTest, CommandLineParserAgreesWithItsModel) {
  for (const std::string& text : TextCorpus(3000)) {
    ASSERT_EQ(ParseCommandLines(text), ModelCommandLines(text)) << text;
  }
  // Joined into one text, the lines now share the set of taken names, so duplicates far apart are
  // tested as well.
  std::string all;
  for (const std::string& line : Lines()) all += line + "\n";
  EXPECT_EQ(ParseCommandLines(all), ModelCommandLines(all));
}

TEST(LineFieldsTest, DefinitionParsersAgreeWithTheirModels) {
  auto same = [](const CommandSymbols& a, const CommandSymbols& b) {
    return a.commands == b.commands && a.globals == b.globals &&
           a.provenance == b.provenance;
  };
  std::vector<std::string> texts = TextCorpus(3000);
  // Counter-reset files: the same texts with the marks of that form.
  for (size_t i = 0; i < 1000; ++i) {
    // Both marks open the text, which selects the counter-reset form. Neither line records a
    // symbol, since the reset has no name before it.
    texts.push_back("device_subcommands = {}\nreset_counter()\n" + texts[i]);
  }
  // The table form reads more than its line rules (loops, helpers,
  // bracketed entries; see command_defs_test.cpp), so only the
  // counter-reset form is compared with a line model.
  for (const std::string& text : texts) {
    if (text.rfind("device_subcommands", 0) == 0) {
      ASSERT_TRUE(same(ParseCommandDefs(text), ModelCommandDefs(text))) << text;
    }
    ASSERT_EQ(ParseDevices(text), ModelDevices(text)) << text;
  }
  std::string all;
  for (const std::string& line : Lines()) all += line + "\n";
  EXPECT_EQ(ParseDevices(all), ModelDevices(all));
}

TEST(LineFieldsTest, LineKeysAgreeWithTheirModel) {
  CommandSymbols symbols;
  symbols.commands = {{"device_commands.B", 3001}, {"A.b", 3002}};
  symbols.globals = {{"iCommandA", 68}};
  for (const auto& [symbol, number] : symbols.commands) {
    symbols.provenance[symbol] = Provenance::kCounted;
  }
  symbols.provenance["iCommandA"] = Provenance::kStated;
  DeviceNumbers devices = {{"UFC", 17}};
  for (const std::string& line : Lines()) {
    auto key = DeriveLineKey(line, symbols, devices);
    auto expected = ModelLineKey(line, symbols, devices);
    ASSERT_EQ(key ? std::optional<std::string>(key->key) : std::nullopt,
              expected)
        << line;
  }
}

// The key index's entries: the entry's head by its regular expression, its
// name by the name field's regular expression, searched between the entry's
// brace and the brace that matches it (the profile reader's brace matcher).
TEST(LineFieldsTest, KeyedNamesAgreeWithTheirModelOnAscii) {
  JsRegex head(R"js(\["((?:d(?:\d|nil)|a\d)[^"]*)"\]\s*=\s*\{)js");
  JsRegex name(R"js(\["name"\]\s*=\s*"((?:[^"\\]|\\.)*)")js");
  ASSERT_TRUE(head.ok());
  ASSERT_TRUE(name.ok());
  std::mt19937 rng(77);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    // A chunk with a byte outside ASCII is dropped whole, and drawing goes on until at least 900
    // bytes are there.
    while (text.size() < 900) {
      std::string token = RandomText(rng, 6, true);
      bool ascii = true;
      for (char c : token)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      if (ascii) text += token;
    }
    std::vector<std::pair<std::string, std::string>> expected;
    size_t pos = 0;
    while (auto m = head.Find(text, pos)) {
      size_t start = static_cast<size_t>(m->groups[0].data() - text.data());
      // The head pattern ends with the brace, so it is the last byte of the match.
      size_t brace = m->end - 1;
      size_t close = MatchBrace(text, brace);
      size_t limit = close == std::string::npos ? text.size() : close;
      // The search may run past the entry; the comparison below then rejects a name that starts at
      // or beyond the limit.
      auto n = name.Find(text, brace + 1);
      if (n && static_cast<size_t>(n->groups[0].data() - text.data()) < limit) {
        std::string value;
        std::string_view raw = (*n)[1];
        for (size_t k = 0; k < raw.size(); ++k) {
          // Only an escaped quote loses its backslash: `a\"b` becomes `a"b`, while other escapes
          // stay as written.
          if (raw[k] == '\\' && k + 1 < raw.size() && raw[k + 1] == '"') ++k;
          value += raw[k];
        }
        expected.emplace_back(std::string((*m)[1]), value);
        // After a name the search continues behind it, skipping heads in between. Without one it
        // restarts a byte after the head's start, so an entry nested inside can still be found.
        pos = n->end;
      } else {
        pos = start + 1;
      }
    }
    std::vector<std::pair<std::string, std::string>> found;
    for (const KeyedName& k : FindKeyedNames(text)) {
      found.emplace_back(k.key, k.name);
    }
    ASSERT_EQ(found, expected) << text;
  }
}

}  // namespace
}  // namespace stickwise
