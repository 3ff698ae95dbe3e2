// Text helpers that read the simulator's Lua files the way the command-list
// rules are written: with JavaScript's notions of white space, line breaks,
// number syntax and regular expressions. Texts are UTF-8 (invalid bytes are
// tolerated and never crash anything; they simply match less).
//
// All functions are pure and may run on any thread at once.
#pragma once

#include <re2/re2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stickwise {

// JavaScript's white space and trim() are JsSpaceAt and TrimJsSpace of
// data/lua_text.h.

// The lines of `text` split at line feeds; a carriage return right before a
// line feed belongs to the break. A text without line feeds is one line; a
// text ending in a line feed ends with an empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

// True for ASCII letters, digits and "_" (the word characters of \b and \w).
inline bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// The value of a decimal literal of the form -?[0-9.]+ as JavaScript's
// Number() reads it: nullopt when it is not a number ("1.2.3", "."). Too many
// digits give an infinity or zero, as in JavaScript.
std::optional<double> JsNumber(std::string_view literal);

// A number written as JavaScript's String(n) writes it: the shortest decimal
// form that reads back to the same value (1, -1, 0.5, 3001; -0 is "0"), with
// exponent notation only below 1e-6 and from 1e21 on.
std::string JsNumberString(double value);

// `text` with every \' turned into '.
std::string UnescapeSingleQuotes(std::string_view text);

// A regular expression written in JavaScript's syntax (without flags),
// compiled for RE2 so that it matches as JavaScript would on UTF-8 text:
// \s is JavaScript's white space (Unicode spaces included), "." does not
// match line terminators (\n, \r, U+2028, U+2029), [\s\S] matches anything.
// RE2's leftmost-first matching gives the same matches and captures as
// JavaScript's backtracking for these patterns (no back-references or
// look-arounds are supported). Matching works on bytes, so it is linear in
// the text and never fails on invalid UTF-8.
class JsRegex {
 public:
  // REQUIRES: a pattern RE2 accepts after translation (the tests check that
  // ok() holds for every pattern the program uses).
  // `required`: a literal text that every match contains, or empty. Texts
  // without it are passed over without running the automaton (a shortcut
  // that changes no result).
  explicit JsRegex(std::string_view pattern, std::string_view required = {});
  JsRegex(const JsRegex&) = delete;
  JsRegex& operator=(const JsRegex&) = delete;

  bool ok() const { return re_.ok(); }
  const RE2& re() const { return re_; }
  int groups() const { return re_.NumberOfCapturingGroups(); }

  // One match: the whole match in [0] and the captures after it; a capture
  // that did not take part has a null data() pointer.
  struct Match {
    std::vector<std::string_view> groups;
    std::string_view operator[](size_t i) const { return groups[i]; }
    bool has(size_t i) const { return groups[i].data() != nullptr; }
    // Offset of the match's end in the searched text.
    size_t end = 0;
  };

  // The first match starting at or after `start` (JavaScript's exec() with
  // lastIndex = start: ^ and \b still see the text before `start`).
  std::optional<Match> Find(std::string_view text, size_t start = 0) const;

  // True when the pattern matches somewhere in `text`.
  bool Contains(std::string_view text) const;

  // Every match, scanning on after each one (JavaScript's matchAll). An
  // empty match moves the scan on by one byte.
  std::vector<Match> FindAll(std::string_view text) const;

 private:
  RE2 re_;
  std::string required_;
};

// The RE2 source for a JavaScript pattern (exposed for the tests).
std::string TranslateJsPattern(std::string_view pattern);

}  // namespace stickwise
