#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shells/start_time.h"

namespace stickwise {
namespace {

TEST(StartTimeTest, StartTicksOfStat) {
  // Fields 3 to 21 of a real line, then the start time and what follows.
  const std::string middle =
      " S 1 2 3 0 -1 4194560 100 0 0 0 5 6 0 0 20 0 1 0 ";
  struct Case {
    std::string stat;
    std::optional<long long> want;
  } cases[] = {
      {"1234 (stickwise)" + middle + "98765 1000 200", 98765},
      // The command name may hold spaces and parentheses.
      {"1234 (a) b (c)" + middle + "42 1000", 42},
      {"1234 (stickwise)" + middle, std::nullopt},  // cut short
      {"1234 (stickwise)" + middle + "12x 1000", std::nullopt},
      {"1234 stickwise" + middle + "42", std::nullopt},  // no name field
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartTicksOfStat(c.stat), c.want) << c.stat;
  }
}

}  // namespace
}  // namespace stickwise
