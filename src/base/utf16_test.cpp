#include "base/utf16.h"

#include <gtest/gtest.h>

namespace stickwise {
namespace {

TEST(Utf16Test, RoundTripsEveryPlane) {
  // ASCII, two-, three- and four-byte characters (a surrogate pair).
  const std::string text = "F-16C \xC3\xA9\xE2\x80\x99\xF0\x9F\x9B\xA9";
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, u"F-16C \u00e9\u2019\U0001F6E9");
  EXPECT_EQ(Utf16ToUtf8Replacing(wide), text);
}

TEST(Utf16Test, InvalidPartsBecomeReplacementCharacters) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {std::u16string(u"a") + char16_t(0xD800) + u"b",
       "a\xEF\xBF\xBD"
       "b"},
      {std::u16string(1, char16_t(0xDC00)) + char16_t(0xD800),
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::u16string(u"x") + char16_t(0xDBFF), "x\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8Replacing(c.utf16), c.utf8);
  // A cut-off sequence and a stray continuation byte, one U+FFFD each.
  EXPECT_EQ(Utf8ToUtf16("a\xE2\x80"
                        "b\x80"),
            u"a\uFFFDb\uFFFD");
}

}  // namespace
}  // namespace stickwise
