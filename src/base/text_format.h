// Small helpers for texts built from data. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stickwise {

// A count with English digit grouping: 1234567 gives "1,234,567".
std::string GroupDigits(int64_t count);

// ASCII letters lowered; every other byte (UTF-8 included) kept as it is.
char AsciiLower(char c);
std::string AsciiLowered(std::string_view text);

// `text` without leading and trailing ASCII white space.
std::string Trimmed(std::string_view text);

// `parts` with `separator` between each two.
std::string Joined(const std::vector<std::string>& parts,
                   std::string_view separator);

// Appends code point `c` (at most U+10FFFF) to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace stickwise
