#include "shells/page_watch.h"

#include <gtest/gtest.h>

namespace stickwise {
namespace {

using std::chrono::milliseconds;
using Time = PageWatch::Time;

const Time kStart{};
Time At(int ms) { return kStart + milliseconds(ms); }

TEST(PageWatchTest, BrowserHasItsOwnTimeForTheFirstCall) {
  PageWatch watch(milliseconds(10'000), milliseconds(60'000), kStart);
  EXPECT_FALSE(watch.Gone(At(59'999)));
  EXPECT_TRUE(watch.Gone(At(60'000)));
  EXPECT_EQ(watch.NextLook(), At(60'000));
}

TEST(PageWatchTest, SilenceCountsFromTheLastCallToStartOrEnd) {
  PageWatch watch(milliseconds(10'000), milliseconds(60'000), kStart);
  // The page's long poll: one call after another, each held a few seconds.
  for (int t = 1'000; t < 30'000; t += 5'000) {
    watch.CallStarted(At(t));
    EXPECT_FALSE(watch.Gone(At(t + 4'999)));
    watch.CallEnded(At(t + 5'000));
  }
  // The last one ended at 31 s; the page closed then.
  EXPECT_EQ(watch.NextLook(), At(41'000));
  EXPECT_FALSE(watch.Gone(At(40'999)));
  EXPECT_TRUE(watch.Gone(At(41'000)));
}

TEST(PageWatchTest, NeverGoneWhileACallRuns) {
  PageWatch watch(milliseconds(10'000), milliseconds(60'000), kStart);
  watch.CallStarted(At(1'000));
  watch.CallStarted(At(2'000));  // a second call overlaps the first
  watch.CallEnded(At(3'000));
  EXPECT_FALSE(watch.Gone(At(500'000)));  // one still runs
  EXPECT_EQ(watch.NextLook(), std::nullopt);
  watch.CallEnded(At(500'000));
  EXPECT_FALSE(watch.Gone(At(509'999)));
  EXPECT_TRUE(watch.Gone(At(510'000)));
}

TEST(PageWatchTest, ZeroTurnsTheWatchOff) {
  PageWatch watch(milliseconds(0), milliseconds(60'000), kStart);
  EXPECT_FALSE(watch.Gone(At(10'000'000)));
  EXPECT_EQ(watch.NextLook(), std::nullopt);
}

}  // namespace
}  // namespace stickwise
