// Small scanners over the text of the simulator's Lua tables. They are not a
// Lua parser: they match braces, find named blocks and read a few literal
// forms, and they treat the text as bytes (every character they look for is
// ASCII, and UTF-8 never uses ASCII bytes inside a multi-byte character).
//
// The profile format's patterns are regular expressions with JavaScript's
// meaning, so the white-space and line-terminator tests here are
// JavaScript's (`\s` and the characters `.` does not match), decoded from
// UTF-8: a file with, say, a no-break space reads as it would in a browser.
//
// All functions are pure and thread-safe; BraceIndex is safe to share only
// when nobody calls Match at the same time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stickwise {

// Position of the brace that closes the opening brace at `open`, or npos when
// the text ends first. A double quote starts a string that runs to the next
// double quote not escaped by a backslash (a backslash skips the character
// after it); braces inside strings do not count. Single-quoted strings and
// Lua comments get no special treatment.
// REQUIRES: text[open] == '{'.
size_t MatchBrace(std::string_view text, size_t open);

// The matching braces of a whole text, found in one pass, for readers that
// ask for many matches inside the same text (each answer is MatchBrace's).
// Holds a view of the text: the text must outlive the index. Not
// thread-safe (Match remembers where it last answered).
class BraceIndex {
 public:
  explicit BraceIndex(std::string_view text);

  // MatchBrace(view, open), for a view that lies inside the indexed text.
  // Answers from the index when the pass over the whole text saw the brace
  // outside a string (then a scan from it sees the same strings); scans
  // otherwise.
  size_t Match(std::string_view view, size_t open) const;

 private:
  std::string_view text_;
  // Opening braces in text order and the position of each one's match
  // (npos when the text ends first).
  std::vector<size_t> opens_;
  std::vector<size_t> closes_;
  mutable size_t last_ = 0;  // index in opens_ of the last answer
};

// Position just past the string whose opening double quote is at `quote`
// (the rules of MatchBrace), or npos when the text ends first.
// REQUIRES: text[quote] == '"'.
size_t SkipQuoted(std::string_view text, size_t quote);

// Position of the first `["name"]` at or after `from`, or npos.
size_t FindQuotedKey(std::string_view text, std::string_view name,
                     size_t from = 0);

// The body of the block named `name`: the text strictly between the first
// opening brace after the first `["name"]` at or after `from` and its
// matching brace. The first occurrence wins, wherever it stands (also inside
// a nested table). Nullopt when the name, the brace or its match is missing.
// The view points into `text`.
std::optional<std::string_view> NamedBlock(std::string_view text,
                                           std::string_view name,
                                           size_t from = 0);
// The same, for a `text` that lies inside the text `index` was built from.
std::optional<std::string_view> NamedBlock(const BraceIndex& index,
                                           std::string_view text,
                                           std::string_view name,
                                           size_t from = 0);
// The same, given the position of the `["name"]` it starts from.
std::optional<std::string_view> NamedBlockAt(const BraceIndex& index,
                                             std::string_view text,
                                             std::string_view name, size_t at);

// Length in bytes of the JavaScript white-space character (`\s`) at `pos`,
// 0 when there is none (also at the end of the text).
size_t JsSpaceAt(std::string_view text, size_t pos);

// First position at or after `pos` that is not JavaScript white space.
size_t SkipJsSpace(std::string_view text, size_t pos);

// Length in bytes of the JavaScript line terminator (LF, CR, U+2028, U+2029)
// at `pos`, 0 when there is none.
size_t JsLineTerminatorAt(std::string_view text, size_t pos);

// The text without leading and trailing JavaScript white space (String.trim).
std::string_view TrimJsSpace(std::string_view text);

// Appends `value` as a double-quoted Lua string that Lua 5.1 loads.
// Backslashes are not doubled: the value is the text between the quotes with
// its escapes kept (see the profile reader). Every double quote gets a
// backslash before it, and control characters (below U+0020, and U+007F),
// which Lua refuses raw (line ends) or an editor may not keep, are written
// as escapes Lua reads: \n, \r and \t, the others as \ddd with three
// decimal digits. One repair: a backslash that would escape what follows it
// in a way Lua 5.1 or the profile reader cannot take (the last of an odd run
// of backslashes before a double quote, a control character, a line
// separator U+2028 or U+2029, a number above 255, or the end) gets one more
// backslash, and so stands for itself. A string read from a file that Lua
// loads, with no control character in it, is written back as it stood.
void AppendLuaQuoted(std::string* out, std::string_view value);

// Appends a number the way the simulator writes it: whole numbers as
// integers; other numbers rounded to 6 decimal places (halves away from
// zero, on the exact binary value) and written in the shortest decimal form
// of the rounded value, without exponent and without trailing zeros. So 0.1
// stays 0.1, 0.123456789 becomes 0.123457, 0.0000004 becomes 0, and -0
// becomes 0. Numbers that are not finite are written as 0 (Lua has no
// literal for them).
void AppendLuaNumber(std::string* out, double value);
std::string FormatLuaNumber(double value);

// `value` as Lua 5.1 turns a number into text (tostring, print, and so
// the simulator when it writes a profile key): printf's "%.14g" in the C
// locale whatever the program's locale. So 1/3 is 0.33333333333333, 0.1+0.2
// is 0.3, 10/2 is 5, 1e-05 stays 1e-05, 1e15 is 1e+15 and -0 is -0.
void AppendLuaToString(std::string* out, double value);
std::string LuaToString(double value);

// The value of a Lua arithmetic expression over number literals, computed
// in double precision as Lua 5.1 computes it: + - * /, unary minus,
// parentheses, decimal literals (5, 5., .5, 1e-05) and hexadecimal integers
// (0x10), with Lua's precedence. Nullopt for anything else (a name, a call,
// another operator, a malformed literal, an empty text) and for a result
// that is not finite.
std::optional<double> EvaluateLuaArithmetic(std::string_view expr);

// The number JavaScript's Number() gives for a decimal literal such as -0.5,
// .5, 5. or 1e-05 (an optional minus sign, digits with at most one point,
// optional exponent). Nullopt when the text is not such a literal or the
// value is not finite.
std::optional<double> ParseDecimal(std::string_view text);

}  // namespace stickwise
