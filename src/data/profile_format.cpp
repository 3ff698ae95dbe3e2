/*
 * Converts a device's control profile between the simulator's Lua text, structs and JSON, and
 * evaluates the response curve of an axis filter. ReadProfile builds one brace index over the
 * text, and the scanners it calls pull out the entries, their bindings and the remaining top-level
 * tables as raw text. A binding's filter read from text stays raw until ReadAxisFilter parses it.
 * WriteProfile goes the other way, sorting entries and tables before printing them. On the JSON
 * side, the FromJson functions share a JsonIn that remembers the first failure, and a partly
 * filled result is dropped once it has failed.
 */
#include "data/profile_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/install_files.h"
#include "data/lua_text.h"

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

// A plain range test, so the bytes of a multi-byte UTF-8 character are simply not digits;
// std::isdigit would need a cast for them where char is signed.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Position just past `\s*=\s*` at `pos`, or npos.
size_t SkipAssignment(std::string_view text, size_t pos) {
  pos = SkipJsSpace(text, pos);
  if (pos >= text.size() || text[pos] != '=') return npos;
  // The result equals text.size() when nothing follows the `=`, so callers test the bound before
  // they read a character there.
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
    // The 4 covers `["` and `"]` around the name: for "key", `["key"]` is 3 + 4 = 7 characters
    // long.
    size_t pos = SkipAssignment(text, at + field.size() + 4);
    if (pos != npos) {
      auto [found, stop] = value(pos);
      // `found` is an optional, so this tests whether there is a value, not what it is; a boolean
      // field that reads as false ends the search too.
      if (found || stop) return found;
    }
    // Restarting one character on, rather than after the rejected field, keeps the start positions
    // the same as the expression's.
    at = FindQuotedKey(text, field, at + 1);
  }
}

// The first `["name"]` of each of `names` in `text`, in one pass (the
// reader asks for several fields of every entry and every binding).
template <size_t N>
std::array<size_t, N> FindQuotedKeys(
    std::string_view text, const std::array<std::string_view, N>& names) {
  // Results are offsets into `text` in the order of `names`, which lets callers unpack them with a
  // structured binding. Depth plays no part: a field inside a nested table counts if it comes
  // first.
  std::array<size_t, N> first;
  first.fill(npos);
  size_t missing = N;
  size_t from = 0;
  while (missing > 0) {
    size_t at = text.find("[\"", from);
    if (at == npos) break;
    // The next search begins just past this bracket and not past the quote, so a real key that
    // starts inside a malformed one is still seen.
    from = at + 1;
    size_t quote = text.find('"', at + 2);
    if (quote == npos) break;
    // The text up to the next quote is the whole candidate. No name searched for holds a quote, so
    // comparing it for equality is the same as searching for `["name"]` itself.
    if (quote + 1 >= text.size() || text[quote + 1] != ']') continue;
    std::string_view candidate = text.substr(at + 2, quote - at - 2);
    for (size_t i = 0; i < N; ++i) {
      // A later duplicate leaves the recorded position alone. Counting down `missing` lets the
      // scan end as soon as each name has been seen once.
      if (first[i] == npos && candidate == names[i]) {
        first[i] = at;
        --missing;
        break;
      }
    }
  }
  return first;
}

// Answer of a value reader to FirstField. An empty `found` with `stop` unset means "try the next
// occurrence"; `stop` is for failures that would repeat at any later position, such as a closing
// character that does not occur again.
template <class T>
struct Attempt {
  std::optional<T> found;
  bool stop = false;
};

// `"((?:[^"\\]|\\.)*)"` at `pos`, with \" in the capture turned into ".
// JavaScript's `.` does not match a line terminator, so a backslash before
// one ends the attempt.
Attempt<std::string> EscapedStringAt(std::string_view text, size_t pos) {
  // Scans for the closing quote first and unescapes afterwards, because an escaped quote must not
  // end the string. Only `\"` is changed: the text `a\"b\n` with a literal backslash and n becomes
  // `a"b\n`, and a doubled backslash stays doubled.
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
      // Steps over the backslash and the byte after it together, so `\"` does not close the string
      // and the second half of `\\` does not start a new escape.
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
  // With no quote left in the text there can be no further `["field"]` either, so the search ends
  // here. An empty string, by contrast, only fails this occurrence.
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
  // At least one digit or dot is required, so a lone `-` is no number. The dots are not counted:
  // 1.2.3 is accepted here and left for ParseDecimal to judge.
  if (i == start) return npos;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t digits = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    // The exponent is taken only if it has digits: `1e-05` ends after the 5, while `1e` and `1e+`
    // end after the 1.
    if (j > digits) i = j;
  }
  return i;
}

// The order here is the order in which ReadBindings unpacks the positions, so the two must be
// changed together; the same holds for kEntryFields and ReadEntries.
constexpr std::array<std::string_view, 3> kItemFields = {"key", "reformers",
                                                         "filter"};
constexpr std::array<std::string_view, 4> kEntryFields = {"name", "added",
                                                          "removed", "changed"};

