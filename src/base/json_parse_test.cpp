/*
 * Checks the JSON parser from its callers' side: which texts are refused for depth before any
 * parsing, and how the first fault in malformed text is worded.
 */
#include "base/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace stickwise {
namespace {

// Even levels open an array and odd ones an object, and the closers run backwards to match, so
// Nested(2) gives [{"a":0}].
std::string Nested(size_t depth, const std::string& inside = "0") {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += i % 2 ? "{\"a\":" : "[";
  text += inside;
  for (size_t i = depth; i-- > 0;) text += i % 2 ? "}" : "]";
  return text;
}

// The 300 brackets inside strings exceed the limit of 256, so those cases parse only if string
// contents go uncounted. With four closers in front, a count allowed to drop below zero would see
// 257 openers as 253 and let them through.
TEST(JsonParseTest, RefusesDeepNestingBeforeParsing) {
  const std::string too_deep = "nested more than 256 levels deep";
  struct Case {
    std::string what, text;
    std::string error;  // empty: parses
  } cases[] = {
      {"flat", R"({"a":[1,{"b":"c"}],"d":null})", ""},
      {"at the limit", Nested(256), ""},
      {"one past it", Nested(257), too_deep},
      {"50,000 levels", Nested(50000), too_deep},
      {"unclosed", std::string(100000, '['), too_deep},
      {"brackets inside a string", "[\"" + std::string(300, '[') + "\"]", ""},
      {"an escaped quote keeps the string open",
       R"(["\"[[[[)" + std::string(300, '{') + "\"]", ""},
      {"an escaped backslash ends before the quote",
       R"(["\\",)" + Nested(257) + "]", too_deep},
      {"closers first do not pay for later openers", "]]]]" + Nested(257),
       too_deep},
  };
  for (const Case& c : cases) {
    Result<Json> json = ParseJson(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(json) << c.what << ": " << json.error();
    } else {
      ASSERT_FALSE(json) << c.what;
      EXPECT_EQ(json.error(), c.error) << c.what;
    }
  }
}

TEST(JsonParseTest, SaysWhereTextIsNotJson) {
  Result<Json> json = ParseJson("{not json");
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error(),
            "not valid JSON: parse error at line 1, column 3: syntax error "
            "while parsing object key - invalid literal; last read: '{no'; "
            "expected string literal");
  // Empty text is a failure, not a null value.
  EXPECT_FALSE(ParseJson(""));
  EXPECT_EQ(*ParseJson(R"( {"a": [true]} )"), Json({{"a", {true}}}));
}

}  // namespace
}  // namespace stickwise
