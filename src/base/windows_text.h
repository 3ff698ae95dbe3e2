// For the Windows implementation files only: text between the program's
// UTF-8 and the system's UTF-16, and the system's description of an error.
#pragma once

#include <string>
#include <string_view>

namespace stickwise {

// UTF-8 to UTF-16 (invalid parts become U+FFFD).
std::wstring Wide(std::string_view utf8);
// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD).
std::string Narrow(std::wstring_view wide);
// The system's description of an error code (GetLastError's), without its
// closing full stop.
std::string WindowsErrorText(unsigned long code);

}  // namespace stickwise
