#include <gtest/gtest.h>

namespace stickwise {
namespace {

// The crash check (settings_crash_posix_test.cpp) starts this test program
// again, kills it with SIGKILL mid-write and reads the settings back; its
// child and its kills are POSIX's, so on Windows it is reported skipped.
TEST(SettingsCrashTest, AWriteReportedDoneSurvivesSigkill) {
  GTEST_SKIP() << "the kill-mid-write check spawns and SIGKILLs a POSIX child";
}

}  // namespace
}  // namespace stickwise
