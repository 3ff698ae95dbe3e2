// Text at the edge of the Windows API in the shells: UTF-8 to the system's
// UTF-16 and back, and the system's message for an error code. Windows
// only (win32_text_windows.cpp).
#pragma once

#include <string>

namespace stickwise {

// UTF-8 as UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring TextToWide(const std::string& text);
// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToText(const std::wstring& text);
// The system's text for a Win32 or Winsock error code (or an HRESULT),
// without its closing full stop and line break.
std::string SystemErrorText(unsigned long code);

}  // namespace stickwise
