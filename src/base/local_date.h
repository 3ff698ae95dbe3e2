// Dates as the user reads them: the calendar day of a moment, written in the
// short date form of a locale ("12/15/26" in en_US, "15.12.26" in de_DE,
// "15/12/2026" in en_GB), through ICU.
//
// Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace stickwise {

// The day of `epoch_ms` (milliseconds since 1970-01-01 UTC) in `zone`,
// written in the short date form of `locale`.
//
// `locale` is an ICU or POSIX locale name ("de_DE", "de_DE.UTF-8"); without
// one, the environment's: LC_ALL, else LC_TIME, else LANG, else ICU's
// default. `zone` is an Olson name ("Europe/Berlin"); without one, the
// environment's (TZ, else the system's). An unknown zone reads as UTC; an
// unknown locale gets ICU's fallback form. Never fails: when ICU cannot
// format at all the answer is the ISO form "2026-12-15" in UTC.
std::string ShortLocalDate(int64_t epoch_ms,
                           const std::optional<std::string>& locale = {},
                           const std::optional<std::string>& zone = {});

}  // namespace stickwise
