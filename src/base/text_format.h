// Small helpers for texts built from data. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace stickwise {

// A count with English digit grouping: 1234567 gives "1,234,567".
std::string GroupDigits(int64_t count);

}  // namespace stickwise
