// A fast substring test for long texts, one implementation per platform
// (in platform_linux.cpp and platform_windows.cpp).
#pragma once

#include <string_view>

namespace stickwise {

// Whether `needle` occurs in `text`, found with the C library's fastest
// search where it has one (memmem), else a Boyer-Moore-Horspool search.
bool ContainsBytes(std::string_view text, std::string_view needle);

}  // namespace stickwise
