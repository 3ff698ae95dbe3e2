// The JSON type of the bridge. Ordered, so result fields keep the order in
// which the command writes them.
#pragma once

#include <nlohmann/json.hpp>

namespace stickwise {
using Json = nlohmann::ordered_json;
}  // namespace stickwise
