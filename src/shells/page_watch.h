// Whether the page is still open, told from its bridge calls alone: for
// browser mode shown in a window of a browser program, whose closing this
// program cannot see. The page long-polls `app.wait` without pause while it
// is open, so a page that has made no call for a while, with none running,
// has been closed (or its browser has).
//
// Times are handed in, so that tests need no clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace stickwise {

class PageWatch {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // `gone_after`: how long the page may stay silent before it counts as
  // closed; zero: never (the watch is off). `first_call_within`: how long
  // the browser has from `start` for the page's first call.
  PageWatch(std::chrono::milliseconds gone_after,
            std::chrono::milliseconds first_call_within, Time start);

  void CallStarted(Time now);
  void CallEnded(Time now);

  // True once no call is running and none has started or ended within
  // `gone_after` (before the first call: `first_call_within` of the start).
  bool Gone(Time now) const;

  // When Gone may next turn true; nothing while calls are running or the
  // watch is off.
  std::optional<Time> NextLook() const;

 private:
  std::chrono::milliseconds gone_after_;
  std::chrono::milliseconds first_call_within_;
  Time last_;
  bool called_ = false;
  size_t running_ = 0;
};

}  // namespace stickwise