// Collects the numbered tables of a list such as `[1] = {...}, [2] = {...}` in text order. The
// number has to be there but is not used, so gaps or a different numbering do not matter.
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
    // `pos == at + 1` means no digit followed the bracket. A rejected bracket costs one character,
    // and the scan goes on from the next one.
    if (pos == at + 1 || pos >= list.size() || list[pos] != ']') continue;
    pos = SkipAssignment(list, pos + 1);
    if (pos == npos || pos >= list.size() || list[pos] != '{') continue;
    size_t close = index.Match(list, pos);
    // An item whose brace has no partner ends the list; the bindings read before it are kept.
    if (close == npos) break;
    std::string_view item = list.substr(pos + 1, close - pos - 1);

    // The positions are relative to `item`, so they are valid only together with that view.
    auto [key_at, reformers_at, filter_at] = FindQuotedKeys(item, kItemFields);
    Binding binding;
    // A binding without a readable key is still added, with its key left as constructed.
    if (auto key = FirstField<std::string>(item, "key", key_at, [&](size_t p) {
          return PlainStringAt(item, p);
        })) {
      binding.key = std::move(*key);
    }
    if (auto reformers = NamedBlockAt(index, item, "reformers", reformers_at)) {
      // Takes the text between successive pairs of quotes, whatever stands around them: `[1] =
      // "A", [2] = "B"` gives A and B. Backslashes have no special meaning here, and an unpaired
      // last quote ends the loop.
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
    // The filter is copied as it stands between its braces, so WriteBinding can put it back
    // unchanged, including fields that AxisFilter does not model.
    if (auto filter = NamedBlockAt(index, item, "filter", filter_at)) {
      binding.filter_raw = std::string(*filter);
    }
    bindings.push_back(std::move(binding));
    // Continuing after the closing brace keeps numbered tables nested inside this item from being
    // read as further bindings.
    from = close + 1;
  }
  return bindings;
}

std::vector<Binding> ReadBindingList(const BraceIndex& index,
                                     std::string_view entry,
                                     std::string_view name, size_t at) {
  // A list that is absent and one that is present but empty both give an empty vector; WriteList
  // then leaves out either.
  auto block = NamedBlockAt(index, entry, name, at);
  return block ? ReadBindings(index, *block) : std::vector<Binding>{};
}

// \["((?:d(?:\d|nil)|a\d)[^"]*)"\]\s*=\s*\{
void ReadEntries(const BraceIndex& index, std::string_view block, bool is_axis,
                 std::vector<DiffEntry>* entries) {
  // Appends to `entries` rather than replacing it, since ReadProfile calls this once for keys and
  // once for axes into the same vector. `is_axis` comes from the block being read, not from the
  // form of the key.
  size_t from = 0;
  while (true) {
    size_t at = block.find("[\"", from);
    if (at == npos) return;
    from = at + 1;
    size_t k = at + 2;
    // Accepts a `d` followed by a digit or by `nil`, or an `a` followed by a digit: "d12" and
    // "dnil" qualify, "a" alone and "dx" do not. The bound on k + 1 comes first, so the reads
    // after it stay inside the block.
    bool key_start =
        k + 1 < block.size() &&
        ((block[k] == 'd' &&
          (IsDigit(block[k + 1]) || block.compare(k + 1, 3, "nil") == 0)) ||
         (block[k] == 'a' && IsDigit(block[k + 1])));
    if (!key_start) continue;
    size_t quote = block.find('"', k);
    // No quote from here on means no later key can be complete either, so the whole scan ends
    // instead of moving to the next bracket.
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
    // Resuming after the body keeps bracketed names inside an entry, such as its lists, from being
    // tried as entry keys.
    from = close + 1;
  }
}

// Turns `\"` into a plain quote and leaves other backslashes as they are, the same rule that
// EscapedStringAt applies to its capture.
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

// These two names are kept apart in three places: reading, writing and JSON input. A table so
// named is represented by DiffEntry values and must not also appear as a ProfileBlock, or it could
// be written twice.
bool IsModelledBlock(std::string_view name) {
  return name == "axisDiffs" || name == "keyDiffs";
}

