// Reading profiles: the entries, their bindings, the kept top-level blocks
// and the values of axis filters.
#include <array>
#include <utility>
#include <vector>

#include "data/lua_text.h"
#include "data/profile_format.h"

// The format's field patterns are regular expressions with JavaScript's
// meaning; the scanners below are hand-written equivalents. Each one
// tries the same start positions as the expression would and, because every
// pattern here is deterministic (its alternatives begin with different
// characters and each repetition is followed by a character it cannot
// consume), accepting or rejecting at a position needs no backtracking.
// `\s` and `.` follow JavaScript (see lua_text.h).

namespace stickwise {
namespace {

constexpr size_t npos = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Position just past `\s*=\s*` at `pos`, or npos.
size_t SkipAssignment(std::string_view text, size_t pos) {
  pos = SkipJsSpace(text, pos);
  if (pos >= text.size() || text[pos] != '=') return npos;
  return SkipJsSpace(text, pos + 1);
}

// For each `["field"]\s*=\s*` in `text`, in order, calls value(pos) with the
// position after it, until one answers a value. value() answers
// {found, stop}: `stop` says that no later occurrence can match either.
// `first` is the position of the first `["field"]` (npos for none).
template <class T, class ValueAt>
std::optional<T> FirstField(std::string_view text, std::string_view field,
                            size_t first, ValueAt value) {
  size_t at = first;
  while (true) {
    if (at == npos) return std::nullopt;
    size_t pos = SkipAssignment(text, at + field.size() + 4);
    if (pos != npos) {
      auto [found, stop] = value(pos);
      if (found || stop) return found;
    }
    at = FindQuotedKey(text, field, at + 1);
  }
}

// The first `["name"]` of each of `names` in `text`, in one pass (the
// reader asks for several fields of every entry and every binding).
template <size_t N>
std::array<size_t, N> FindQuotedKeys(
    std::string_view text, const std::array<std::string_view, N>& names) {
  std::array<size_t, N> first;
  first.fill(npos);
  size_t missing = N;
  size_t from = 0;
  while (missing > 0) {
    size_t at = text.find("[\"", from);
    if (at == npos) break;
    from = at + 1;
    size_t quote = text.find('"', at + 2);
    if (quote == npos) break;
    if (quote + 1 >= text.size() || text[quote + 1] != ']') continue;
    std::string_view candidate = text.substr(at + 2, quote - at - 2);
    for (size_t i = 0; i < N; ++i) {
      if (first[i] == npos && candidate == names[i]) {
        first[i] = at;
        --missing;
        break;
      }
    }
  }
  return first;
}

template <class T>
struct Attempt {
  std::optional<T> found;
  bool stop = false;
};

// `"((?:[^"\\]|\\.)*)"` at `pos`, with \" in the capture turned into ".
// JavaScript's `.` does not match a line terminator, so a backslash before
// one ends the attempt.
Attempt<std::string> EscapedStringAt(std::string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != '"') return {};
  size_t i = pos + 1;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      std::string_view capture = text.substr(pos + 1, i - pos - 1);
      std::string value;
      value.reserve(capture.size());
      for (size_t j = 0; j < capture.size(); ++j) {
        if (capture[j] == '\\' && j + 1 < capture.size() &&
            capture[j + 1] == '"') {
          value.push_back('"');
          ++j;
        } else {
          value.push_back(capture[j]);
        }
      }
      return {std::move(value)};
    }
    if (c == '\\') {
      if (i + 1 >= text.size() || JsLineTerminatorAt(text, i + 1) > 0) {
        return {};
      }
      i += 2;
    } else {
      ++i;
    }
  }
  return {};
}

// `"([^"]+)"` at `pos`.
Attempt<std::string> PlainStringAt(std::string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != '"') return {};
  size_t close = text.find('"', pos + 1);
  if (close == npos) return {std::nullopt, true};
  if (close == pos + 1) return {};
  return {std::string(text.substr(pos + 1, close - pos - 1))};
}

// End of `-?[\d.]+(?:[eE][-+]?\d+)?` at `pos`, or npos. The exponent part
// goes beyond the simulator's own output so that a value such as 1e-05 in a
// hand-edited filter reads as 0.00001 rather than 1.
size_t NumberEnd(std::string_view text, size_t pos) {
  size_t i = pos;
  if (i < text.size() && text[i] == '-') ++i;
  size_t start = i;
  while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) ++i;
  if (i == start) return npos;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t digits = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (j > digits) i = j;
  }
  return i;
}

