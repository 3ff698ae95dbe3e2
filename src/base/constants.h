// Values of our own choosing that several parts of the program share: the
// maker's support address and the page of the simulator vendor's shop that
// lists its modules. Kept in one place so a release can change them at once.
#pragma once

#include <string_view>

namespace stickwise {

// Where device requests and command-pair suggestions are mailed.
inline constexpr std::string_view kSupportAddress = "support@stickwise.app";

// The simulator vendor's shop page listing its aircraft modules.
inline constexpr std::string_view kModuleShopUrl =
    "https://www.digitalcombatsimulator.com/en/shop/modules/";

}  // namespace stickwise
