/*
 * Converts between UTF-8 and UTF-16 by way of whole code points. Towards UTF-16 the input is
 * repaired first and then decoded without further checks. Towards UTF-8 both functions step
 * through the units with NextCharacter and differ only at an unpaired surrogate: one writes
 * U+FFFD, the other gives up on the whole text.
 */
#include "base/utf16.h"

#include <cstdint>

#include "base/install_files.h"
#include "base/text_format.h"

namespace stickwise {

std::u16string Utf8ToUtf16(std::string_view utf8) {
  // Invalid parts first become U+FFFD, so that the decoding below reads
  // only well-formed sequences.
  const std::string valid = ValidUtf8(std::string(utf8));
  std::u16string out;
  out.reserve(valid.size());
  for (size_t i = 0; i < valid.size();) {
    const auto lead = static_cast<unsigned char>(valid[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t code = length == 1   ? lead
                    : length == 2 ? lead & 0x1Fu
                    : length == 3 ? lead & 0x0Fu
                                  : lead & 0x07u;
    // There is no bounds check on i + k: this relies on ValidUtf8 having left only complete
    // sequences. For 0xC3 0xA9, (3 << 6) | 0x29 gives 0xE9.
    for (int k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3Fu);
    }
    i += static_cast<size_t>(length);
    if (code < 0x10000) {
      out.push_back(static_cast<char16_t>(code));
    } else {
      // U+1F6E9 leaves 0xF6E9 here; the upper bits, 0x3D, give 0xD83D and the lower ten, 0x2E9,
      // give 0xDEE9.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
  }
  return out;
}

namespace {

// The character that starts at utf16[i], with i moved past it; nothing for
// a surrogate without its partner.
std::optional<char32_t> NextCharacter(std::u16string_view utf16, size_t& i) {
  const char32_t unit = utf16[i++];
  // The next unit is consumed only if it is a low surrogate. After 0xD800 a 'b' stays in place and
  // is read as itself by the next call.
  if (unit >= 0xD800 && unit <= 0xDBFF && i < utf16.size() &&
      utf16[i] >= 0xDC00 && utf16[i] <= 0xDFFF) {
    return 0x10000 + ((unit - 0xD800) << 10) + (utf16[i++] - 0xDC00u);
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return std::nullopt;
  return unit;
}

}  // namespace

std::string Utf16ToUtf8Replacing(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();) {
    AppendUtf8(out, NextCharacter(utf16, i).value_or(U'\uFFFD'));
  }
  return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();) {
    std::optional<char32_t> c = NextCharacter(utf16, i);
    if (!c) return std::nullopt;
    AppendUtf8(out, *c);
  }
  return out;
}

}  // namespace stickwise
