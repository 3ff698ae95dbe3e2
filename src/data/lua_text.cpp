#include "data/lua_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace stickwise {
namespace {

constexpr size_t npos = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes that MatchBrace must stop at; everything else is skipped in bulk.
struct BraceStops {
  bool stop[256] = {};
  constexpr BraceStops() {
    stop[static_cast<unsigned char>('{')] = true;
    stop[static_cast<unsigned char>('}')] = true;
    stop[static_cast<unsigned char>('"')] = true;
  }
};
constexpr BraceStops kBraceStops;

// Whether any byte of `word` equals `byte` (exact as a yes/no answer).
inline uint64_t HasByte(uint64_t word, unsigned char byte) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  uint64_t x = word ^ (kOnes * byte);
  return (x - kOnes) & ~x & kHighs;
}

// First position at or after `i` holding a brace or a double quote, or the
// end; eight bytes at a time while none is near.
size_t NextBraceStop(std::string_view text, size_t i) {
  const char* p = text.data();
  const size_t n = text.size();
  while (i + 8 <= n) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (HasByte(word, '{') | HasByte(word, '}') | HasByte(word, '"')) break;
    i += 8;
  }
  while (i < n && !kBraceStops.stop[static_cast<unsigned char>(p[i])]) ++i;
  return i;
}

// Rough decimal exponent of a checked literal, to tell an overflow from an
// underflow when from_chars reports the value out of range.
long DecimalMagnitude(std::string_view text) {
  size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  long int_digits = 0;
  long leading_zeros = 0;
  bool seen_nonzero = false;
  bool after_point = false;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
    char c = text[i];
    if (c == '.') {
      after_point = true;
    } else if (!seen_nonzero && c == '0') {
      if (after_point) ++leading_zeros;
    } else {
      seen_nonzero = true;
      if (!after_point) ++int_digits;
    }
  }
  long exponent = 0;
  if (i < text.size()) {  // e or E
    ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    for (; i < text.size(); ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  long base = int_digits > 0 ? int_digits - 1 : -(leading_zeros + 1);
  return base + exponent;
}

}  // namespace

size_t FindQuotedKey(std::string_view text, std::string_view name,
                     size_t from) {
  while (true) {
    size_t at = text.find("[\"", from);
    if (at == npos) return npos;
    size_t tail = at + 2 + name.size();
    if (tail + 2 <= text.size() &&
        text.compare(at + 2, name.size(), name) == 0 && text[tail] == '"' &&
        text[tail + 1] == ']') {
      return at;
    }
    from = at + 1;
  }
}

size_t SkipQuoted(std::string_view text, size_t quote) {
  for (size_t i = quote + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return npos;
}

size_t MatchBrace(std::string_view text, size_t open) {
  size_t depth = 0;
  const size_t n = text.size();
  for (size_t i = open; i < n; ++i) {
    i = NextBraceStop(text, i);
    if (i >= n) break;
    char c = text[i];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) return i;
    } else {
      size_t end = SkipQuoted(text, i);
      if (end == npos) return npos;
      i = end - 1;
    }
  }
  return npos;
}

BraceIndex::BraceIndex(std::string_view text) : text_(text) {
  std::vector<size_t> open_stack;  // indexes into opens_
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    i = NextBraceStop(text, i);
    if (i >= n) break;
    char c = text[i];
    if (c == '{') {
      open_stack.push_back(opens_.size());
      opens_.push_back(i);
      closes_.push_back(npos);
    } else if (c == '}') {
      if (!open_stack.empty()) {
        closes_[open_stack.back()] = i;
        open_stack.pop_back();
      }
    } else {
      size_t end = SkipQuoted(text, i);
      if (end == npos) break;
      i = end - 1;
    }
  }
}

