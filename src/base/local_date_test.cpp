/*
 * Pins the short date forms and the choice of day by formatting one moment near midnight in
 * several locales and zones.
 */
#include "base/local_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/platform.h"

namespace stickwise {
namespace {

// 2026-12-15 23:30 UTC: still the 15th in New York, already the 16th in
// Berlin.
constexpr int64_t kLateOnTheFifteenth = 1'797'377'400'000;

// In Berlin, an hour ahead of UTC in December, 23:30 is already 00:30 on the 16th, so a zone that
// was ignored would show.
TEST(LocalDate, ShortFormOfEachLocaleInTheGivenZone) {
  struct Case {
    const char* locale;
    const char* zone;
    const char* date;
  };
  const Case cases[] = {
      {"en_US", "America/New_York", "12/15/26"},
      {"de_DE", "America/New_York", "15.12.26"},
      {"en_GB", "America/New_York", "15/12/2026"},
      {"de_DE", "Europe/Berlin", "16.12.26"},
      {"de_DE.UTF-8", "Europe/Berlin", "16.12.26"},  // a POSIX name
      {"en_US", "UTC", "12/15/26"},
      {"en_US", "Not/AZone", "12/15/26"},  // read as UTC
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortLocalDate(kLateOnTheFifteenth, c.locale, c.zone), c.date)
        << c.locale << " " << c.zone;
  }
}

TEST(LocalDate, WithoutALocaleTheEnvironmentDecides) {
  const char* saved = std::getenv("LC_ALL");
  // Copied because the pointer from getenv may not survive the change below.
  std::string before = saved ? saved : "";
  SetEnvironmentValue("LC_ALL", "de_DE.UTF-8");
  EXPECT_EQ(ShortLocalDate(kLateOnTheFifteenth, std::nullopt, "UTC"),
            "15.12.26");
  // Passing nullopt removes the variable, so one that was unset does not come back as empty.
  SetEnvironmentValue(
      "LC_ALL", saved ? std::optional<std::string>(before) : std::nullopt);
}

}  // namespace
}  // namespace stickwise
