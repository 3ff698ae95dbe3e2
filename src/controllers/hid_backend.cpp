/*
 * Converts the platform's wide strings to UTF-8, choosing the decoding at compile time by the
 * width of wchar_t.
 */
#include "controllers/hid_backend.h"

#include "base/text_format.h"

namespace stickwise {

std::optional<std::string> WideToUtf8(const wchar_t* text) {
  if (text == nullptr) return std::nullopt;
  if constexpr (sizeof(wchar_t) == 2) {
    std::u16string units;
    for (const wchar_t* p = text; *p != L'\0'; ++p)
      units.push_back(static_cast<char16_t>(*p));
    return Utf16ToUtf8(units);
  } else {
    std::string out;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
      const auto c = static_cast<char32_t>(*p);
      // One surrogate or out-of-range value rejects the whole string, not just that character.
      if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
      AppendUtf8(out, c);
    }
    return out;
  }
}

}  // namespace stickwise
