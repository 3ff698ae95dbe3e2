/*
 * Turns JSON text into a Json value and reports failures as an Error instead of an exception,
 * after a linear scan has refused text nested too deeply for the parser to be started on it.
 */
#include "base/json_parse.h"

#include <string>

namespace stickwise {

// Brackets inside strings do not count, and a stray closer leaves the depth at 0. With limit 2,
// `[{}]` passes and `[[[` stops at the third bracket.
bool JsonNestsDeeperThan(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

Result<Json> ParseJson(std::string_view text) {
  if (JsonNestsDeeperThan(text, kMaxJsonDepth)) {
    return Error("nested more than " + std::to_string(kMaxJsonDepth) +
                 " levels deep");
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // what() begins with the library's own tag in brackets.
    std::string detail = e.what();
    const size_t tag_end = detail.find("] ");
    if (tag_end != std::string::npos) detail.erase(0, tag_end + 2);
    return Error("not valid JSON: " + detail);
  }
}

}  // namespace stickwise
