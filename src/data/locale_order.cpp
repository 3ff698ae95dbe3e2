#include "data/locale_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace stickwise {
namespace {

// Collators lent out one per comparison and taken back: a collator must not
// be used by two threads at once, and a thread-local one would need a
// destructor at thread exit, which the Windows build's thread library runs
// unreliably. The pool grows to the number of threads comparing at once.
class CollatorPool {
 public:
  std::unique_ptr<icu::Collator> Borrow() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<icu::Collator> collator = std::move(free_.back());
        free_.pop_back();
        return collator;
      }
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) collator.reset();
    return collator;
  }

  void Return(std::unique_ptr<icu::Collator> collator) {
    if (!collator) return;
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(collator));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<icu::Collator>> free_;
};

// Never destroyed: a thread may still compare while the program exits.
CollatorPool& Pool() {
  static CollatorPool* pool = new CollatorPool;
  return *pool;
}

}  // namespace

bool LocaleLess(std::string_view a, std::string_view b) {
  std::unique_ptr<icu::Collator> collator = Pool().Borrow();
  if (!collator) return a < b;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult order = collator->compareUTF8(
      icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  Pool().Return(std::move(collator));
  return U_SUCCESS(status) ? order == UCOL_LESS : a < b;
}

}  // namespace stickwise
