/*
 * Tracks the number of running calls and the time of the latest start or end; Gone compares the
 * given time with NextLook's deadline, so both follow one rule.
 */
#include "shells/page_watch.h"

namespace stickwise {

PageWatch::PageWatch(std::chrono::milliseconds gone_after,
                     std::chrono::milliseconds first_call_within, Time start)
    : gone_after_(gone_after),
      first_call_within_(first_call_within),
      last_(start) {}

void PageWatch::CallStarted(Time now) {
  called_ = true;
  ++running_;
  last_ = now;
}

void PageWatch::CallEnded(Time now) {
  // The count is unsigned: an unmatched end would otherwise wrap it and keep NextLook empty.
  if (running_ > 0) --running_;
  last_ = now;
}

std::optional<PageWatch::Time> PageWatch::NextLook() const {
  if (gone_after_.count() <= 0 || running_ > 0) return std::nullopt;
  return last_ + (called_ ? gone_after_ : first_call_within_);
}

bool PageWatch::Gone(Time now) const {
  std::optional<Time> look = NextLook();
  return look && now >= *look;
}

}  // namespace stickwise
