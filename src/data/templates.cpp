#include "data/templates.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "data/js_text.h"
#include "data/lua_text.h"

namespace stickwise {
namespace {

const JsRegex& BindTemplateRe() {
  static const JsRegex re(
      R"(([A-Za-z_][A-Za-z0-9_]*)\s*=\s*bind_template\(\s*devices\.([A-Za-z0-9_]+))");
  return re;
}
const JsRegex& CallRe() {
  static const JsRegex re(
      R"(\b(push_button|switch_2|switch_2_springloaded_up|switch_3|knob_inc_dec)\s*\()");
  return re;
}
const JsRegex& SingleQuotedLabelRe() {
  static const JsRegex re(R"(^_?\(?\s*'((?:[^'\\]|\\.)*)')");
  return re;
}
const JsRegex& DoubleQuotedLabelRe() {
  static const JsRegex re(R"js(^"((?:[^"\\]|\\.)*)")js");
  return re;
}
const JsRegex& DeviceRe() {
  static const JsRegex re(
      R"(cockpit_device_id\s*=\s*devices\.([A-Za-z0-9_]+))");
  return re;
}
const JsRegex& TemplateUseRe() {
  static const JsRegex re(R"(bind_templates\.([A-Za-z0-9_]+)\s*\()");
  return re;
}
const JsRegex& CommandArgRe() {
  static const JsRegex re(
      R"(^(device_commands\.[A-Za-z0-9_]+|iCommand[A-Za-z0-9_]+)\s*$)");
  return re;
}
const JsRegex& QuotedStringRe() {
  static const JsRegex re(R"('((?:[^'\\]|\\.)*)')");
  return re;
}
const JsRegex& RemovedSlotRe() {
  static const JsRegex re(R"(([a-z_0-9]+)\s*=\s*\{\s*remove\s*=\s*true)");
  return re;
}

constexpr size_t kNone = std::string_view::npos;

// End of the quoted string that opens at `quote` (the index of its closing
// quote), or kNone when the text ends first. A backslash skips the character
// after it.
size_t StringEnd(std::string_view text, size_t quote) {
  char q = text[quote];
  size_t j = quote + 1;
  while (j < text.size() && text[j] != q) j += text[j] == '\\' ? 2 : 1;
  return j < text.size() ? j : kNone;
}

// Finds the closing parenthesis of element calls: parentheses are counted
// from the opening one and quoted strings are skipped.
//
// A search that runs to the end of the text without closing would make
// every later call in a long unclosed stretch rescan to the end (quadratic).
// So a failed search keeps what it learnt: the match of every parenthesis it
// met outside strings. A later call whose parenthesis that search met
// outside a string continues exactly as that search did from there (the same
// characters are strings and code), so its answer is the recorded one. A few
// such failed searches are kept, since calls can sit inside strings of one
// search and outside those of another.
class ParenFinder {
 public:
  explicit ParenFinder(std::string_view text) : text_(text) {}

  size_t Close(size_t open) {
    for (const Failed& failed : failed_) {
      if (open < failed.start) continue;
      int64_t recorded = failed.match[open - failed.start];
      if (recorded == kNotCode) continue;
      return recorded == kUnmatched ? kNone : static_cast<size_t>(recorded);
    }
    return Scan(open);
  }

 private:
  static constexpr int64_t kNotCode = -2;
  static constexpr int64_t kUnmatched = -1;
  static constexpr size_t kKeptFailures = 4;

  struct Failed {
    size_t start;
    std::vector<int64_t> match;  // by offset from start
  };

  size_t Scan(size_t open) {
    std::vector<size_t> stack;
    std::vector<std::pair<size_t, int64_t>> met;  // parenthesis, its match
    for (size_t i = open; i < text_.size(); ++i) {
      char c = text_[i];
      if (c == '(') {
        stack.push_back(met.size());
        met.emplace_back(i, kUnmatched);
      } else if (c == ')') {
        met[stack.back()].second = static_cast<int64_t>(i);
        stack.pop_back();
        if (stack.empty()) return i;
      } else if (c == '\'' || c == '"') {
        size_t end = StringEnd(text_, i);
        if (end == kNone) break;
        i = end;
      }
    }
    Failed failed{open, std::vector<int64_t>(text_.size() - open, kNotCode)};
    for (const auto& [paren, match] : met) {
      failed.match[paren - open] = match;
    }
    failed_.push_front(std::move(failed));
    if (failed_.size() > kKeptFailures) failed_.pop_back();
    return kNone;
  }

  std::string_view text_;
  std::deque<Failed> failed_;
};

// The arguments between a call's parentheses, split at the commas outside
// any (), {} or [] pair and outside quoted strings, each trimmed.
std::vector<std::string_view> SplitArguments(std::string_view inner) {
  std::vector<std::string_view> args;
  size_t start = 0;
  int depth = 0;
  for (size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (c == '\'' || c == '"') {
      size_t end = StringEnd(inner, i);
      if (end == kNone) break;
      i = end;
    } else if (c == '(' || c == '{' || c == '[') {
      ++depth;
    } else if (c == ')' || c == '}' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 0) {
      args.push_back(TrimJsSpace(inner.substr(start, i - start)));
      start = i + 1;
    }
  }
  args.push_back(TrimJsSpace(inner.substr(start)));
  return args;
}

std::optional<std::string> LabelOf(std::string_view arg) {
  if (auto m = SingleQuotedLabelRe().Find(arg)) {
    return UnescapeSingleQuotes((*m)[1]);
  }
  if (auto m = DoubleQuotedLabelRe().Find(arg)) {
    return UnescapeSingleQuotes((*m)[1]);
  }
  return std::nullopt;
}

std::vector<std::string> LabelList(const std::vector<std::string_view>& args,
                                   size_t index) {
  std::vector<std::string> labels;
  if (index >= args.size()) return labels;
  for (const auto& m : QuotedStringRe().FindAll(args[index])) {
    labels.push_back(UnescapeSingleQuotes(m[1]));
  }
  return labels;
}

std::string LabelOr(const std::vector<std::string>& labels, size_t i,
                    const char* fallback) {
  return i < labels.size() ? labels[i] : std::string(fallback);
}

// Writes the generated lines of one call.
class CallWriter {
 public:
  CallWriter(const std::vector<std::string_view>& args, std::string device,
             std::set<std::string> removed, std::vector<std::string>* lines)
      : args_(args),
        device_(std::move(device)),
        removed_(std::move(removed)),
        lines_(lines) {}

  // The command symbol of argument `index`, or nullopt when the argument is
  // missing or is not a plain symbol.
  std::optional<std::string> CommandArg(size_t index) const {
    if (index >= args_.size()) return std::nullopt;
    auto m = CommandArgRe().Find(args_[index]);
    if (!m) return std::nullopt;
    return std::string((*m)[1]);
  }

  // One slot: `fields` has "@" where the command symbol goes.
  void Slot(const char* slot, size_t arg, const std::string& name,
            std::string_view fields) {
    auto c = CommandArg(arg);
    if (!c || removed_.count(slot) != 0) return;
    std::string line = "{";
    for (char f : fields) {
      if (f == '@') {
        line += *c;
      } else {
        line += f;
      }
    }
    line += ", cockpit_device_id = devices.";
    line += device_;
    line += ", name = _('";
    for (char n : name) {
      if (n == '\'') line += '\\';
      line += n;
    }
    line += "')},";
    lines_->push_back(std::move(line));
  }

 private:
  const std::vector<std::string_view>& args_;
  std::string device_;
  std::set<std::string> removed_;
  std::vector<std::string>* lines_;
};

constexpr char kPressRelease[] =
    "down = @, up = @, value_down = 1, value_up = 0";
constexpr char kAxis[] = "action = @";

void ExpandCall(std::string_view kind, std::string_view inner,
                const BindTemplates& templates,
                std::vector<std::string>* lines) {
  std::vector<std::string_view> args = SplitArguments(inner);
  std::optional<std::string> label = LabelOf(args[0]);
  if (!label) return;
  std::string device;
  if (auto m = DeviceRe().Find(inner)) {
    device = std::string((*m)[1]);
  } else if (auto t = TemplateUseRe().Find(inner)) {
    auto it = templates.find(std::string((*t)[1]));
    if (it == templates.end()) return;
    device = it->second;
  } else {
    return;
  }
  std::set<std::string> removed;
  for (const auto& m : RemovedSlotRe().FindAll(inner)) {
    removed.emplace(m[1]);
  }
  const std::string& l = *label;
  CallWriter w(args, std::move(device), std::move(removed), lines);

  if (kind == "push_button") {
    w.Slot("push", 1, l, kPressRelease);
    w.Slot("axis", 2, "[VodIro] " + l + " (Button)", kAxis);
  } else if (kind == "switch_2" || kind == "switch_2_springloaded_up") {
    std::vector<std::string> names = LabelList(args, 1);
    std::string off = LabelOr(names, 0, "Off");
    std::string on = LabelOr(names, 1, "On");
    if (kind == "switch_2") {
      w.Slot("pos_0", 2, l + " - " + off, "down = @, value_down = 0");
      w.Slot("pos_1", 2, l + " - " + on, "down = @, value_down = 1");
      w.Slot("pos_2_way", 2, l + " - " + off + "/" + on + " (2-way)",
             kPressRelease);
      w.Slot("pos_2_way_reversed", 2, l + " - " + on + "/" + off + " (2-way)",
             "down = @, up = @, value_down = 0, value_up = 1");
    } else {
      w.Slot("pos_1", 2, l + " - " + on + " (Hold)", "up = @, value_up = 0");
    }
    w.Slot("toggle", 3, l + " - [Toggle]", kPressRelease);
    w.Slot("axis", 4, "[VodIro] " + l + " (Switch)", kAxis);
  } else if (kind == "switch_3") {
    std::vector<std::string> positions = LabelList(args, 1);
    std::string down = LabelOr(positions, 0, "Down");
    std::string centre = LabelOr(positions, 1, "Center");
    std::string up = LabelOr(positions, 2, "Up");
    std::vector<std::string> steps = LabelList(args, 2);
    std::string step_down = LabelOr(steps, 0, "[Step Down]");
    std::string step_up = LabelOr(steps, 1, "[Step Up]");
    w.Slot("pos_neg_1", 3, l + " - " + down, "down = @, value_down = -1");
    w.Slot("pos_0", 3, l + " - " + centre, "down = @, value_down = 0");
    w.Slot("pos_1", 3, l + " - " + up, "down = @, value_down = 1");
    w.Slot("pos_3_way_up", 3, l + " - " + up + "/" + centre + " (3-way up)",
           kPressRelease);
    w.Slot("pos_3_way_down", 3,
           l + " - " + down + "/" + centre + " (3-way down)",
           "down = @, up = @, value_down = -1, value_up = 0");
    w.Slot("dec", 4, l + " - " + step_down, "down = @, value_down = -1");
    w.Slot("inc", 4, l + " - " + step_up, "down = @, value_down = 1");
    w.Slot("next", 5, l + " - [Next]", kPressRelease);
    w.Slot("axis", 6, "[VodIro] " + l + " (Switch)", kAxis);
  } else if (kind == "knob_inc_dec") {
    std::vector<std::string> names = LabelList(args, 1);
    std::string dec = LabelOr(names, 0, "[Dec]");
    std::string inc = LabelOr(names, 1, "[Inc]");
    w.Slot("dec", 3, l + " " + dec, "down = @, value_down = -1");
    w.Slot("inc", 3, l + " " + inc, "down = @, value_down = 1");
  }
}

}  // namespace

BindTemplates ParseBindTemplates(std::string_view text) {
  BindTemplates templates;
  for (const auto& m : BindTemplateRe().FindAll(text)) {
    templates[std::string(m[1])] = std::string(m[2]);
  }
  return templates;
}

std::string ExpandTemplates(std::string_view text,
                            const BindTemplates& templates) {
  std::vector<std::string> lines;
  ParenFinder parens(text);
  size_t pos = 0;
  while (auto call = CallRe().Find(text, pos)) {
    std::string_view kind = (*call)[1];
    size_t open = call->end - 1;
    size_t close = parens.Close(open);
    if (close == kNone) {
      pos = static_cast<size_t>(kind.data() - text.data()) + kind.size();
      continue;
    }
    pos = close + 1;
    ExpandCall(kind, text.substr(open + 1, close - open - 1), templates,
               &lines);
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace stickwise
