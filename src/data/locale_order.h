// Locale-aware text order for lists shown to the user: the root locale's
// collation, as the page sorts its own lists.
//
// Thread safety: may be called from any thread at once (each comparison
// borrows a collator of its own).
#pragma once

#include <string_view>

namespace stickwise {

// Whether `a` sorts before `b` (UTF-8) in the root locale's collation. Falls
// back to byte order when ICU has no collation data or cannot compare.
bool LocaleLess(std::string_view a, std::string_view b);

}  // namespace stickwise
