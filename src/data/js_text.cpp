#include "data/js_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/contains_bytes.h"

namespace stickwise {
namespace {

// JavaScript's \s over UTF-8 bytes: the ASCII spaces, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
constexpr char kSpace[] =
    R"((?:[\t-\r ]|\xC2\xA0|\xE1\x9A\x80|\xE2\x80[\x80-\x8A\xA8\xA9\xAF])"
    R"(|\xE2\x81\x9F|\xE3\x80\x80|\xEF\xBB\xBF))";

// JavaScript's "." over UTF-8 bytes: one whole character, but not \n, \r,
// U+2028 or U+2029. (JavaScript takes a character beyond U+FFFF as two
// halves; no pattern here can tell the difference.) Bytes that start no
// valid character match only when they cannot be mistaken for a part of
// one, so invalid text simply matches less.
constexpr char kDot[] =
    R"((?:[^\n\r\x80-\xFF]|[\xC2-\xDF][\x80-\xBF])"
    R"(|\xE2\x80[\x80-\xA7\xAA-\xBF]|\xE2[\x81-\xBF][\x80-\xBF])"
    R"(|[\xE0\xE1\xE3-\xEF][\x80-\xBF][\x80-\xBF])"
    R"(|[\xF0-\xF4][\x80-\xBF][\x80-\xBF][\x80-\xBF]|[\x80-\xC1\xF5-\xFF]))";

// A pattern piece that RE2 refuses, so that an unsupported construct shows
// up as !ok() instead of matching something else.
constexpr char kUnsupported[] = "(?<";

RE2::Options BytesOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return options;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
}

std::optional<double> JsNumber(std::string_view literal) {
  std::string_view body = literal;
  bool negative = false;
  if (!body.empty() && body.front() == '-') {
    negative = true;
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  int dots = 0;
  int digits = 0;
  for (char c : body) {
    if (c == '.') {
      ++dots;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (dots > 1 || digits == 0) return std::nullopt;
  double value = 0;
  auto [ptr, ec] =
      std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: JavaScript gives Infinity for a huge
    // literal and 0 for a vanishingly small one.
    size_t point = body.find('.');
    std::string_view whole = body.substr(0, point);
    bool big = whole.find_first_not_of('0') != std::string_view::npos;
    value = big ? HUGE_VAL : 0.0;
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::string JsNumberString(double value) {
  if (std::isnan(value)) return "NaN";
  if (value == 0) return "0";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  // Whole numbers below 2^53 (nearly every number of a key) print as
  // integers, which is what the general form below gives for them too.
  if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value)) {
    auto result =
        std::to_chars(buf, buf + sizeof(buf), static_cast<int64_t>(value));
    return std::string(buf, result.ptr);
  }
  std::string out = value < 0 ? "-" : "";
  auto result = std::to_chars(buf, buf + sizeof(buf), std::fabs(value),
                              std::chars_format::scientific);
  std::string_view sci(buf, result.ptr - buf);  // d[.ddd]e±XX
  size_t e = sci.find('e');
  std::string digits(sci.substr(0, 1));
  if (e > 1) digits += sci.substr(2, e - 2);
  int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  int k = static_cast<int>(digits.size());
  int n = exponent + 1;  // position of the decimal point after the digits
  if (k <= n && n <= 21) {
    out += digits;
    out.append(n - k, '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, n);
    out += '.';
    out += digits.substr(n);
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(-n, '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

std::string UnescapeSingleQuotes(std::string_view text) {
  // Most names hold no backslash at all: copied whole.
  size_t first = text.find('\\');
  if (first == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  out.append(text.substr(0, first));
  for (size_t i = first; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\'') {
      out += '\'';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string TranslateJsPattern(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() * 2);
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      char next = pattern[++i];
      if (next == 's') {
        out += kSpace;
      } else if (next == 'S') {
        out += kUnsupported;
      } else {
        out += '\\';
        out += next;
      }
    } else if (c == '[') {
      // A character class runs to the first "]" that is not escaped (and not
      // the very first member).
      size_t j = i + 1;
      if (j < pattern.size() && pattern[j] == '^') ++j;
      if (j < pattern.size() && pattern[j] == ']') ++j;
      while (j < pattern.size() && pattern[j] != ']') {
        j += pattern[j] == '\\' ? 2 : 1;
      }
      std::string_view members = pattern.substr(i + 1, j - i - 1);
      if (members == R"(\s\S)" || members == R"(\S\s)") {
        out += "(?s:.)";
      } else if (members.find(R"(\s)") != std::string_view::npos ||
                 members.find(R"(\S)") != std::string_view::npos) {
        out += kUnsupported;
      } else {
        out += pattern.substr(i, j - i + 1);
      }
      i = j;
    } else if (c == '.') {
      out += kDot;
    } else {
      out += c;
    }
  }
  return out;
}

JsRegex::JsRegex(std::string_view pattern, std::string_view required)
    : re_(TranslateJsPattern(pattern), BytesOptions()), required_(required) {}

namespace {

// Whether `needle` occurs in `text` from `start` on. The C library's search
// skips through a long text far faster than a first-letter scan when the
// needle's first letter is common (an "e" or "l" in a Lua file).
bool Occurs(std::string_view text, size_t start, std::string_view needle) {
  if (start > text.size()) return false;
  return ContainsBytes(text.substr(start), needle);
}

}  // namespace

std::optional<JsRegex::Match> JsRegex::Find(std::string_view text,
                                            size_t start) const {
  if (start > text.size()) return std::nullopt;
  if (!required_.empty() && !Occurs(text, start, required_)) {
    return std::nullopt;
  }
  int n = re_.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> pieces(n);
  re2::StringPiece subject(text.data(), text.size());
  if (!re_.Match(subject, start, text.size(), RE2::UNANCHORED, pieces.data(),
                 n)) {
    return std::nullopt;
  }
  Match match;
  match.groups.reserve(n);
  for (const auto& piece : pieces) {
    match.groups.emplace_back(piece.data(), piece.size());
  }
  match.end =
      static_cast<size_t>(pieces[0].data() - text.data()) + pieces[0].size();
  return match;
}

bool JsRegex::Contains(std::string_view text) const {
  if (!required_.empty() && !Occurs(text, 0, required_)) return false;
  return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), re_);
}

std::vector<JsRegex::Match> JsRegex::FindAll(std::string_view text) const {
  std::vector<Match> all;
  size_t start = 0;
  while (auto match = Find(text, start)) {
    size_t begin = match->groups[0].data() - text.data();
    start = match->end > begin ? match->end : begin + 1;
    all.push_back(std::move(*match));
    if (start > text.size()) break;
  }
  return all;
}

}  // namespace stickwise
