#include "cli/demo_install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/platform.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// The copy beside the program wins over an installed one, which wins over
// the source tree's; a folder without Mods does not count. The names reach
// outside ASCII, as a Windows user folder's often do.
TEST(DemoInstallTest, FoundBesideTheProgramFirst) {
  fs::path base =
      fs::temp_directory_path() /
      PathFromUtf8("stickwise-demo-Jos\xC3\xA9-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::path bin = base / "prefix" / "bin";
  fs::path shared = base / "prefix" / "share" / "stickwise" / "demo";
  fs::path source = base / "src";
  fs::create_directories(bin / "demo");  // no Mods: not a demo
  fs::create_directories(shared / "Mods");
  fs::create_directories(source / "tests" / "fixtures" / "demo" / "Mods");

  EXPECT_EQ(FindDemoInstallation(Utf8FromPath(bin), Utf8FromPath(source)),
            Utf8FromPath(fs::weakly_canonical(shared)));
  fs::create_directories(bin / "demo" / "Mods");
  EXPECT_EQ(FindDemoInstallation(Utf8FromPath(bin), Utf8FromPath(source)),
            Utf8FromPath(bin / "demo"));
  EXPECT_EQ(FindDemoInstallation("", Utf8FromPath(source)),
            Utf8FromPath(source / "tests" / "fixtures" / "demo"));
  EXPECT_EQ(FindDemoInstallation(Utf8FromPath(base / "none"), ""),
            std::nullopt);
  fs::remove_all(base);
}

}  // namespace
}  // namespace stickwise