// The `["name"] = { … }` fields at the top level of the profile's table (the
// first opening brace of the text) other than the two modelled blocks.
// Strings and nested tables are skipped with the brace matcher's rules.
std::vector<ProfileBlock> ReadOtherBlocks(const BraceIndex& index,
                                          std::string_view text) {
  std::vector<ProfileBlock> blocks;
  size_t open = text.find('{');
  if (open == npos) return blocks;
  // Without a matching outer brace there is no reliable top level, so no blocks are reported at
  // all.
  size_t close = index.Match(text, open);
  if (close == npos) return blocks;
  std::string_view table = text.substr(open + 1, close - open - 1);
  size_t i = 0;
  while (i < table.size()) {
    char c = table[i];
    // Strings are stepped over whole, so a brace or bracket inside a string value is not taken for
    // structure.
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
      // SkipQuoted answers the position after the closing quote, hence the 3. For `["ffDiffs"]` at
      // i = 0 the name starts at 2, end_quote is 10, and the length is 10 - 0 - 3 = 7.
      std::string_view raw_name = table.substr(i + 2, end_quote - i - 3);
      // Moving on to just after the quoted name means that a field whose value is not a table
      // falls back to the ordinary scan, which then steps over its value.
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
  // The first occurrence with number-like text decides. If ParseDecimal then refuses that text,
  // the fallback is used and no later occurrence is tried.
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
                                  // Compares a prefix, as the expression would, so what follows
                                  // the word is not looked at. Any other value makes FirstField
                                  // try the next occurrence.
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
        // The first closing brace ends the list, nested or not, matching the lazy group. If none
        // follows, no later occurrence could have one, so the search stops.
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
        // Values keep the order of the text; the bracketed number is not used as an index.
        values.push_back(*value);
      }
      from = end;
    }
  }
  // A reader of the result can count on at least one value. A single 0 makes ResponseCurveValue a
  // straight line.
  if (values.empty()) values.push_back(0);
  return values;
}

// ---- Writing ---------------------------------------------------------------

void Indent(std::string* out, int tabs) { out->append(tabs, '\t'); }

void AppendBool(std::string* out, bool value) {
  out->append(value ? "true" : "false");
}

// Writes the complete field set, including values equal to the defaults, with the fields in name
// order. The depths 6 and 7 fit a filter inside a binding, a list, an entry and a section, as
// WriteBinding places it.
void WriteFilterLines(std::string* out, const AxisFilter& f) {
  Indent(out, 6);
  out->append("[\"curvature\"] = {\n");
  for (size_t i = 0; i < f.curvature.size(); ++i) {
    Indent(out, 7);
    out->push_back('[');
    // Lua lists count from 1, so the first point is written as `[1]`.
    out->append(std::to_string(i + 1));
    out->append("] = ");
    AppendLuaNumber(out, f.curvature[i]);
    out->append(",\n");
  }
  Indent(out, 6);
  out->append("},\n");
  auto number = [&](const char* field, double value) {
    Indent(out, 6);
    out->append(field);
    out->append(" = ");
    AppendLuaNumber(out, value);
    out->append(",\n");
  };
  auto boolean = [&](const char* field, bool value) {
    Indent(out, 6);
    out->append(field);
    out->append(" = ");
    AppendBool(out, value);
    out->append(",\n");
  };
  number("[\"deadzone\"]", f.deadzone);
  boolean("[\"hardwareDetent\"]", f.hardware_detent);
  number("[\"hardwareDetentAB\"]", f.hardware_detent_ab);
  number("[\"hardwareDetentMax\"]", f.hardware_detent_max);
  boolean("[\"invert\"]", f.invert);
  number("[\"saturationX\"]", f.saturation_x);
  number("[\"saturationY\"]", f.saturation_y);
  boolean("[\"slider\"]", f.slider);
}

void WriteBinding(std::string* out, const Binding& binding) {
  // A parsed filter takes precedence over the raw text; when both are set the raw one is not
  // written. To keep unmodelled fields, leave `filter` empty.
  if (binding.filter) {
    Indent(out, 5);
    out->append("[\"filter\"] = {\n");
    WriteFilterLines(out, *binding.filter);
    Indent(out, 5);
    out->append("},\n");
  } else if (binding.filter_raw) {
    Indent(out, 5);
    // No line break or indentation is added around the raw text, because the captured text brings
    // its own; adding some would make the filter grow with each read and write.
    out->append("[\"filter\"] = {");
    out->append(*binding.filter_raw);
    out->append("},\n");
  }
  Indent(out, 5);
  out->append("[\"key\"] = ");
  AppendLuaQuoted(out, binding.key);
  out->append(",\n");
  if (!binding.reformers.empty()) {
    Indent(out, 5);
    out->append("[\"reformers\"] = {\n");
    for (size_t i = 0; i < binding.reformers.size(); ++i) {
      Indent(out, 6);
      out->push_back('[');
      out->append(std::to_string(i + 1));
      out->append("] = ");
      AppendLuaQuoted(out, binding.reformers[i]);
      out->append(",\n");
    }
    Indent(out, 5);
    out->append("},\n");
  }
}

void WriteList(std::string* out, const char* label,
               const std::vector<Binding>& list) {
  // An empty list is left out altogether instead of being written as an empty table.
  if (list.empty()) return;
  Indent(out, 3);
  out->append(label);
  out->append(" = {\n");
  for (size_t i = 0; i < list.size(); ++i) {
    Indent(out, 4);
    out->push_back('[');
    out->append(std::to_string(i + 1));
    out->append("] = {\n");
    WriteBinding(out, list[i]);
    Indent(out, 4);
    out->append("},\n");
  }
  Indent(out, 3);
  out->append("},\n");
}

