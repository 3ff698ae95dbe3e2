/*
 * Extracts single fields from a line of text by scanning forward, without copying. The field
 * finders look for a literal, put a LineScan right behind it and chain its pieces; a piece that
 * fails ends that attempt, and the search goes on one byte after the literal's start.
 * FindTranslated does the same with plain offsets. Answers are views into the caller's text, so
 * that text must outlive them, and escapes are kept. For some fields the view may be empty, which
 * is a different answer from nullopt.
 */
#include "data/line_fields.h"

#include "data/js_text.h"
#include "data/lua_text.h"

namespace stickwise {
namespace {

bool IsIdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Tries `match` at every occurrence of `literal` (where the pattern must
// begin) from left to right and answers the first success: the first match
// of a pattern that starts with a literal.
template <class Match>
auto FirstAt(std::string_view line, std::string_view literal, Match match)
    -> decltype(match(size_t{0})) {
  for (size_t at = line.find(literal); at != std::string_view::npos;
       at = line.find(literal, at + 1)) {
    // An optional holding an empty view still counts as a success here, so an empty name or value
    // ends the search instead of letting a later occurrence win.
    if (auto found = match(at)) return found;
  }
  return {};
}

}  // namespace

LineScan& LineScan::Space() {
  // ASCII spaces inline; the rare Unicode ones through the full test.
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      ++pos_;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      size_t n = JsSpaceAt(text_, pos_);
      if (n == 0) break;
      pos_ += n;
    } else {
      break;
    }
  }
  return *this;
}

bool LineScan::Spaces() {
  size_t before = pos_;
  Space();
  return pos_ > before;
}

bool LineScan::Lit(std::string_view literal) {
  // compare throws when pos_ is beyond the text, so a scan has to start at or before its end. A
  // tail shorter than the literal just compares unequal.
  if (text_.compare(pos_, literal.size(), literal) != 0 ||
      pos_ + literal.size() > text_.size()) {
    return false;
  }
  pos_ += literal.size();
  return true;
}

bool LineScan::Char(char c) {
  if (pos_ >= text_.size() || text_[pos_] != c) return false;
  ++pos_;
  return true;
}

// A digit cannot begin an identifier, though it may follow. With dots, `device_commands.B,` gives
// `device_commands.B`; without, it gives `device_commands`.
bool LineScan::Ident(std::string_view* out, bool dots) {
  if (pos_ >= text_.size() || !IsIdentStart(text_[pos_])) return false;
  size_t start = pos_++;
  while (pos_ < text_.size() &&
         (IsWordChar(text_[pos_]) || (dots && text_[pos_] == '.'))) {
    ++pos_;
  }
  *out = text_.substr(start, pos_ - start);
  return true;
}

bool LineScan::Word(std::string_view* out) {
  size_t start = pos_;
  while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
  *out = text_.substr(start, pos_ - start);
  return pos_ > start;
}

bool LineScan::Digits(std::string_view* out) {
  size_t start = pos_;
  while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
  *out = text_.substr(start, pos_ - start);
  return pos_ > start;
}

// Looks only at the byte before, so the caller must already know that a word character stands at
// the position.
bool LineScan::WordStart() const {
  return pos_ == 0 || !IsWordChar(text_[pos_ - 1]);
}

bool LineScan::WordEnd() const {
  return pos_ >= text_.size() || !IsWordChar(text_[pos_]);
}

std::optional<std::string_view> FindNameField(std::string_view line) {
  return FirstAt(
      line, "name", [&](size_t at) -> std::optional<std::string_view> {
        LineScan s(line, at + 4);
        if (!s.Space().Char('=') || !s.Space().Lit("_('")) return std::nullopt;
        // (?:[^'\\]|\\.)* can stop only at its greedy end: a quote is taken
        // only after a backslash, and then the position before it is the
        // backslash. So the match holds exactly when that end is "')".
        size_t start = s.pos();
        size_t k = start;
        while (k < line.size() && line[k] != '\'') {
          if (line[k] == '\\') {
            // `.` in the pattern takes no line terminator, so a backslash before one, or at the
            // end of the line, fails this start.
            if (k + 1 >= line.size() || JsLineTerminatorAt(line, k + 1) != 0) {
              return std::nullopt;
            }
            // Skips the escaped character unread: in `It\'s')` the quote after the backslash is
            // passed and the scan stops at the one before `)`.
            k += 2;
          } else {
            ++k;
          }
        }
        if (line.compare(k, 2, "')") != 0 || k + 2 > line.size()) {
          return std::nullopt;
        }
        return line.substr(start, k - start);
      });
}

bool HasAssignment(std::string_view line, std::string_view word) {
  return FirstAt(line, word, [&](size_t at) -> bool {
    LineScan s(line, at);
    // The underscore is a word character, so `value_down = 1` does not count as an assignment to
    // `down`.
    if (!s.WordStart()) return false;
    s = LineScan(line, at + word.size());
    return s.Space().Char('=');
  });
}

