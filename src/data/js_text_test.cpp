/*
 * Pins the JavaScript-like behaviour of the text helpers with small literal inputs: number reading
 * and printing, line splitting, quote unescaping, and patterns run through JsRegex. The regex
 * tests go through the public class, so they cover the translation to RE2 and the matching
 * together. Inputs sit at the edges where C++ or RE2 would differ from JavaScript by default. The
 * tests are independent and touch no files.
 */
#include "data/js_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace stickwise {
namespace {

using ::testing::ElementsAre;

TEST(JsNumberStringTest, WritesNumbersAsJavaScriptDoes) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1, "1"},
      {-1, "-1"},
      {0.5, "0.5"},
      {-0.1, "-0.1"},
      {3001, "3001"},
      {1.0, "1"},
      {-0.0, "0"},
      {0.000001, "0.000001"},
      {0.0000001, "1e-7"},
      {1e21, "1e+21"},
      {123456789012345680000.0, "123456789012345680000"},
      {1.5e300, "1.5e+300"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
  };
  // The limits lie between neighbours: 0.000001 has its decimal point at n = -5 and prints
  // plainly, 1e-7 has n = -6 and takes an exponent. Likewise 123456789012345680000 has n = 21, so
  // its 17 digits gain 4 zeros, while 1e21 has n = 22.
  for (const Case& c : cases) {
    EXPECT_EQ(JsNumberString(c.value), c.text) << c.text;
  }
}

TEST(JsNumberTest, ReadsDecimalLiteralsLikeNumber) {
  EXPECT_EQ(JsNumber("1.0"), 1.0);
  EXPECT_EQ(JsNumber("-0.1"), -0.1);
  EXPECT_EQ(JsNumber(".5"), 0.5);
  EXPECT_EQ(JsNumber("5."), 5.0);
  EXPECT_EQ(JsNumber("007"), 7.0);
  // The sign bit is asked because -0.0 == 0.0 would hold either way.
  EXPECT_TRUE(std::signbit(*JsNumber("-0")));
  EXPECT_EQ(JsNumber("1.2.3"), std::nullopt);
  EXPECT_EQ(JsNumber("."), std::nullopt);
  EXPECT_EQ(JsNumber("-"), std::nullopt);
  EXPECT_EQ(JsNumber(""), std::nullopt);
  // 400 nines exceed the range of a double; the non-zero whole part selects infinity rather than
  // 0.
  EXPECT_EQ(JsNumber(std::string(400, '9')),
            std::numeric_limits<double>::infinity());
}

TEST(SplitLinesTest, SplitsAtLineFeedsWithTheirCarriageReturns) {
  EXPECT_THAT(SplitLines("a\r\nb\nc"), ElementsAre("a", "b", "c"));
  // A carriage return without a line feed after it is ordinary text, even at the very end.
  EXPECT_THAT(SplitLines("a\rb\r"), ElementsAre("a\rb\r"));
  EXPECT_THAT(SplitLines("a\n"), ElementsAre("a", ""));
  EXPECT_THAT(SplitLines(""), ElementsAre(""));
}

TEST(UnescapeSingleQuotesTest, TurnsOnlyEscapedQuotesIntoQuotes) {
  EXPECT_EQ(UnescapeSingleQuotes(R"(Pilot\'s seat)"), "Pilot's seat");
  EXPECT_EQ(UnescapeSingleQuotes(R"(a\\b\n)"), R"(a\\b\n)");
  // Backslashes are not paired up: the first two are each followed by a backslash and stay, and
  // the third stands before the quote and goes.
  EXPECT_EQ(UnescapeSingleQuotes(R"(x\\\'y)"), R"(x\\'y)");
}

