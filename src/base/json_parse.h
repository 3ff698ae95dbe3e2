// Parsing JSON that comes from outside the program: the bridge's argument
// objects over HTTP and on the command line, profiles in JSON form, files
// and stored values the user may have edited.
//
// The JSON library builds and frees values recursively, so text that nests
// arrays and objects many thousands of levels deep (a few hundred kilobytes
// of brackets) would overflow the stack. Such text is refused before the
// library sees it; no real argument, profile or stored value nests more than
// a dozen levels.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace stickwise {

inline constexpr size_t kMaxJsonDepth = 256;

// True when arrays and objects in `text` nest more than `limit` levels deep.
// Exact for valid JSON, and for the part of invalid JSON before its first
// fault, which is all the parser ever reads. Linear, no allocation.
bool JsonNestsDeeperThan(std::string_view text, size_t limit);

// The value of `text`. Failure, for the caller to put after its own subject
// ("the input is ..."):
//   "nested more than 256 levels deep"
//   "not valid JSON: parse error at line 1, column 2: ..." (the library's
//   description of the first fault)
Result<Json> ParseJson(std::string_view text);

}  // namespace stickwise