size_t BraceIndex::Match(std::string_view view, size_t open) const {
  const char* base = text_.data();
  if (view.data() < base || view.data() + view.size() > base + text_.size()) {
    return MatchBrace(view, open);
  }
  size_t offset = static_cast<size_t>(view.data() - base);
  size_t at = offset + open;
  // Readers ask in nearly ascending order: search near the last answer
  // first, widening the range step by step.
  size_t lo = 0;
  size_t hi = opens_.size();
  size_t hint = std::min(last_, opens_.size());
  if (hint < opens_.size() && opens_[hint] <= at) {
    lo = hint;
    for (size_t step = 1; lo + step < hi; step *= 2) {
      if (opens_[lo + step] > at) {
        hi = lo + step;
        break;
      }
      lo += step;
    }
  } else {
    hi = hint;
  }
  auto it = std::lower_bound(opens_.begin() + static_cast<ptrdiff_t>(lo),
                             opens_.begin() + static_cast<ptrdiff_t>(hi), at);
  if (it == opens_.end() || *it != at) return MatchBrace(view, open);
  size_t found = static_cast<size_t>(it - opens_.begin());
  last_ = found;
  size_t close = closes_[found];
  if (close == npos || close >= offset + view.size()) return npos;
  return close - offset;
}

namespace {

std::optional<std::string_view> BlockFrom(std::string_view text,
                                          std::string_view name, size_t at,
                                          const BraceIndex* index) {
  if (at == npos) return std::nullopt;
  size_t open = text.find('{', at + name.size() + 4);
  if (open == npos) return std::nullopt;
  size_t close = index ? index->Match(text, open) : MatchBrace(text, open);
  if (close == npos) return std::nullopt;
  return text.substr(open + 1, close - open - 1);
}

}  // namespace

std::optional<std::string_view> NamedBlock(std::string_view text,
                                           std::string_view name, size_t from) {
  return BlockFrom(text, name, FindQuotedKey(text, name, from), nullptr);
}

std::optional<std::string_view> NamedBlock(const BraceIndex& index,
                                           std::string_view text,
                                           std::string_view name, size_t from) {
  return BlockFrom(text, name, FindQuotedKey(text, name, from), &index);
}

std::optional<std::string_view> NamedBlockAt(const BraceIndex& index,
                                             std::string_view text,
                                             std::string_view name, size_t at) {
  return BlockFrom(text, name, at, &index);
}

size_t JsSpaceAt(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  auto byte = [&](size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  unsigned c = byte(pos);
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
      return 1;
    case 0xC2:  // U+00A0
      return byte(pos + 1) == 0xA0 ? 2 : 0;
    case 0xE1:  // U+1680
      return byte(pos + 1) == 0x9A && byte(pos + 2) == 0x80 ? 3 : 0;
    case 0xE2: {
      unsigned b1 = byte(pos + 1);
      unsigned b2 = byte(pos + 2);
      if (b1 == 0x80) {  // U+2000..U+200A, U+2028, U+2029, U+202F
        bool space = (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 ||
                     b2 == 0xAF;
        return space ? 3 : 0;
      }
      return b1 == 0x81 && b2 == 0x9F ? 3 : 0;  // U+205F
    }
    case 0xE3:  // U+3000
      return byte(pos + 1) == 0x80 && byte(pos + 2) == 0x80 ? 3 : 0;
    case 0xEF:  // U+FEFF
      return byte(pos + 1) == 0xBB && byte(pos + 2) == 0xBF ? 3 : 0;
    default:
      return 0;
  }
}

size_t SkipJsSpace(std::string_view text, size_t pos) {
  while (size_t len = JsSpaceAt(text, pos)) pos += len;
  return pos;
}

size_t JsLineTerminatorAt(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  char c = text[pos];
  if (c == '\n' || c == '\r') return 1;
  if (static_cast<unsigned char>(c) == 0xE2 && pos + 2 < text.size() &&
      static_cast<unsigned char>(text[pos + 1]) == 0x80) {
    unsigned b2 = static_cast<unsigned char>(text[pos + 2]);
    if (b2 == 0xA8 || b2 == 0xA9) return 3;
  }
  return 0;
}

std::string_view TrimJsSpace(std::string_view text) {
  size_t begin = SkipJsSpace(text, 0);
  size_t end = text.size();
  while (end > begin) {
    size_t len = 0;
    for (size_t width = 1; width <= 3 && width <= end - begin; ++width) {
      if (JsSpaceAt(text.substr(0, end), end - width) == width) {
        len = width;
        break;
      }
    }
    if (len == 0) break;
    end -= len;
  }
  return text.substr(begin, end - begin);
}

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A control character as Lua 5.1 reads it back: the three common ones by
// letter, the rest as three decimal digits (so that a digit after the
// escape cannot be taken into it).
void AppendControlEscape(std::string* out, unsigned char c) {
  switch (c) {
    case '\n':
      out->append("\\n");
      return;
    case '\r':
      out->append("\\r");
      return;
    case '\t':
      out->append("\\t");
      return;
    default: {
      char digits[4] = {'\\', static_cast<char>('0' + c / 100),
                        static_cast<char>('0' + c / 10 % 10),
                        static_cast<char>('0' + c % 10)};
      out->append(digits, sizeof digits);
    }
  }
}

// Whether a backslash before `value[i]` (neither a backslash, a double quote
// nor a control character) starts an escape that Lua 5.1 refuses (a number
// above 255) or that the profile reader cannot take (a backslash before a
// line separator, which JavaScript's `.` does not match).
bool UnreadableEscape(std::string_view value, size_t i) {
  if (JsLineTerminatorAt(value, i) > 0) return true;
  int number = 0;
  size_t end = i;
  while (end < value.size() && end < i + 3 && value[end] >= '0' &&
         value[end] <= '9') {
    number = number * 10 + (value[end] - '0');
    ++end;
  }
  return number > 255;
}

}  // namespace

