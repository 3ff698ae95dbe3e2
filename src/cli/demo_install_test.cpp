#include "cli/demo_install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// The copy beside the program wins over an installed one, which wins over
// the source tree's; a folder without Mods does not count.
TEST(DemoInstallTest, FoundBesideTheProgramFirst) {
  fs::path base = fs::temp_directory_path() /
                  ("stickwise-demo-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::path bin = base / "prefix" / "bin";
  fs::path shared = base / "prefix" / "share" / "stickwise" / "demo";
  fs::path source = base / "src";
  fs::create_directories(bin / "demo");  // no Mods: not a demo
  fs::create_directories(shared / "Mods");
  fs::create_directories(source / "tests" / "fixtures" / "demo" / "Mods");

  EXPECT_EQ(FindDemoInstallation(bin.string(), source.string()),
            fs::weakly_canonical(shared).string());
  fs::create_directories(bin / "demo" / "Mods");
  EXPECT_EQ(FindDemoInstallation(bin.string(), source.string()),
            (bin / "demo").string());
  EXPECT_EQ(FindDemoInstallation("", source.string()),
            (source / "tests" / "fixtures" / "demo").string());
  EXPECT_EQ(FindDemoInstallation((base / "none").string(), ""), std::nullopt);
  fs::remove_all(base);
}

}  // namespace
}  // namespace stickwise
