// UTF-8 <-> UTF-16, for the Windows calls, which take and give UTF-16.
// Neither direction fails: what cannot be converted becomes U+FFFD, one per
// maximal invalid subpart on the UTF-8 side and one per unpaired surrogate
// on the UTF-16 side (a file name on Windows may hold one).
//
// Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stickwise {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8Replacing(std::u16string_view utf16);

// UTF-16 as UTF-8 where a lone surrogate means the units are not text: the
// answer is then nothing (a device's name, which is shown or left out).
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

}  // namespace stickwise