constexpr std::array<std::string_view, 3> kItemFields = {"key", "reformers",
                                                         "filter"};
constexpr std::array<std::string_view, 4> kEntryFields = {"name", "added",
                                                          "removed", "changed"};

std::vector<Binding> ReadBindings(const BraceIndex& index,
                                  std::string_view list) {
  std::vector<Binding> bindings;
  size_t from = 0;
  while (true) {
    // \[(\d+)\]\s*=\s*\{
    size_t at = list.find('[', from);
    if (at == npos) break;
    from = at + 1;
    size_t pos = at + 1;
    while (pos < list.size() && IsDigit(list[pos])) ++pos;
    if (pos == at + 1 || pos >= list.size() || list[pos] != ']') continue;
    pos = SkipAssignment(list, pos + 1);
    if (pos == npos || pos >= list.size() || list[pos] != '{') continue;
    size_t close = index.Match(list, pos);
    if (close == npos) break;
    std::string_view item = list.substr(pos + 1, close - pos - 1);

    auto [key_at, reformers_at, filter_at] = FindQuotedKeys(item, kItemFields);
    Binding binding;
    if (auto key = FirstField<std::string>(item, "key", key_at, [&](size_t p) {
          return PlainStringAt(item, p);
        })) {
      binding.key = std::move(*key);
    }
    if (auto reformers = NamedBlockAt(index, item, "reformers", reformers_at)) {
      size_t q = 0;
      while (true) {
        size_t open = reformers->find('"', q);
        if (open == npos) break;
        size_t end = reformers->find('"', open + 1);
        if (end == npos) break;
        binding.reformers.emplace_back(
            reformers->substr(open + 1, end - open - 1));
        q = end + 1;
      }
    }
    if (auto filter = NamedBlockAt(index, item, "filter", filter_at)) {
      binding.filter_raw = std::string(*filter);
    }
    bindings.push_back(std::move(binding));
    from = close + 1;
  }
  return bindings;
}

std::vector<Binding> ReadBindingList(const BraceIndex& index,
                                     std::string_view entry,
                                     std::string_view name, size_t at) {
  auto block = NamedBlockAt(index, entry, name, at);
  return block ? ReadBindings(index, *block) : std::vector<Binding>{};
}

// The text of the table whose opening brace is at `open`, without its
// braces. When the text ends before the table closes (a file cut short), the
// table runs to the end, so that the items that closed before the cut are
// still read.
std::string_view TableBody(const BraceIndex& index, std::string_view text,
                           size_t open) {
  size_t close = index.Match(text, open);
  if (close == npos) return text.substr(open + 1);
  return text.substr(open + 1, close - open - 1);
}

// The table of the first `["name"]` of the text, as NamedBlock finds it, but
// running to the end of the text when it does not close there.
std::optional<std::string_view> TopBlock(const BraceIndex& index,
                                         std::string_view text,
                                         std::string_view name) {
  size_t at = FindQuotedKey(text, name);
  if (at == npos) return std::nullopt;
  size_t open = text.find('{', at + name.size() + 4);
  if (open == npos) return std::nullopt;
  return TableBody(index, text, open);
}

// \["((?:d(?:\d|nil)|a\d)[^"]*)"\]\s*=\s*\{
void ReadEntries(const BraceIndex& index, std::string_view block, bool is_axis,
                 std::vector<DiffEntry>* entries) {
  size_t from = 0;
  while (true) {
    size_t at = block.find("[\"", from);
    if (at == npos) return;
    from = at + 1;
    size_t k = at + 2;
    bool key_start =
        k + 1 < block.size() &&
        ((block[k] == 'd' &&
          (IsDigit(block[k + 1]) || block.compare(k + 1, 3, "nil") == 0)) ||
         (block[k] == 'a' && IsDigit(block[k + 1])));
    if (!key_start) continue;
    size_t quote = block.find('"', k);
    if (quote == npos) return;
    if (quote + 1 >= block.size() || block[quote + 1] != ']') continue;
    size_t pos = SkipAssignment(block, quote + 2);
    if (pos == npos || pos >= block.size() || block[pos] != '{') continue;
    // The body opens at the brace that ends the match, so a brace inside an
    // odd key cannot be taken for it.
    size_t close = index.Match(block, pos);
    if (close == npos) return;
    std::string_view body = block.substr(pos + 1, close - pos - 1);

    auto [name_at, added_at, removed_at, changed_at] =
        FindQuotedKeys(body, kEntryFields);
    DiffEntry entry;
    entry.key = std::string(block.substr(k, quote - k));
    entry.is_axis = is_axis;
    if (auto name = FirstField<std::string>(
            body, "name", name_at,
            [&](size_t p) { return EscapedStringAt(body, p); })) {
      entry.name = std::move(*name);
    }
    entry.added = ReadBindingList(index, body, "added", added_at);
    entry.removed = ReadBindingList(index, body, "removed", removed_at);
    entry.changed = ReadBindingList(index, body, "changed", changed_at);
    entries->push_back(std::move(entry));
    from = close + 1;
  }
}