void WriteEntry(std::string* out, const DiffEntry& entry) {
  Indent(out, 2);
  out->push_back('[');
  AppendLuaQuoted(out, entry.key);
  out->append("] = {\n");
  // The calls follow the name order of the fields, so "name" stands between "changed" and
  // "removed". Reordering them would change the text without changing its meaning.
  WriteList(out, "[\"added\"]", entry.added);
  WriteList(out, "[\"changed\"]", entry.changed);
  Indent(out, 3);
  out->append("[\"name\"] = ");
  AppendLuaQuoted(out, entry.name);
  out->append(",\n");
  WriteList(out, "[\"removed\"]", entry.removed);
  Indent(out, 2);
  out->append("},\n");
}

// WriteProfile drops an entry for which this is false, so a name alone does not keep an entry in
// the file.
bool HasBindings(const DiffEntry& entry) {
  return !entry.added.empty() || !entry.changed.empty() ||
         !entry.removed.empty();
}

// ---- JSON ------------------------------------------------------------------

// Raw texts are written between a pair of braces as they stand; one whose
// braces or strings do not close would spill into the rest of the file.
bool IsBalanced(std::string_view raw) {
  std::string wrapped;
  wrapped.reserve(raw.size() + 2);
  wrapped.push_back('{');
  wrapped.append(raw);
  wrapped.push_back('}');
  // It is not enough that the first brace closes; it must close at the very end. Raw text `}{`
  // wraps to `{}{}`, where the match is at 1 instead of 3, so it is refused. Empty text wraps to
  // `{}` and passes.
  return MatchBrace(wrapped, 0) == wrapped.size() - 1;
}

// Reads JSON values and keeps the path of the value being read, so that a
// failure names the field ("entries[2].added[0].key").
class JsonIn {
 public:
  explicit JsonIn(std::string root) : root_(std::move(root)) {}

  // error() reads the optional directly, so it may be called only after failed() has answered
  // true.
  bool failed() const { return error_.has_value(); }
  const std::string& error() const { return *error_; }

  // Fails unless `json` has type `want` (described by `words`).
  bool Expect(const Json& json, const std::string& path, bool ok,
              const char* words) {
    // The caller does the type test and passes its outcome as `ok`; `json` serves only to name the
    // type found. A number at a string field gives, for example, "entries[0].key must be a string,
    // not a number".
    if (ok) return true;
    // The first failure is kept, since later ones may just follow from it. The return value still
    // reports each mismatch, so callers can skip the conversion.
    if (!error_) {
      error_ = (path.empty() ? root_ : path) + " must be " + words + ", not " +
               Article(json);
    }
    return false;
  }

  static std::string Field(const std::string& path, const char* name) {
    // An empty path stands for the root value, so its members are named without a leading dot:
    // "key" from "", but "entries[2].key" from "entries[2]".
    return path.empty() ? std::string(name) : path + "." + name;
  }
  static std::string Item(const std::string& path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
  }

  void Fail(std::string message) {
    if (!error_) error_ = std::move(message);
  }
  std::string Where(const std::string& path) const {
    return path.empty() ? root_ : path;
  }

  // Optional members: absent or null leaves `*out` alone.
  void String(const Json& object, const std::string& path, const char* name,
              std::string* out, bool required = false) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
      // Null counts as missing for a required member as well. An empty string is accepted.
      if (required) Fail(Field(path, name) + " is missing");
      return;
    }
    if (Expect(*it, Field(path, name), it->is_string(), "a string")) {
      *out = it->get<std::string>();
    }
  }
  void Number(const Json& object, const std::string& path, const char* name,
              double* out) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return;
    // Integers pass this test as well as fractions, and both are stored as double.
    if (Expect(*it, Field(path, name), it->is_number(), "a number")) {
      *out = it->get<double>();
    }
  }
  void Bool(const Json& object, const std::string& path, const char* name,
            bool* out) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return;
    if (Expect(*it, Field(path, name), it->is_boolean(), "true or false")) {
      *out = it->get<bool>();
    }
  }

 private:
  static std::string Article(const Json& json) {
    switch (json.type()) {
      case Json::value_t::null:
        return "null";
      case Json::value_t::object:
        return "an object";
      case Json::value_t::array:
        return "an array";
      case Json::value_t::string:
        return "a string";
      case Json::value_t::boolean:
        return "a boolean";
      // Signed, unsigned and floating-point values are separate types in the library; they share
      // this branch so that the message simply says "a number".
      default:
        return "a number";
    }
  }

  std::string root_;
  std::optional<std::string> error_;
};

