// Hand-written matchers for the fields of the simulator's command lines and
// definition files. Each one finds exactly what the JavaScript regular
// expression in its comment finds (first match, same captures), but without
// running a regular-expression engine per line: a seat's command list reads
// thousands of lines several times, and these are what it spends its time
// on. Every pattern here is deterministic (each repetition is followed by a
// character it cannot take), so a left-to-right scan without backtracking
// finds the match; line_fields_test.cpp checks each against the regular
// expression on real and generated lines.
//
// White space is JavaScript's \s (see data/lua_text.h); \b is the ASCII
// word boundary. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace stickwise {

// A position in one line with the pattern pieces the matchers need. Every
// piece answers false (leaving the position undefined) when it does not
// match.
class LineScan {
 public:
  explicit LineScan(std::string_view text, size_t pos = 0)
      : text_(text), pos_(pos) {}

  size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  std::string_view rest() const { return text_.substr(pos_); }

  // \s*
  LineScan& Space();
  // \s+
  bool Spaces();
  // The literal text.
  bool Lit(std::string_view literal);
  // One character.
  bool Char(char c);
  // [A-Za-z_][A-Za-z0-9_]* (with `dots`: [A-Za-z_][A-Za-z0-9_.]*).
  bool Ident(std::string_view* out, bool dots = false);
  // [A-Za-z0-9_]+
  bool Word(std::string_view* out);
  // \d+
  bool Digits(std::string_view* out);
  // \b at the current position, before a word character.
  bool WordStart() const;
  // \b right after a word character (the next one is not one).
  bool WordEnd() const;

 private:
  std::string_view text_;
  size_t pos_;
};

// name\s*=\s*_\('((?:[^'\\]|\\.)*)'\)  -- the raw name (escapes kept).
std::optional<std::string_view> FindNameField(std::string_view line);

// \bWORD\s*=  -- for action, down and pressed.
bool HasAssignment(std::string_view line, std::string_view word);

// \bWORD\s*=\s*([A-Za-z_][A-Za-z0-9_.]*)  -- the symbol after action, down,
// up or pressed.
std::optional<std::string_view> FindSymbolField(std::string_view line,
                                                std::string_view word);

// WORD\s*=\s*  -- the expression after value_down, value_up or
// value_pressed (no word boundary): the text from there to the first `,`,
// `;` or `}` outside parentheses, a `)` that closes none, a `--` comment or
// the end of the line, without trailing white space (possibly empty).
std::optional<std::string_view> FindValueField(std::string_view line,
                                               std::string_view word);

// cockpit_device_id\s*=\s*devices\.([A-Za-z0-9_]+)  -- the device name.
std::optional<std::string_view> FindDeviceField(std::string_view line);

// cockpit_device_id\s*=\s*(\d+)\b  -- a device given by its number.
std::optional<std::string_view> FindDeviceNumberField(std::string_view line);

// category\s*=\s*\{([^}]*)\}  -- the text between the braces.
std::optional<std::string_view> FindCategoryList(std::string_view line);

// category\s*=\s*_\('([^']+)'\)  -- the single category.
std::optional<std::string_view> FindCategoryField(std::string_view line);

// _\('([^']+)'\)  -- the first translated string at or after `from`: its
// content, and in `end` the offset after its closing parenthesis.
std::optional<std::string_view> FindTranslated(std::string_view text,
                                               size_t from, size_t* end);

}  // namespace stickwise