std::string UnescapeQuotes(std::string_view raw) {
  std::string value;
  value.reserve(raw.size());
  for (size_t j = 0; j < raw.size(); ++j) {
    if (raw[j] == '\\' && j + 1 < raw.size() && raw[j + 1] == '"') {
      value.push_back('"');
      ++j;
    } else {
      value.push_back(raw[j]);
    }
  }
  return value;
}

// The `["name"] = { … }` fields at the top level of the profile's table (the
// first opening brace of the text) other than the two modelled blocks.
// Strings and nested tables are skipped with the brace matcher's rules.
std::vector<ProfileBlock> ReadOtherBlocks(const BraceIndex& index,
                                          std::string_view text) {
  std::vector<ProfileBlock> blocks;
  size_t open = text.find('{');
  if (open == npos) return blocks;
  std::string_view table = TableBody(index, text, open);
  size_t i = 0;
  while (i < table.size()) {
    char c = table[i];
    if (c == '"') {
      i = SkipQuoted(table, i);
      if (i == npos) break;
    } else if (c == '{') {
      size_t end = index.Match(table, i);
      if (end == npos) break;
      i = end + 1;
    } else if (c == '[' && i + 1 < table.size() && table[i + 1] == '"') {
      size_t end_quote = SkipQuoted(table, i + 1);
      if (end_quote == npos) break;
      std::string_view raw_name = table.substr(i + 2, end_quote - i - 3);
      i = end_quote;
      if (end_quote >= table.size() || table[end_quote] != ']') continue;
      size_t pos = SkipAssignment(table, end_quote + 1);
      if (pos == npos || pos >= table.size() || table[pos] != '{') continue;
      size_t end = index.Match(table, pos);
      if (end == npos) break;
      std::string name = UnescapeQuotes(raw_name);
      if (!IsModelledBlock(name)) {
        blocks.push_back(
            ProfileBlock{std::move(name),
                         std::string(table.substr(pos + 1, end - pos - 1))});
      }
      i = end + 1;
    } else {
      ++i;
    }
  }
  return blocks;
}

// ---- Axis filters ----------------------------------------------------------

double ReadNumberField(std::string_view raw, std::string_view field,
                       double fallback) {
  auto text =
      FirstField<std::string_view>(raw, field, FindQuotedKey(raw, field),
                                   [&](size_t p) -> Attempt<std::string_view> {
                                     size_t end = NumberEnd(raw, p);
                                     if (end == npos) return {};
                                     return {raw.substr(p, end - p)};
                                   });
  if (!text) return fallback;
  return ParseDecimal(*text).value_or(fallback);
}

bool ReadBoolField(std::string_view raw, std::string_view field,
                   bool fallback) {
  auto value = FirstField<bool>(raw, field, FindQuotedKey(raw, field),
                                [&](size_t p) -> Attempt<bool> {
                                  if (raw.compare(p, 4, "true") == 0)
                                    return {true};
                                  if (raw.compare(p, 5, "false") == 0)
                                    return {false};
                                  return {};
                                });
  return value.value_or(fallback);
}

