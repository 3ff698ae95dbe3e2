#include "data/lua_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace stickwise {
namespace {

constexpr size_t npos = std::string_view::npos;

TEST(LuaTextTest, MatchBrace) {
  struct Case {
    const char* text;
    size_t open;
    size_t want;
  } cases[] = {
      {"{}", 0, 1},
      {"{ {a} {b} }", 0, 10},
      {"x = { {a} }", 4, 10},
      {"{ \"}\" }", 0, 6},        // brace inside a string
      {"{ \"a\\\"}\" }", 0, 9},   // escaped quote keeps the string open
      {"{ \"a\\\\\" } }", 0, 8},  // escaped backslash closes it
      {"{ '}' }", 0, 3},          // single quotes are not strings
      {"{ -- } \n }", 0, 5},      // nor are comments
      {"{ {a}", 0, npos},         // text ends first
      {"{ \"} ", 0, npos},        // string never closes
      {"{ \"\\", 0, npos},        // backslash at the very end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchBrace(c.text, c.open), c.want) << c.text;
  }
}

// The index answers exactly as a scan does: from braces inside strings (as
// the whole text sees them), from sub-views, and at unmatched braces.
TEST(LuaTextTest, BraceIndexAnswersAsMatchBrace) {
  const char* texts[] = {
      R"({ ["a"] = { ["b"] = "}{" }, "x ["c"] = {", ["d"] = { } })",
      R"({ { } { { } )",
      R"(} { ""{" } { ")",
      R"({ ["k"] = 'q"{' } { } })",
  };
  for (std::string_view text : texts) {
    BraceIndex index(text);
    for (size_t start = 0; start < text.size(); ++start) {
      for (size_t end = start; end <= text.size(); ++end) {
        std::string_view view = text.substr(start, end - start);
        for (size_t open = 0; open < view.size(); ++open) {
          if (view[open] != '{') continue;
          ASSERT_EQ(index.Match(view, open), MatchBrace(view, open))
              << text << " view [" << start << ", " << end << ") at " << open;
        }
      }
    }
  }
}

TEST(LuaTextTest, NamedBlockTakesFirstOccurrenceWhereverItStands) {
  std::string_view text =
      R"({ ["outer"] = { ["added"] = { "nested" } }, ["added"] = { "top" } })";
  EXPECT_EQ(NamedBlock(text, "added"), R"( "nested" )");
  EXPECT_EQ(NamedBlock(text, "added", text.find(R"(}, ["added"])")),
            R"( "top" )");
  // The brace may stand anywhere after the name, even behind other fields.
  EXPECT_EQ(NamedBlock(R"(["a"] = 1, ["b"] = {x})", "a"), "x");
  EXPECT_EQ(NamedBlock(R"(["addedX"] = {x})", "added"), std::nullopt);
  EXPECT_EQ(NamedBlock(R"(["added"] = nil)", "added"), std::nullopt);
  EXPECT_EQ(NamedBlock(R"(["added"] = { {})", "added"), std::nullopt);
}

TEST(LuaTextTest, JavaScriptWhiteSpace) {
  // No-break space, ideographic space, byte order mark, line separator.
  EXPECT_EQ(TrimJsSpace("\xC2\xA0 a b\t\xE3\x80\x80"), "a b");
  EXPECT_EQ(TrimJsSpace("\xEF\xBB\xBF"
                        "a\xE2\x80\xA8"),
            "a");
  // Next line (U+0085) and zero-width space (U+200B) are not white space.
  EXPECT_EQ(TrimJsSpace("\xC2\x85"
                        "a\xE2\x80\x8B"),
            "\xC2\x85"
            "a\xE2\x80\x8B");
  EXPECT_EQ(TrimJsSpace(" \t\n "), "");
  EXPECT_EQ(JsLineTerminatorAt("a\xE2\x80\xA9", 1), 3u);
  EXPECT_EQ(JsLineTerminatorAt("a\xE2\x80\xAF", 1),
            0u);  // a space, no terminator
  EXPECT_EQ(JsSpaceAt("a\xE2\x80\xAF", 1), 3u);
}

TEST(LuaTextTest, QuotedStrings) {
  struct Case {
    std::string value;
    const char* want;
  } cases[] = {
      {"Pitch", R"("Pitch")"},
      {"", R"("")"},
      {R"(A/A "Ready" call)", R"("A/A \"Ready\" call")"},
      // Escapes kept by the reader are written back as they stood.
      {R"(a\\b)", R"("a\\b")"},
      {R"(a\nb)", R"("a\nb")"},
      {R"(x\\")", R"("x\\\"")"},
      // A lone backslash before a quote or at the end would swallow the
      // closing quote; it is doubled instead.
      {R"(a\)", R"("a\\")"},
      {R"(a\")", R"("a\\\"")"},
      {R"(a\\\)", R"("a\\\\")"},
      {"\xD0\x92\xD0\xB7", "\"\xD0\x92\xD0\xB7\""},
      // Control characters, which Lua refuses raw or an editor may lose,
      // become escapes; three digits, so a digit after one stays apart.
      {"two\nlines", R"("two\nlines")"},
      {"a\r\tb", R"("a\r\tb")"},
      {std::string("a\0001", 3), R"("a\0001")"},
      {"\x01\x1F\x7F", R"("\001\031\127")"},
      // The repair applies before an escape as before a quote, and where
      // Lua (a number above 255) or the reader (a line separator) would
      // not take the escape.
      {"a\\\n", R"("a\\\n")"},
      {"a\\\\\n", R"("a\\\n")"},
      {R"(a\999)", R"("a\\999")"},
      {R"(\2566)", R"("\\2566")"},
      {R"(a\255 \25x)", R"("a\255 \25x")"},
      {"a\\\xE2\x80\xA8", "\"a\\\\\xE2\x80\xA8\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendLuaQuoted(&out, c.value);
    EXPECT_EQ(out, c.want) << c.value;
  }
}

TEST(LuaTextTest, NumbersAsTheSimulatorWritesThem) {
  struct Case {
    double value;
    const char* want;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-2, "-2"},
      {0.05, "0.05"},
      {0.15, "0.15"},
      {0.1, "0.1"},
      {0.1 * 3, "0.3"},  // 0.30000000000000004
      {0.333333333, "0.333333"},
      {0.123456789, "0.123457"},
      {-0.123456789, "-0.123457"},
      {0.0000004, "0"},
      {-0.0000001, "0"},
      {0.0000005, "0"},  // the double lies just below the half
      {0.000001, "0.000001"},
      {0.9999996, "1"},
      {99.9999996, "100"},
      // An exact half rounds away from zero, on the exact binary value.
      {0.5078125, "0.507813"},
      {-0.5078125, "-0.507813"},
      {123456.1234564, "123456.123456"},
      {1e21, "1000000000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLuaNumber(c.value), c.want) << c.value;
  }
}

TEST(LuaTextTest, ParseDecimal) {
  struct Case {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"0.05", 0.05},
      {"-0.3", -0.3},
      {".5", 0.5},
      {"5.", 5.0},
      {"-.5", -0.5},
      {"1e-05", 1e-05},
      {"2E+2", 200.0},
      {"1e-400", 0.0},
      {"1.2.3", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"1e", std::nullopt},
      {"1e400", std::nullopt},
      {"+1", std::nullopt},
      {"", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text), c.want) << c.text;
  }
}

// Each text is what `lua5.1 -e 'print(EXPR)'` prints.
TEST(LuaTextTest, ArithmeticComputedAndWrittenAsLuaDoes) {
  struct Case {
    const char* expr;
    std::optional<std::string> printed;  // nullopt: cannot be evaluated
  } cases[] = {
      {"1/3", "0.33333333333333"},
      {"2.0/11.0", "0.18181818181818"},
      {"1.0/11.0", "0.090909090909091"},
      {"-1/7", "-0.14285714285714"},
      {"0.1+0.2", "0.3"},
      {"1e-05", "1e-05"},
      {"10/2", "5"},
      {"-0", "-0"},
      {"0.0/4.0", "0"},
      {"12345678901234567", "1.2345678901235e+16"},
      {"99999999999999", "99999999999999"},
      {"100000000000000", "1e+14"},
      {"123456.789e3", "123456789"},
      {"-(1 + 2) * 3", "-9"},
      {"2 - 3 - 4", "-5"},
      {"8 / 4 / 2", "1"},
      {"1 + 2 * 3", "7"},
      {"-2 * -3", "6"},
      {"- - 1", "1"},
      {"0x10 / 4", "4"},
      {" .5 ", "0.5"},
      {"5.", "5"},
      // Nothing Lua would not compute the same way.
      {"", std::nullopt},
      {"x", std::nullopt},
      {"math.pi", std::nullopt},
      {"2^3", std::nullopt},
      {"1 % 2", std::nullopt},
      {"1/0", std::nullopt},
      {"1e300*1e10", std::nullopt},
      {"(1", std::nullopt},
      {"1)", std::nullopt},
      {"1 2", std::nullopt},
      {"1..2", std::nullopt},
      {"1e", std::nullopt},
      {"3--2", std::nullopt},
      {"1.0f", std::nullopt},
      {"'1'", std::nullopt},
  };
  for (const Case& c : cases) {
    auto value = EvaluateLuaArithmetic(c.expr);
    std::optional<std::string> printed;
    if (value) printed = LuaToString(*value);
    EXPECT_EQ(printed, c.printed) << c.expr;
  }
  // Deep nesting is refused, not followed into a stack overflow.
  std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(EvaluateLuaArithmetic(deep), std::nullopt);
}

// Lua writes numbers with printf's "%.14g"; the program writes them the same
// whatever its locale.
TEST(LuaTextTest, LuaToStringIsPrintfsPercent14g) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    double value = mantissa(rng) * std::pow(10.0, exponent(rng));
    if (i % 3 == 0) value = std::round(value);
    char want[64];
    std::snprintf(want, sizeof want, "%.14g", value);
    ASSERT_EQ(LuaToString(value), want) << value;
  }
  EXPECT_EQ(LuaToString(-0.0), "-0");
  EXPECT_EQ(LuaToString(3001), "3001");
}

}  // namespace
}  // namespace stickwise
