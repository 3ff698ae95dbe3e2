#include "data/locale_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace stickwise {
namespace {

// The root collation on every build: hyphens and apostrophes count (they
// sort as punctuation, before digits and letters, where a word sort that
// ignores them would put "A-10C" after "A10"), case comes after the letter
// itself, digits compare one by one, and an accent only breaks ties.
TEST(LocaleOrderTest, SortsAsTheRootCollation) {
  std::vector<std::string> names = {
      "Mig-19",      "MiG-21",   "Mi-8",   "A10",   "a-10c",
      "A-10C",       "A-10C II", "AV-8B",  "av8b",  "L'Aigle",
      "La Fayette",  "Laigle",   "10th",   "2nd",   "1st",
      "\u00C9clair", "eclair",   "Eclair", "Zeta",  "\u00E9clair",
      "F/A-18C",     "F-16C",    "F16",    "Ka-50", "ka50"};
  std::sort(names.begin(), names.end(), LocaleLess);
  EXPECT_THAT(names, ::testing::ElementsAre(
                         "10th", "1st", "2nd", "a-10c", "A-10C", "A-10C II",
                         "A10", "AV-8B", "av8b", "eclair", "Eclair",
                         "\u00E9clair", "\u00C9clair", "F-16C", "F/A-18C",
                         "F16", "Ka-50", "ka50", "L'Aigle", "La Fayette",
                         "Laigle", "Mi-8", "Mig-19", "MiG-21", "Zeta"));
}

TEST(LocaleOrderTest, EqualTextIsNotLess) {
  EXPECT_FALSE(LocaleLess("F-16C", "F-16C"));
  EXPECT_FALSE(LocaleLess("", ""));
  EXPECT_TRUE(LocaleLess("", "a"));
}

}  // namespace
}  // namespace stickwise