// The translated patterns behave as JavaScript's on the characters where
// RE2's own classes differ.
TEST(JsRegexTest, WhiteSpaceIsJavaScripts) {
  JsRegex re(R"(a\s+b)");
  ASSERT_TRUE(re.ok());
  for (const char* space :
       {" ", "\t", "\v", "\f", "\r\n", "\xC2\xA0", "\xE2\x80\x83",
        "\xE2\x80\xA8", "\xEF\xBB\xBF", "\xE3\x80\x80"}) {
    EXPECT_TRUE(re.Contains(std::string("a") + space + "b")) << space;
  }
  // Shares its first byte with U+00A0, so a match on single bytes would show here. The literal is
  // split because "b" would otherwise be read as part of the hex escape.
  EXPECT_FALSE(
      re.Contains("a\xC2\xA1"
                  "b"));
  EXPECT_FALSE(
      re.Contains("a\xE2\x80\x8B"
                  "b"));  // zero-width space
}

TEST(JsRegexTest, DotStopsAtLineTerminatorsAndClassMatchesAll) {
  JsRegex dot(R"(x.y)");
  EXPECT_TRUE(dot.Contains("x\xC3\xA9y"));      // two bytes, one character
  EXPECT_TRUE(dot.Contains("x\xE2\x80\x94y"));  // em dash
  EXPECT_FALSE(dot.Contains("x\ny"));
  EXPECT_FALSE(dot.Contains("x\ry"));
  // The "+" would let three separate bytes through, so this also shows that U+2028 cannot be
  // matched piecemeal.
  EXPECT_FALSE(JsRegex(R"(x.+y)").Contains("x\xE2\x80\xA8y"));
  EXPECT_TRUE(JsRegex(R"(x[\s\S]y)").Contains("x\ny"));
}

TEST(JsRegexTest, FindKeepsTheContextBeforeTheStart) {
  JsRegex re(R"(\bdown\s*=)");
  std::string text = "value_down = 1, down = 2";
  auto m = re.Find(text, 0);
  ASSERT_TRUE(m.has_value());
  // Offset 16 is the second "down"; the one at 6 follows "_", a word character, so \b fails there.
  EXPECT_EQ((*m)[0].data() - text.data(), 16);
  // From inside "value_down" the word boundary still sees the "_" before.
  auto later = re.Find(text, 6);
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ((*later)[0].data() - text.data(), 16);
  JsRegex caret("^down");
  // Starting at 1 does not make that position the beginning of the text for "^".
  EXPECT_FALSE(caret.Find("xdown", 1).has_value());
}

TEST(JsRegexTest, FindAllScansOnAfterEachMatch) {
  JsRegex re(R"(_\('([^']+)'\))");
  auto all = re.FindAll("{_('A'), _(''), _('B')}");
  // The empty _('') gives no match, since the capture needs at least one character.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0][1], "A");
  EXPECT_EQ(all[1][1], "B");
}

TEST(JsRegexTest, LazyAndOptionalGroupsMatchAsJavaScript) {
  JsRegex re(R"js(external_profile\s*\([^)]*?"([^"]+)")js");
  auto m = re.Find(R"(external_profile(folder.."a.lua", "b.lua"))");
  ASSERT_TRUE(m.has_value());
  // The lazy part stops at the first quote it can; a greedy one would have run on to "b.lua".
  EXPECT_EQ((*m)[1], "a.lua");
  JsRegex optional(R"(reset_counter\(\s*(\d+)?\s*\))");
  auto empty = optional.Find("reset_counter( )");
  ASSERT_TRUE(empty.has_value());
  // A group that took no part has a null pointer, which tells it from one that matched empty text.
  EXPECT_FALSE(empty->has(1));
}

TEST(JsRegexTest, UnsupportedConstructsDoNotCompile) {
  // Both patterns translate to a piece RE2 rejects, so ok() turns false instead of the pattern
  // matching something else.
  EXPECT_FALSE(JsRegex(R"(\S+)").ok());
  EXPECT_FALSE(JsRegex(R"([\sa])").ok());
}

}  // namespace
}  // namespace stickwise