AxisFilter ReadFilterJson(JsonIn& in, const Json& json,
                          const std::string& path) {
  // Starts from the defaults, so members missing from the JSON keep them. After a failure the
  // filter may be half filled; the FromJson functions test failed() before they hand anything out.
  AxisFilter filter;
  if (!in.Expect(json, path, json.is_object(), "an object")) return filter;
  auto it = json.find("curvature");
  if (it != json.end() && !it->is_null()) {
    std::string where = JsonIn::Field(path, "curvature");
    if (in.Expect(*it, where, it->is_array(), "an array of numbers")) {
      // ReadCurvature guarantees at least one value for filters read from text; this holds JSON
      // input to the same rule.
      if (it->empty()) in.Fail(where + " must hold at least one number");
      // The default points must go first, or the given ones would be appended to them.
      filter.curvature.clear();
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& value = (*it)[i];
        if (!in.Expect(value, JsonIn::Item(where, i), value.is_number(),
                       "a number")) {
          break;
        }
        filter.curvature.push_back(value.get<double>());
      }
    }
  }
  in.Number(json, path, "deadzone", &filter.deadzone);
  in.Bool(json, path, "hardwareDetent", &filter.hardware_detent);
  in.Number(json, path, "hardwareDetentAB", &filter.hardware_detent_ab);
  in.Number(json, path, "hardwareDetentMax", &filter.hardware_detent_max);
  in.Bool(json, path, "invert", &filter.invert);
  in.Number(json, path, "saturationX", &filter.saturation_x);
  in.Number(json, path, "saturationY", &filter.saturation_y);
  in.Bool(json, path, "slider", &filter.slider);
  return filter;
}

// Fills in whatever is valid and leaves the failure in `in`. `filter` and `filterRaw` are read
// independently and may both be set, in which case WriteBinding uses `filter`.
Binding ReadBindingJson(JsonIn& in, const Json& json, const std::string& path) {
  Binding binding;
  if (!in.Expect(json, path, json.is_object(), "an object")) return binding;
  in.String(json, path, "key", &binding.key, /*required=*/true);
  auto it = json.find("reformers");
  if (it != json.end() && !it->is_null()) {
    std::string where = JsonIn::Field(path, "reformers");
    if (in.Expect(*it, where, it->is_array(), "an array of strings")) {
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& value = (*it)[i];
        if (!in.Expect(value, JsonIn::Item(where, i), value.is_string(),
                       "a string")) {
          break;
        }
        binding.reformers.push_back(value.get<std::string>());
      }
    }
  }
  it = json.find("filterRaw");
  if (it != json.end() && !it->is_null()) {
    if (in.Expect(*it, JsonIn::Field(path, "filterRaw"), it->is_string(),
                  "a string or null")) {
      binding.filter_raw = it->get<std::string>();
      // WriteBinding copies this text between braces unchanged, so it is checked here, where the
      // message can still name the field.
      if (!IsBalanced(*binding.filter_raw)) {
        in.Fail(in.Where(JsonIn::Field(path, "filterRaw")) +
                " must close every brace and string it opens");
      }
    }
  }
  it = json.find("filter");
  if (it != json.end() && !it->is_null()) {
    // Set even if reading the filter failed; the failure recorded in `in` makes the caller discard
    // the whole binding.
    binding.filter = ReadFilterJson(in, *it, JsonIn::Field(path, "filter"));
  }
  return binding;
}

std::vector<Binding> ReadBindingsJson(JsonIn& in, const Json& object,
                                      const std::string& path,
                                      const char* name) {
  std::vector<Binding> list;
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return list;
  std::string where = JsonIn::Field(path, name);
  if (!in.Expect(*it, where, it->is_array(), "an array")) return list;
  // Only the first failure is reported, so going on after it would be wasted work.
  for (size_t i = 0; i < it->size() && !in.failed(); ++i) {
    list.push_back(ReadBindingJson(in, (*it)[i], JsonIn::Item(where, i)));
  }
  return list;
}

DiffEntry ReadEntryJson(JsonIn& in, const Json& json, const std::string& path) {
  DiffEntry entry;
  if (!in.Expect(json, path, json.is_object(), "an object")) return entry;
  // Only the key is required. The name, the axis flag and the three lists may be missing or null,
  // and a missing list reads as empty.
  in.String(json, path, "key", &entry.key, /*required=*/true);
  in.String(json, path, "name", &entry.name);
  in.Bool(json, path, "isAxis", &entry.is_axis);
  entry.added = ReadBindingsJson(in, json, path, "added");
  entry.removed = ReadBindingsJson(in, json, path, "removed");
  entry.changed = ReadBindingsJson(in, json, path, "changed");
  return entry;
}

std::vector<DiffEntry> ReadEntriesJson(JsonIn& in, const Json& json,
                                       const std::string& path) {
  std::vector<DiffEntry> entries;
  if (!in.Expect(json, path, json.is_array(), "an array")) return entries;
  for (size_t i = 0; i < json.size() && !in.failed(); ++i) {
    entries.push_back(ReadEntryJson(in, json[i], JsonIn::Item(path, i)));
  }
  return entries;
}

}  // namespace

std::string DeviceFileNameOf(std::string_view file_name) {
  // The comparison ignores ASCII case, and one extension at most is removed.
  if (EndsWithIgnoringAsciiCase(file_name, kProfileExtension)) {
    file_name.remove_suffix(kProfileExtension.size());
  }
  return std::string(file_name);
}

