// A run of a sentence the page shows: its text and how it is set. Every
// sentence built from data that mixes styles (a dialog's lead, a note, a
// confirmation) is a list of runs.
#pragma once

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "base/shape.h"

namespace stickwise {

enum class TextStyle { kPlain, kBold, kItalic, kCode };

template <>
struct EnumShape<TextStyle> {
  static constexpr const char* kName = "TextStyle";
  static constexpr auto Names() {
    return std::array{"", "bold", "italic", "code"};
  }
};

struct TextRun {
  std::string text;
  TextStyle style = TextStyle::kPlain;

  bool operator==(const TextRun&) const = default;

  static constexpr const char* kShapeName = "TextRun";
  static auto Fields() {
    return std::tuple(Member("text", &TextRun::text),
                      Member("style", &TextRun::style));
  }
};

using TextRuns = std::vector<TextRun>;

inline TextRun Plain(std::string text) {
  return {std::move(text), TextStyle::kPlain};
}
inline TextRun Bold(std::string text) {
  return {std::move(text), TextStyle::kBold};
}
inline TextRun Code(std::string text) {
  return {std::move(text), TextStyle::kCode};
}

}  // namespace stickwise
