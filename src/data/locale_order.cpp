#include "data/locale_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <cstdint>
#include <memory>

namespace stickwise {
namespace {

// The root locale's collator, or nullptr without collation data.
std::unique_ptr<icu::Collator> MakeCollator() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(
      icu::Collator::createInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) collator.reset();
  return collator;
}

}  // namespace

bool LocaleLess(std::string_view a, std::string_view b) {
  // One collator per thread: loads and matches may run on several threads.
  thread_local const std::unique_ptr<icu::Collator> collator = MakeCollator();
  if (!collator) return a < b;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult order = collator->compareUTF8(
      icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  return U_SUCCESS(status) ? order == UCOL_LESS : a < b;
}

}  // namespace stickwise
