#include "controllers/hid_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/install_files.h"

namespace stickwise {
namespace {

// Device paths go through the shared ValidUtf8 of the file commands.
TEST(HidBackendTest, PathsBecomeValidUtf8) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"/dev/hidraw3", "/dev/hidraw3"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      // A truncated sequence is one replacement, the byte after it stays.
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      {"end\xF0\x9F\x98", "end\xEF\xBF\xBD"},
      // Overlong forms and surrogates: every byte is replaced.
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.bytes), c.text) << c.bytes;
}

TEST(HidBackendTest, WideStringsThatAreNotTextGiveNothing) {
  EXPECT_EQ(WideToUtf8(L"X-56 Rhino"), "X-56 Rhino");
  EXPECT_EQ(WideToUtf8(L"Caf\u00E9 \U0001F600"),
            "Caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(WideToUtf8(nullptr), std::nullopt);
  const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'\0'};
  EXPECT_EQ(WideToUtf8(surrogate), std::nullopt);
}

TEST(HidBackendTest, Utf16BecomesUtf8) {
  struct Case {
    std::u16string units;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {u"X-56 Rhino", "X-56 Rhino"},
      {u"Caf\u00E9", "Caf\xC3\xA9"},
      {u"\U0001F600!", "\xF0\x9F\x98\x80!"},  // a surrogate pair
      {u"", ""},
      {{u'a', char16_t{0xD83D}}, std::nullopt},  // high at the end
      {{char16_t{0xD83D}, u'a'}, std::nullopt},  // high, then no low
      {{char16_t{0xDE00}, u'a'}, std::nullopt},  // low alone
      {{char16_t{0xD83D}, char16_t{0xD83D}}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(c.units), c.text)
        << c.text.value_or("(nothing)") << " from " << c.units.size()
        << " units";
  }
}

}  // namespace
}  // namespace stickwise
