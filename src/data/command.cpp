#include "data/command.h"

#include "data/js_text.h"
#include "data/lua_text.h"

namespace stickwise {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Matches ["name"]\s*=\s*"((?:[^"\\]|\\.)*)" at `i`: the name's raw text
// and the offset after its closing quote.
bool NameFieldAt(std::string_view text, size_t i, std::string_view* raw,
                 size_t* end) {
  constexpr std::string_view kField = "[\"name\"]";
  if (text.compare(i, kField.size(), kField) != 0) return false;
  size_t k = SkipJsSpace(text, i + kField.size());
  if (k >= text.size() || text[k] != '=') return false;
  k = SkipJsSpace(text, k + 1);
  if (k >= text.size() || text[k] != '"') return false;
  size_t start = ++k;
  // The repetition takes every character but a quote or backslash, and a
  // backslash with the character after it; its extent is unique, so the
  // match holds exactly when a quote follows it.
  while (k < text.size()) {
    char c = text[k];
    if (c == '"') {
      *raw = text.substr(start, k - start);
      *end = k + 1;
      return true;
    }
    if (c == '\\') {
      if (k + 1 >= text.size() || JsLineTerminatorAt(text, k + 1) != 0) {
        return false;
      }
      k += 2;
    } else {
      ++k;
    }
  }
  return false;
}

std::string UnescapeDoubleQuotes(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '"') continue;
    out += raw[i];
  }
  return out;
}

}  // namespace

std::vector<KeyedName> FindKeyedNames(std::string_view text) {
  std::vector<KeyedName> found;
  size_t pos = 0;
  while (true) {
    size_t i = text.find("[\"", pos);
    if (i == std::string_view::npos) break;
    pos = i + 1;
    // The key: d and a digit, dnil, or a and a digit, then anything up to
    // the next quote, which must close the bracket.
    size_t j = i + 2;
    if (j + 1 >= text.size()) break;
    bool key_start = (text[j] == 'd' && (IsDigit(text[j + 1]) ||
                                         text.compare(j + 1, 3, "nil") == 0)) ||
                     (text[j] == 'a' && IsDigit(text[j + 1]));
    if (!key_start) continue;
    size_t quote = text.find('"', j);
    if (quote == std::string_view::npos) break;
    if (quote + 1 >= text.size() || text[quote + 1] != ']') continue;
    size_t k = SkipJsSpace(text, quote + 2);
    if (k >= text.size() || text[k] != '=') continue;
    k = SkipJsSpace(text, k + 1);
    if (k >= text.size() || text[k] != '{') continue;
    // The first name field inside the entry's braces, however long the
    // binding and filter lists written before it. An entry whose braces do
    // not close (a cut-off file) is searched to the end of the text.
    size_t close = MatchBrace(text, k);
    size_t limit = close == std::string_view::npos ? text.size() : close;
    for (size_t p = text.find("[\"name\"]", k + 1); p < limit;
         p = text.find("[\"name\"]", p + 1)) {
      std::string_view raw;
      size_t end = 0;
      if (NameFieldAt(text, p, &raw, &end)) {
        found.push_back({std::string(text.substr(j, quote - j)),
                         UnescapeDoubleQuotes(raw)});
        pos = end;
        break;
      }
    }
  }
  return found;
}

KeyIndex BuildKeyIndex(const std::vector<std::string_view>& texts) {
  KeyIndex index;
  for (std::string_view text : texts) {
    for (KeyedName& entry : FindKeyedNames(text)) {
      auto& map = entry.key[0] == 'a' ? index.axes : index.keys;
      map.emplace(std::move(entry.name), std::move(entry.key));
    }
  }
  return index;
}

std::map<std::string, std::string> MergedKeys(const KeyIndex& index) {
  std::map<std::string, std::string> merged = index.keys;
  for (const auto& [name, key] : index.axes) merged[name] = key;
  return merged;
}

std::string_view KeySourceName(KeySource source) { return EnumName(source); }

}  // namespace stickwise