std::string SplitDeviceFileName(std::string_view name) {
  // ^(.*?)\s*\{([^}]+)\}\s*$: the closing brace is the last character that
  // is not white space; the lazy first group makes the opening brace the
  // earliest one after any other closing brace, and the group must not hold
  // a line terminator (JavaScript's `.`), so a later brace cannot help.
  std::string_view trimmed = TrimJsSpace(name);
  // How much leading white space was trimmed; adding the trimmed length gives the end of the text
  // without its trailing white space, measured in `name` itself.
  size_t lead = static_cast<size_t>(trimmed.data() - name.data());
  std::string_view until_end = name.substr(0, lead + trimmed.size());
  if (!trimmed.empty() && until_end.back() == '}') {
    size_t last = until_end.size() - 1;
    // Looks for another closing brace before the last one. The test for 0 keeps last - 1 from
    // wrapping round when the brace is the only character.
    size_t inner = last == 0 ? npos : until_end.rfind('}', last - 1);
    size_t open = until_end.find('{', inner == npos ? 0 : inner + 1);
    // Demands at least one character between the braces, so "Stick {}" is returned whole, while
    // "Stick {ABC}" gives "Stick".
    if (open != npos && open + 1 < last) {
      std::string_view before = name.substr(0, open);
      std::string_view device = TrimJsSpace(before);
      // The first group is `before` without its trailing white space.
      std::string_view group =
          before.substr(0, static_cast<size_t>(device.data() - before.data()) +
                               device.size());
      bool has_terminator = false;
      for (size_t i = 0; i < group.size() && !has_terminator; ++i) {
        has_terminator = JsLineTerminatorAt(group, i) > 0;
      }
      if (!has_terminator) return std::string(device);
    }
  }
  return std::string(trimmed);
}

DeviceDiff ReadProfile(std::string_view text,
                       std::string_view device_file_name) {
  DeviceDiff diff;
  diff.device_name = SplitDeviceFileName(device_file_name);
  // Built once and passed to each reader, so that matching a brace does not need a fresh scan from
  // every reader.
  BraceIndex index(text);
  // Key entries come before axis entries in the result. A missing block simply adds nothing, so
  // text without any of them yields a diff with just the device name.
  if (auto keys = NamedBlock(index, text, "keyDiffs")) {
    ReadEntries(index, *keys, /*is_axis=*/false, &diff.entries);
  }
  if (auto axes = NamedBlock(index, text, "axisDiffs")) {
    ReadEntries(index, *axes, /*is_axis=*/true, &diff.entries);
  }
  diff.other_blocks = ReadOtherBlocks(index, text);
  return diff;
}