std::vector<double> ReadCurvature(std::string_view raw) {
  // \["curvature"\]\s*=\s*\{([\s\S]*?)\}
  auto inner = FirstField<std::string_view>(
      raw, "curvature", FindQuotedKey(raw, "curvature"),
      [&](size_t p) -> Attempt<std::string_view> {
        if (p >= raw.size() || raw[p] != '{') return {};
        size_t close = raw.find('}', p + 1);
        if (close == npos) return {std::nullopt, true};
        return {raw.substr(p + 1, close - p - 1)};
      });
  std::vector<double> values;
  if (inner) {
    // Every \[\d+\]\s*=\s*(number), in order.
    std::string_view body = *inner;
    size_t from = 0;
    while (true) {
      size_t at = body.find('[', from);
      if (at == npos) break;
      from = at + 1;
      size_t pos = at + 1;
      while (pos < body.size() && IsDigit(body[pos])) ++pos;
      if (pos == at + 1 || pos >= body.size() || body[pos] != ']') continue;
      pos = SkipAssignment(body, pos + 1);
      if (pos == npos) continue;
      size_t end = NumberEnd(body, pos);
      if (end == npos) continue;
      // A captured text that is no number (1.2.3) is no curvature point.
      if (auto value = ParseDecimal(body.substr(pos, end - pos))) {
        values.push_back(*value);
      }
      from = end;
    }
  }
  if (values.empty()) values.push_back(0);
  return values;
}

// ---- Telling a whole file ---------------------------------------------------
//
// A light pass of Lua's own lexer over the whole text: short strings ('…'
// and "…", a backslash taking the character after it), long strings and
// comments ([[…]], [==[…]==], --[[…]], and -- to the end of the line) and
// brackets, keeping the words and marks that stand outside every bracket,
// which are the file's statements. Strings run to their closing quote across
// line breaks, as the brace matcher takes them, so that the damage found and
// the entries read agree on where the text stops.

// Length of the line break at `pos`: LF, CR, or the two in either order,
// which Lua counts as one; 0 when there is none.
size_t LuaLineBreakAt(std::string_view text, size_t pos) {
  if (pos >= text.size() || (text[pos] != '\n' && text[pos] != '\r')) {
    return 0;
  }
  bool pair = pos + 1 < text.size() &&
              (text[pos + 1] == '\n' || text[pos + 1] == '\r') &&
              text[pos + 1] != text[pos];
  return pair ? 2 : 1;
}

// The number of the text's last line, as Lua counts lines.
int LastLuaLine(std::string_view text) {
  int line = 1;
  for (size_t i = 0; i < text.size();) {
    size_t len = LuaLineBreakAt(text, i);
    line += len > 0 ? 1 : 0;
    i += len > 0 ? len : 1;
  }
  return line;
}

// The level (the number of `=`) of the long bracket `[`, `=`…, `[` at `pos`,
// or -1 when none opens there.
int LongBracketAt(std::string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != '[') return -1;
  size_t i = pos + 1;
  while (i < text.size() && text[i] == '=') ++i;
  if (i >= text.size() || text[i] != '[') return -1;
  return static_cast<int>(i - pos - 1);
}

// Position just past the long string or comment of `level` that opens at
// `pos`, or npos when the text ends before its closing bracket.
size_t SkipLongBracket(std::string_view text, size_t pos, int level) {
  std::string close = "]" + std::string(static_cast<size_t>(level), '=') + "]";
  size_t end = text.find(close, pos + static_cast<size_t>(level) + 2);
  return end == npos ? npos : end + close.size();
}

// Position just past the string whose quote is at `pos`, or npos when the
// text ends before its closing quote.
size_t SkipShortString(std::string_view text, size_t pos) {
  const char quote = text[pos];
  size_t i = pos + 1;
  while (i < text.size()) {
    if (text[i] == quote) return i + 1;
    i += text[i] == '\\' ? 2 : 1;
  }
  return npos;
}

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) ||
         c == '_';
}

bool IsLuaSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

bool IsName(std::string_view word) {
  return !word.empty() && IsWordByte(word[0]) && !IsDigit(word[0]);
}