std::optional<std::string_view> FindSymbolField(std::string_view line,
                                                std::string_view word) {
  return FirstAt(line, word, [&](size_t at) -> std::optional<std::string_view> {
    if (!LineScan(line, at).WordStart()) return std::nullopt;
    LineScan s(line, at + word.size());
    std::string_view symbol;
    if (!s.Space().Char('=') || !s.Space().Ident(&symbol, /*dots=*/true)) {
      return std::nullopt;
    }
    return symbol;
  });
}

std::optional<std::string_view> FindValueField(std::string_view line,
                                               std::string_view word) {
  return FirstAt(line, word, [&](size_t at) -> std::optional<std::string_view> {
    LineScan s(line, at + word.size());
    if (!s.Space().Char('=')) return std::nullopt;
    s.Space();
    size_t start = s.pos();
    size_t end = start;
    int depth = 0;
    for (; end < line.size(); ++end) {
      char c = line[end];
      // Separators inside parentheses belong to the expression: in `g(1, 2), name` the first comma
      // is at depth 1 and is kept, the second at depth 0 ends the value.
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (depth == 0) break;
        --depth;
      } else if (depth == 0 && (c == ',' || c == ';' || c == '}')) {
        break;
      } else if (c == '-' && line.compare(end, 2, "--") == 0) {
        // A comment ends the value at any depth, even inside an open parenthesis; a single minus
        // stays part of it.
        break;
      }
    }
    return TrimJsSpace(line.substr(start, end - start));
  });
}

std::optional<std::string_view> FindDeviceField(std::string_view line) {
  return FirstAt(line, "cockpit_device_id",
                 [&](size_t at) -> std::optional<std::string_view> {
                   LineScan s(line, at + 17);
                   std::string_view device;
                   if (!s.Space().Char('=') || !s.Space().Lit("devices.") ||
                       !s.Word(&device)) {
                     return std::nullopt;
                   }
                   return device;
                 });
}

std::optional<std::string_view> FindDeviceNumberField(std::string_view line) {
  return FirstAt(line, "cockpit_device_id",
                 [&](size_t at) -> std::optional<std::string_view> {
                   LineScan s(line, at + 17);
                   std::string_view digits;
                   // The word-end test rejects `12x` outright rather than answering `12`.
                   if (!s.Space().Char('=') || !s.Space().Digits(&digits) ||
                       !s.WordEnd()) {
                     return std::nullopt;
                   }
                   return digits;
                 });
}

std::optional<std::string_view> FindCategoryList(std::string_view line) {
  // A loop of its own instead of FirstAt, because a missing closing brace has to end the whole
  // search, which a failed match there cannot do.
  for (size_t at = line.find("category"); at != std::string_view::npos;
       at = line.find("category", at + 1)) {
    LineScan s(line, at + 8);
    if (!s.Space().Char('=') || !s.Space().Char('{')) continue;
    size_t close = line.find('}', s.pos());
    // Without a closing brace here there is none after any later start.
    if (close == std::string_view::npos) return std::nullopt;
    // No nesting is counted: the list ends at the first closing brace, and `{}` gives an empty
    // view.
    return line.substr(s.pos(), close - s.pos());
  }
  return std::nullopt;
}

std::optional<std::string_view> FindCategoryField(std::string_view line) {
  for (size_t at = line.find("category"); at != std::string_view::npos;
       at = line.find("category", at + 1)) {
    LineScan s(line, at + 8);
    if (!s.Space().Char('=') || !s.Space().Lit("_('")) continue;
    size_t quote = line.find('\'', s.pos());
    // Without a closing quote here there is none after any later start.
    if (quote == std::string_view::npos) return std::nullopt;
    // The category must be non-empty. A backslash is no escape here, so `_('It\'s')` ends at the
    // inner quote, lacks the `)` and is passed over.
    if (quote == s.pos() || line.compare(quote, 2, "')") != 0 ||
        quote + 2 > line.size()) {
      continue;
    }
    return line.substr(s.pos(), quote - s.pos());
  }
  return std::nullopt;
}

// Passing the returned end back as `from` walks through the strings in order. On failure `end`
// keeps its old value.
std::optional<std::string_view> FindTranslated(std::string_view text,
                                               size_t from, size_t* end) {
  for (size_t at = text.find("_('", from); at != std::string_view::npos;
       at = text.find("_('", at + 1)) {
    size_t start = at + 3;
    size_t quote = text.find('\'', start);
    if (quote == std::string_view::npos) return std::nullopt;
    if (quote == start || quote + 1 >= text.size() || text[quote + 1] != ')') {
      continue;
    }
    *end = quote + 2;
    return text.substr(start, quote - start);
  }
  return std::nullopt;
}

}  // namespace stickwise
