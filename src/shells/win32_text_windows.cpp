/*
 * Converts in two calls, one that asks for the length and one that fills a string of that size;
 * system messages pass through the same conversion.
 */
#include <windows.h>

#include "shells/win32_text.h"

namespace stickwise {

std::wstring TextToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  // With an explicit source length, n counts no terminator, so it is exactly the size of the
  // result.
  const int n = ::MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        wide.data(), n);
  return wide;
}

std::string WideToText(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        out.data(), n, nullptr, nullptr);
  return out;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the buffer argument is really the address of a pointer, hence the cast.
  // IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are given.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr)
    message = WideToText(std::wstring(text, length));
  // The system allocated this buffer with LocalAlloc; its text has been copied by now.
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' ||
          message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  // Reached when there was no text or trimming left none: code 5 would give "system error 5".
  if (message.empty()) return "system error " + std::to_string(code);
  return message;
}

}  // namespace stickwise