void AppendLuaQuoted(std::string* out, std::string_view value) {
  out->push_back('"');
  size_t run = 0;    // backslashes in a row just before the current byte
  size_t plain = 0;  // start of the bytes not yet written
  for (size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '\\') {
      ++run;
      continue;
    }
    bool escaped = run % 2 == 1;
    run = 0;
    bool special = c == '"' || IsControl(c);
    if (!special && !(escaped && UnreadableEscape(value, i))) continue;
    out->append(value.data() + plain, i - plain);
    plain = i;
    if (escaped) out->push_back('\\');
    if (c == '"') {
      out->append("\\\"");
      plain = i + 1;
    } else if (IsControl(c)) {
      AppendControlEscape(out, c);
      plain = i + 1;
    }
  }
  out->append(value.data() + plain, value.size() - plain);
  if (run % 2 == 1) out->push_back('\\');
  out->push_back('"');
}

void AppendLuaNumber(std::string* out, double value) {
  if (!std::isfinite(value) || value == 0) {
    out->push_back('0');
    return;
  }
  char buf[400];
  if (value == std::trunc(value)) {
    auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    out->append(buf, res.ptr);
    return;
  }
  // Not whole, so |value| < 2^53. Below 2^-22 it rounds to 0; from there up
  // the exact binary value has at most 74 decimals, so %.80f prints it
  // exactly and the 7th decimal alone decides the rounding (a half rounds
  // away from zero, as JavaScript's toFixed does).
  double magnitude = std::fabs(value);
  if (magnitude < 0x1p-22) {
    out->push_back('0');
    return;
  }
  int len = std::snprintf(buf, sizeof buf, "%.80f", magnitude);
  if (len <= 0) {
    out->push_back('0');
    return;
  }
  char* point = std::strchr(buf, '.');
  size_t keep = static_cast<size_t>(point - buf) + 7;  // six decimals
  std::string digits;
  digits.reserve(keep + 1);
  digits.assign(buf, keep);
  if (point[7] >= '5') {
    size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '.') continue;
      if (digits[i] == '9') {
        digits[i] = '0';
        continue;
      }
      ++digits[i];
      break;
    }
    if (i == 0 && digits[0] == '0') digits.insert(digits.begin(), '1');
  }
  double rounded = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), rounded);
  if (rounded == 0) {
    out->push_back('0');
    return;
  }
  if (value < 0) rounded = -rounded;
  auto res =
      std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
  out->append(buf, res.ptr);
}

std::string FormatLuaNumber(double value) {
  std::string out;
  AppendLuaNumber(&out, value);
  return out;
}

void AppendLuaToString(std::string* out, double value) {
  char buf[32];
  // Whole numbers of up to 14 digits (nearly every number of a key) print
  // as integers, which is what "%.14g" gives for them; -0 keeps its sign.
  if (std::fabs(value) < 1e14 && value == std::trunc(value) &&
      !(value == 0 && std::signbit(value))) {
    auto res =
        std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
    out->append(buf, res.ptr);
    return;
  }
  // to_chars' general form with a precision is printf's %g in the C locale.
  auto res = std::to_chars(buf, buf + sizeof buf, value,
                           std::chars_format::general, 14);
  out->append(buf, res.ptr);
}

std::string LuaToString(double value) {
  std::string out;
  AppendLuaToString(&out, value);
  return out;
}