std::optional<ProfileDamage> FindDamage(std::string_view text) {
  // The statements: words, strings and marks outside every bracket, each
  // bracketed group standing as its opening bracket.
  std::vector<std::string_view> statements;
  size_t depth = 0;
  bool ends_inside = false;  // inside a string or a long comment
  size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < text.size()) {
    const char c = text[i];
    const size_t start = i;
    if (IsLuaSpace(c)) {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      int level = LongBracketAt(text, i + 2);
      if (level < 0) {
        while (i < text.size() && LuaLineBreakAt(text, i) == 0) ++i;
        continue;
      }
      i = SkipLongBracket(text, i + 2, level);
      ends_inside = i == npos;
      if (ends_inside) break;
      continue;
    }
    if (c == '"' || c == '\'') {
      i = SkipShortString(text, i);
    } else if (int level = LongBracketAt(text, i); level >= 0) {
      i = SkipLongBracket(text, i, level);
    } else if (c == '{' || c == '(' || c == '[') {
      if (depth == 0) statements.push_back(text.substr(i, 1));
      ++depth;
      ++i;
      continue;
    } else if ((c == '}' || c == ')' || c == ']') && depth > 0) {
      --depth;
      ++i;
      continue;
    } else if (IsWordByte(c)) {
      while (i < text.size() && IsWordByte(text[i])) ++i;
    } else {
      ++i;
    }
    ends_inside = i == npos;
    if (ends_inside) break;
    if (depth == 0) statements.push_back(text.substr(start, i - start));
  }

  // Only text that begins as a profile does is judged.
  if (statements.empty() ||
      (statements[0] != "local" && statements[0] != "return")) {
    return std::nullopt;
  }
  const ProfileDamage damage{LastLuaLine(text)};
  if (ends_inside || depth > 0) return damage;

  // The last statement returns the profile: a table, or a name an earlier
  // statement made (`local diff = {` … `return diff`, as the simulator
  // writes, or `res = {` … `return res` in files of other shapes). A name
  // cut short ("return dif") is none the file made.
  size_t last_return = statements.size();
  for (size_t k = 0; k < statements.size(); ++k) {
    if (statements[k] == "return") last_return = k;
  }
  if (last_return == statements.size()) return damage;
  size_t end = statements.size();
  while (end > last_return + 1 && statements[end - 1] == ";") --end;
  if (end == last_return + 1) return damage;
  if (end == last_return + 2 && IsName(statements[last_return + 1])) {
    bool made = false;
    for (size_t k = 0; k < last_return; ++k) {
      made = made || statements[k] == statements[last_return + 1];
    }
    if (!made) return damage;
  }
  return std::nullopt;
}

}  // namespace

std::string ProfileDamage::Text() const {
  return "ends early at line " + std::to_string(line) +
         " \u2014 the file may be damaged";
}

std::string DamageNotice(std::string_view file_name,
                         const ProfileDamage& damage, bool read_any) {
  return std::string(file_name) + " " + damage.Text() +
         (read_any ? ". Only the bindings before that line could be read."
                   : ". No bindings could be read before that line.");
}

bool IsModelledBlock(std::string_view name) {
  return name == "axisDiffs" || name == "keyDiffs";
}

DeviceDiff ReadProfile(std::string_view text,
                       std::string_view device_file_name) {
  DeviceDiff diff;
  diff.device_name = SplitDeviceFileName(device_file_name);
  BraceIndex index(text);
  if (auto keys = TopBlock(index, text, "keyDiffs")) {
    ReadEntries(index, *keys, /*is_axis=*/false, &diff.entries);
  }
  if (auto axes = TopBlock(index, text, "axisDiffs")) {
    ReadEntries(index, *axes, /*is_axis=*/true, &diff.entries);
  }
  diff.other_blocks = ReadOtherBlocks(index, text);
  diff.damage = FindDamage(text);
  return diff;
}

AxisFilter ReadAxisFilter(std::optional<std::string_view> raw) {
  AxisFilter filter;
  if (!raw) return filter;
  filter.curvature = ReadCurvature(*raw);
  filter.deadzone = ReadNumberField(*raw, "deadzone", 0);
  filter.hardware_detent = ReadBoolField(*raw, "hardwareDetent", false);
  filter.hardware_detent_ab = ReadNumberField(*raw, "hardwareDetentAB", 0);
  filter.hardware_detent_max = ReadNumberField(*raw, "hardwareDetentMax", 0);
  filter.invert = ReadBoolField(*raw, "invert", false);
  filter.saturation_x = ReadNumberField(*raw, "saturationX", 1);
  filter.saturation_y = ReadNumberField(*raw, "saturationY", 1);
  filter.slider = ReadBoolField(*raw, "slider", false);
  return filter;
}

}  // namespace stickwise
