// The page's typed bridge is generated from the program's command manifest;
// the page keeps a copy so that it type-checks without a build of the
// program. That copy must be the one this build generates.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/platform.h"

namespace stickwise {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BridgeTypesTest, PageCopyMatchesTheManifest) {
  if (kOnWindows)
    GTEST_SKIP() << "the page's bridge types come from the Linux build";
  const std::string generated = FileText(STICKWISE_BRIDGE_TYPES);
  ASSERT_FALSE(generated.empty()) << STICKWISE_BRIDGE_TYPES << " is missing";
  EXPECT_TRUE(FileText(std::string(STICKWISE_SOURCE_DIR) +
                       "/ui/src/bridge/commands.gen.ts") == generated)
      << "ui/src/bridge/commands.gen.ts differs from the command manifest; "
         "run scripts/bridge-types and commit the result";
}

}  // namespace
}  // namespace stickwise
