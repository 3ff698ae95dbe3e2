/*
 * Pins the text helpers at the points where their rules change: the code points around each step
 * in UTF-8 length, the characters next to the ASCII letters, and input with nothing left after
 * trimming.
 */
#include "base/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace stickwise {
namespace {

TEST(TextFormatTest, AppendUtf8WritesEachEncodingLength) {
  const struct {
    char32_t code_point;
    const char* utf8;
  } kCases[] = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {U'\u00E9', "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : kCases) {
    // Starting from "x" shows that the bytes are added after the existing text and do not replace
    // it.
    std::string out = "x";
    AppendUtf8(out, c.code_point);
    EXPECT_EQ(out, std::string("x") + c.utf8)
        << std::hex << static_cast<uint32_t>(c.code_point);
  }
}

TEST(TextFormatTest, AsciiLoweredLeavesEverythingButAsciiCapitals) {
  // @ and [ are the neighbours of A and Z, ` and { those of a and z, so a range one character too
  // wide would show here.
  EXPECT_EQ(AsciiLowered("Mods\\AIRCRAFT\\F-16C_50 Z@[`{"),
            "mods\\aircraft\\f-16c_50 z@[`{");
  // UTF-8 bytes pass through: "É" stays as it is.
  EXPECT_EQ(AsciiLowered("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9");
  EXPECT_EQ(AsciiLower('Q'), 'q');
  EXPECT_EQ(AsciiLower('\xC3'), '\xC3');
}

TEST(TextFormatTest, TrimmedAndJoined) {
  EXPECT_EQ(Trimmed(" \t gear up \n"), "gear up");
  EXPECT_EQ(Trimmed(" \r\n "), "");
  EXPECT_EQ(Trimmed("\u00A0x"), "\u00A0x");  // only ASCII white space goes
  EXPECT_EQ(Joined({"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(Joined({}, ", "), "");
}

}  // namespace
}  // namespace stickwise
