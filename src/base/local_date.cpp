#include "base/local_date.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace stickwise {
namespace {

// The locale the environment asks dates to be written in, in the order the
// C library reads it; empty when none is set or it is the plain C locale.
std::string EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string text = value;
    if (text == "C" || text == "POSIX" || text.rfind("C.", 0) == 0) return "";
    return text;
  }
  return "";
}

// "de_DE.UTF-8@euro" as ICU names it: "de_DE@euro" (the encoding says
// nothing about how dates are written).
icu::Locale LocaleNamed(const std::string& name) {
  std::string id = name;
  size_t dot = id.find('.');
  if (dot != std::string::npos) {
    size_t at = id.find('@', dot);
    id.erase(dot, at == std::string::npos ? std::string::npos : at - dot);
  }
  return icu::Locale::createCanonical(id.c_str());
}

std::string IsoDate(int64_t epoch_ms) {
  using namespace std::chrono;
  const year_month_day day{
      floor<days>(sys_time<milliseconds>(milliseconds(epoch_ms)))};
  char text[48];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

}  // namespace

std::string ShortLocalDate(int64_t epoch_ms,
                           const std::optional<std::string>& locale,
                           const std::optional<std::string>& zone) {
  std::string locale_name = locale ? *locale : EnvironmentLocale();
  icu::Locale where = locale_name.empty() ? icu::Locale::getDefault()
                                          : LocaleNamed(locale_name);
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, where));
  if (!format) return IsoDate(epoch_ms);
  // An unknown Olson name gives ICU's "Etc/Unknown", which behaves as UTC.
  format->adoptTimeZone(
      zone ? icu::TimeZone::createTimeZone(
                 icu::UnicodeString::fromUTF8(icu::StringPiece(*zone)))
           : icu::TimeZone::createDefault());
  icu::UnicodeString text;
  format->format(static_cast<UDate>(epoch_ms), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace stickwise
