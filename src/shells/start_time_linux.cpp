/*
 * Works out the process's age as the time since boot less its own start time, read from
 * /proc/self/stat and converted from clock ticks. The steady clock is used when the parse, the
 * tick rate or the boot clock fails.
 */
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "shells/start_time.h"

namespace stickwise {
namespace {

// Taken at static initialisation: the fallback origin of the start-up time
// when /proc is not readable.
const std::chrono::steady_clock::time_point kLoadedAt =
    std::chrono::steady_clock::now();

}  // namespace

std::optional<long long> StartTicksOfStat(std::string_view stat) {
  // Searching from the right passes parentheses inside the name: in "1234 (a) b (c) S 1" it finds
  // the one after c, so the next word is field 3.
  size_t paren = stat.rfind(')');
  if (paren == std::string_view::npos) return std::nullopt;
  std::istringstream fields{std::string(stat.substr(paren + 1))};
  std::string field;
  for (int index = 3; index <= 22 && (fields >> field); ++index) {
    if (index != 22) continue;
    long long ticks = 0;
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, ticks);
    // For "12x" from_chars succeeds with 12 but stops before end, so a partly numeric field is
    // refused.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return ticks;
  }
  return std::nullopt;
}

long long MillisecondsSinceStart() {
  // The start time counts clock ticks since boot, as CLOCK_BOOTTIME does.
  std::ifstream file("/proc/self/stat");
  std::string text;
  std::getline(file, text);
  std::optional<long long> start_ticks = StartTicksOfStat(text);
  long ticks_per_second = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (start_ticks && ticks_per_second > 0 &&
      clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
    long long now_ms =
        static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    // Multiplying first keeps the fraction of a second: 98765 ticks at 100 a second give 987650
    // ms, not 987000.
    return now_ms - *start_ticks * 1000 / ticks_per_second;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now() - kLoadedAt)
      .count();
}

}  // namespace stickwise