AxisFilter ReadAxisFilter(std::optional<std::string_view> raw) {
  AxisFilter filter;
  // No raw filter means the struct's own defaults. The fallbacks below serve fields missing from a
  // raw filter, and have to agree with those defaults if an empty raw filter is to compare equal
  // in IsDefaultFilter.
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

bool IsDefaultFilter(const AxisFilter& filter) {
  return filter == AxisFilter{};
}

bool IsUserCurve(const AxisFilter& filter) {
  // One value is a curvature coefficient; two or more are the points of a curve.
  // ResponseCurveValue chooses its formula by this test.
  return filter.curvature.size() > 1;
}

std::vector<double> NewUserCurve() {
  std::vector<double> points;
  // Eleven points from 0 to 1 in steps of 0.1, which is a straight line. Dividing the index avoids
  // the rounding error that repeated addition of 0.1 would build up, so the last point is exactly
  // 1.
  for (int i = 0; i <= 10; ++i) points.push_back(i / 10.0);
  return points;
}

std::string WriteProfile(const std::vector<DiffEntry>& entries,
                         const std::vector<ProfileBlock>& other_blocks) {
  std::vector<const DiffEntry*> axes;
  std::vector<const DiffEntry*> keys;
  // A rough size for reserve() only; a wrong guess costs a reallocation or some memory and does
  // not affect the text.
  size_t estimate = 64;
  for (const DiffEntry& entry : entries) {
    if (!HasBindings(entry)) continue;
    (entry.is_axis ? axes : keys).push_back(&entry);
    estimate += 160 + entry.name.size();
    for (const auto* list : {&entry.added, &entry.changed, &entry.removed}) {
      for (const Binding& b : *list) {
        estimate += 64 + (b.filter_raw ? b.filter_raw->size() : 0) +
                    (b.filter ? 400 : 0);
      }
    }
  }
  auto by_key = [](const DiffEntry* a, const DiffEntry* b) {
    return a->key < b->key;
  };
  // Entries are sorted through pointers, so the caller's vector keeps its order. Stable sorting
  // leaves entries with equal keys in the order they were given.
  std::stable_sort(axes.begin(), axes.end(), by_key);
  std::stable_sort(keys.begin(), keys.end(), by_key);

  // The simulator writes the table's fields in name order; "axisDiffs" sorts
  // before "keyDiffs", and kept blocks such as "ffDiffs" fall between.
  struct Section {
    std::string_view name;
    const std::vector<const DiffEntry*>* entries = nullptr;
    const ProfileBlock* block = nullptr;
  };
  std::vector<Section> sections;
  if (!axes.empty()) sections.push_back({"axisDiffs", &axes, nullptr});
  if (!keys.empty()) sections.push_back({"keyDiffs", &keys, nullptr});
  for (const ProfileBlock& block : other_blocks) {
    if (IsModelledBlock(block.name)) continue;
    sections.push_back({block.name, nullptr, &block});
    estimate += block.name.size() + block.body.size() + 16;
  }
  std::stable_sort(
      sections.begin(), sections.end(),
      [](const Section& a, const Section& b) { return a.name < b.name; });

  std::string out;
  out.reserve(estimate);
  out.append("local diff = {\n");
  for (const Section& section : sections) {
    Indent(&out, 1);
    out.push_back('[');
    AppendLuaQuoted(&out, section.name);
    out.append("] = {");
    if (section.block) {
      // The body was captured from brace to brace, so its own line breaks and indentation are
      // written back and nothing is added.
      out.append(section.block->body);
      out.append("},\n");
      continue;
    }
    out.push_back('\n');
    for (const DiffEntry* entry : *section.entries) WriteEntry(&out, *entry);
    Indent(&out, 1);
    out.append("},\n");
  }
  out.append("}\nreturn diff");
  return out;
}

double ResponseCurveValue(const AxisFilter& filter, double x) {
  // Inversion comes first and the sign is then set aside, so dead zone, saturation and curve work
  // on a magnitude and treat both halves of the axis alike.
  double v = filter.invert ? -x : x;
  double sign = v < 0 ? -1.0 : 1.0;
  double a = std::fabs(v);

  // The upper limit of 0.99 keeps the divisor 1 - d below from reaching zero.
  double d = std::clamp(filter.deadzone, 0.0, 0.99);
  if (a <= d) return 0;
  // Rescales what is left so that the output starts from 0 at the edge of the dead zone instead of
  // jumping: with d = 0.2, an input of 0.6 becomes 0.4 / 0.8 = 0.5.
  a = (a - d) / (1 - d);

  // A saturation of zero or less is replaced by a tiny divisor, which avoids dividing by zero and
  // makes practically any deflection full. With 0.5, full output is reached at half the travel.
  double s = filter.saturation_x <= 0 ? 0.0001 : filter.saturation_x;
  a = std::min(1.0, a / s);

  double value;
  if (IsUserCurve(filter)) {
    const std::vector<double>& p = filter.curvature;
    size_t n = p.size() - 1;
    double t = std::clamp(a, 0.0, 1.0);
    if (std::isnan(t)) t = 0;  // only from a NaN field set in code
    double q = t * static_cast<double>(n);
    // Linear interpolation between evenly spaced points. With the 11 points of NewUserCurve, t =
    // 0.25 gives q = 2.5 and i = 2, so the value lies halfway between 0.2 and 0.3. At t = 1 the
    // limit n - 1 keeps p[i + 1] inside the vector.
    size_t i = std::min(n - 1, static_cast<size_t>(std::floor(q)));
    value = p[i] + (p[i + 1] - p[i]) * (q - static_cast<double>(i));
  } else {
    double first = filter.curvature.empty() ? 0 : filter.curvature[0];
    double c = std::clamp(first, -1.0, 1.0);
    if (c >= 0) {
      // Blends the straight line with a cube, which flattens the centre: a = 0.5 and c = 0.5 give
      // 0.25 + 0.0625 = 0.3125. Both 0 and 1 stay where they are for any c.
      value = a * (1 - c) + a * a * a * c;
    } else {
      // Here c is negative, so `- c` adds a share of the cube root and steepens the centre: a =
      // 0.125 and c = -0.5 give 0.0625 + 0.25 = 0.3125.
      value = a * (1 + c) - c * std::cbrt(a);
    }
  }
  // The output saturation scales the finished value, so it limits the height of the curve without
  // altering its shape.
  return sign * value * filter.saturation_y;
}

std::vector<CurvePoint> SampleResponseCurve(const AxisFilter& filter,
                                            int count) {
  std::vector<CurvePoint> points;
  if (count <= 0) return points;
  points.reserve(static_cast<size_t>(count));
  for (int r = 0; r < count; ++r) {
    // Spreads the samples evenly over -1 to 1 with both ends included: five samples fall at -1,
    // -0.5, 0, 0.5 and 1. A single sample is taken at -1, since count - 1 would be a zero divisor.
    double x = count == 1 ? -1.0 : -1.0 + 2.0 * r / (count - 1);
    points.push_back({x, ResponseCurveValue(filter, x)});
  }
  return points;
}

std::string DownloadFileName(std::string_view name) {
  std::string file(name);
  // A name that already has the extension in any ASCII case is kept as it is, so it does not get a
  // second one.
  if (!EndsWithIgnoringAsciiCase(name, kProfileExtension)) {
    file.append(kProfileExtension);
  }
  return file;
}

// ---- JSON ------------------------------------------------------------------

Json ToJson(const AxisFilter& f) {
  Json json = Json::object();
  json["curvature"] = f.curvature;
  json["deadzone"] = f.deadzone;
  json["hardwareDetent"] = f.hardware_detent;
  json["hardwareDetentAB"] = f.hardware_detent_ab;
  json["hardwareDetentMax"] = f.hardware_detent_max;
  json["invert"] = f.invert;
  json["saturationX"] = f.saturation_x;
  json["saturationY"] = f.saturation_y;
  json["slider"] = f.slider;
  return json;
}

Json ToJson(const Binding& b) {
  Json json = Json::object();
  json["key"] = b.key;
  json["reformers"] = b.reformers;
  // Written as null when there is no raw filter, whereas `filter` below is left out when unset.
  // ReadBindingJson treats null and absent alike, so both forms read back.
  json["filterRaw"] = b.filter_raw ? Json(*b.filter_raw) : Json(nullptr);
  if (b.filter) json["filter"] = ToJson(*b.filter);
  return json;
}

Json ToJson(const DiffEntry& e) {
  auto list = [](const std::vector<Binding>& bindings) {
    Json array = Json::array();
    for (const Binding& b : bindings) array.push_back(ToJson(b));
    return array;
  };
  Json json = Json::object();
  json["key"] = e.key;
  json["name"] = e.name;
  json["isAxis"] = e.is_axis;
  json["added"] = list(e.added);
  json["removed"] = list(e.removed);
  json["changed"] = list(e.changed);
  return json;
}

Json ToJson(const std::vector<DiffEntry>& entries) {
  Json array = Json::array();
  for (const DiffEntry& e : entries) array.push_back(ToJson(e));
  return array;
}

Json ToJson(const DeviceDiff& d) {
  Json json = Json::object();
  json["deviceName"] = d.device_name;
  json["entries"] = ToJson(d.entries);
  // Left out when empty; FromJson reads the missing member as no blocks.
  if (!d.other_blocks.empty()) {
    Json blocks = Json::array();
    for (const ProfileBlock& b : d.other_blocks) {
      // Each inner pair starts with a string, so the library builds an object with two members
      // here and not an array of arrays.
      blocks.push_back({{"name", b.name}, {"body", b.body}});
    }
    json["otherBlocks"] = std::move(blocks);
  }
  return json;
}

template <>
Result<AxisFilter> FromJson<AxisFilter>(const Json& json) {
  JsonIn in("filter");
  // The empty path makes messages about the value itself use the root name, here "filter", and
  // those about its members use the bare member name.
  AxisFilter filter = ReadFilterJson(in, json, "");
  if (in.failed()) return Error(in.error());
  return filter;
}

template <>
Result<Binding> FromJson<Binding>(const Json& json) {
  JsonIn in("binding");
  Binding binding = ReadBindingJson(in, json, "");
  if (in.failed()) return Error(in.error());
  return binding;
}

template <>
Result<DiffEntry> FromJson<DiffEntry>(const Json& json) {
  JsonIn in("entry");
  DiffEntry entry = ReadEntryJson(in, json, "");
  if (in.failed()) return Error(in.error());
  return entry;
}

template <>
Result<std::vector<DiffEntry>> FromJson<std::vector<DiffEntry>>(
    const Json& json) {
  JsonIn in("entries");
  std::vector<DiffEntry> entries = ReadEntriesJson(in, json, "");
  if (in.failed()) return Error(in.error());
  return entries;
}

template <>
Result<DeviceDiff> FromJson<DeviceDiff>(const Json& json) {
  JsonIn in("profile");
  DeviceDiff diff;
  if (!in.Expect(json, "", json.is_object(), "an object")) {
    return Error(in.error());
  }
  in.String(json, "", "deviceName", &diff.device_name);
  auto it = json.find("entries");
  if (it != json.end() && !it->is_null()) {
    // Passing "entries" as the path gives messages such as "entries[2].key is missing", relative
    // to the profile.
    diff.entries = ReadEntriesJson(in, *it, "entries");
  }
  it = json.find("otherBlocks");
  if (it != json.end() && !it->is_null() &&
      in.Expect(*it, "otherBlocks", it->is_array(), "an array")) {
    for (size_t i = 0; i < it->size() && !in.failed(); ++i) {
      const Json& block = (*it)[i];
      std::string where = JsonIn::Item("otherBlocks", i);
      if (!in.Expect(block, where, block.is_object(), "an object")) break;
      ProfileBlock b;
      in.String(block, where, "name", &b.name, /*required=*/true);
      in.String(block, where, "body", &b.body);
      // The body goes into the file unchanged, as a raw filter does, so it must pass the same
      // test. Testing failed() first avoids judging a body that was not read.
      if (!in.failed() && !IsBalanced(b.body)) {
        in.Fail(where + ".body must close every brace and string it opens");
      }
      // WriteProfile skips a kept block with either of these names, so accepting one would lose
      // its contents silently.
      if (!in.failed() && IsModelledBlock(b.name)) {
        in.Fail(where + ".name cannot be " + b.name +
                ", which holds the profile's entries");
      }
      // A faulty block is still added, but the loop then ends and the check below returns the
      // error instead of `diff`.
      diff.other_blocks.push_back(std::move(b));
    }
  }
  if (in.failed()) return Error(in.error());
  return diff;
}

}  // namespace stickwise