namespace {

// A recursive-descent reading of Lua's arithmetic over number literals:
//   sum     = product {("+" | "-") product}
//   product = unary {("*" | "/") unary}
//   unary   = "-" unary | "(" sum ")" | number
// Unary minus binds tighter than * and / in Lua, as here.
class Arithmetic {
 public:
  explicit Arithmetic(std::string_view text) : text_(text) {}

  std::optional<double> Whole() {
    auto value = Sum(0);
    if (!value || SkipJsSpace(text_, pos_) != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Deeper nesting than any real value needs; keeps the recursion bounded.
  static constexpr int kMaxDepth = 64;

  char Peek() {
    pos_ = SkipJsSpace(text_, pos_);
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  std::optional<double> Sum(int depth) {
    auto value = Product(depth);
    while (value) {
      char op = Peek();
      // "--" starts a comment, which ends the expression.
      if (op != '+' && (op != '-' || text_.substr(pos_, 2) == "--")) break;
      ++pos_;
      auto right = Product(depth);
      if (!right) return std::nullopt;
      value = op == '+' ? *value + *right : *value - *right;
    }
    return value;
  }

  std::optional<double> Product(int depth) {
    auto value = Unary(depth);
    while (value) {
      char op = Peek();
      if (op != '*' && op != '/') break;
      ++pos_;
      auto right = Unary(depth);
      if (!right) return std::nullopt;
      value = op == '*' ? *value * *right : *value / *right;
    }
    return value;
  }

  std::optional<double> Unary(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    char c = Peek();
    if (c == '-') {
      if (text_.substr(pos_, 2) == "--") return std::nullopt;
      ++pos_;
      auto value = Unary(depth + 1);
      if (!value) return std::nullopt;
      return -*value;
    }
    if (c == '(') {
      ++pos_;
      auto value = Sum(depth + 1);
      if (!value || Peek() != ')') return std::nullopt;
      ++pos_;
      return value;
    }
    return Number();
  }

  // A numeral as Lua's lexer takes it: digits and points, an exponent with
  // its sign, then any letters, digits and underscores; the whole of it
  // must be one decimal literal or a hexadecimal integer.
  std::optional<double> Number() {
    size_t start = pos_;
    size_t i = pos_;
    auto word = [&](char ch) {
      return IsDigit(ch) || ch == '.' || ch == '_' ||
             (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    };
    if (i >= text_.size() || !(IsDigit(text_[i]) || text_[i] == '.')) {
      return std::nullopt;
    }
    while (i < text_.size()) {
      char ch = text_[i];
      if ((ch == 'e' || ch == 'E') && i + 1 < text_.size() &&
          (text_[i + 1] == '+' || text_[i + 1] == '-') &&
          text_.substr(start, 2) != "0x" && text_.substr(start, 2) != "0X") {
        i += 2;
      } else if (word(ch)) {
        ++i;
      } else {
        break;
      }
    }
    std::string_view numeral = text_.substr(start, i - start);
    pos_ = i;
    if (numeral.size() > 2 && numeral[0] == '0' &&
        (numeral[1] == 'x' || numeral[1] == 'X')) {
      uint64_t n = 0;
      auto res = std::from_chars(numeral.data() + 2,
                                 numeral.data() + numeral.size(), n, 16);
      if (res.ec != std::errc() || res.ptr != numeral.data() + numeral.size()) {
        return std::nullopt;
      }
      return static_cast<double>(n);
    }
    return ParseDecimal(numeral);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<double> EvaluateLuaArithmetic(std::string_view expr) {
  auto value = Arithmetic(expr).Whole();
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<double> ParseDecimal(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && text[i] == '-') ++i;
  size_t digits = 0;
  size_t points = 0;
  for (; i < n && (IsDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      ++points;
    } else {
      ++digits;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    for (; i < n && IsDigit(text[i]); ++i) ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  // from_chars does not take a leading '+', which the check above rules out
  // anyway; it does take ".5" and "5." as JavaScript does.
  double value = 0;
  auto res = std::from_chars(text.data(), text.data() + n, value);
  if (res.ec == std::errc::result_out_of_range) {
    if (DecimalMagnitude(text) < 0) return 0.0;  // underflow: JavaScript's 0
    return std::nullopt;                         // overflow: Infinity
  }
  if (res.ec != std::errc() || res.ptr != text.data() + n) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace stickwise
