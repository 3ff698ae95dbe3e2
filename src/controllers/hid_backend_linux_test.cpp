// The hidraw back end's own checks, which need Linux device nodes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/temp_dir.h"
#include "controllers/hid_backend.h"

namespace stickwise {
namespace {

TEST(HidapiBackendTest, OpensOnlyHidrawDevices) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  HidapiBackend backend;
  ASSERT_TRUE(backend.Init());
  // Refused before the library opens them: it would answer "Success".
  for (const std::string& path : {dir.Put("file", "not a device"), dir.path(),
                                  fifo, std::string("/dev/null")}) {
    auto opened = backend.Open(path);
    ASSERT_FALSE(opened) << path;
    EXPECT_EQ(opened.error(), path + " is not a HID device");
  }
  // What cannot be looked at is the library's to explain.
  auto missing = backend.Open(dir / "hidraw99");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error(), ::testing::HasSubstr(dir / "hidraw99"));
  EXPECT_THAT(missing.error(),
              ::testing::HasSubstr("No such file or directory"));
}

}  // namespace
}  // namespace stickwise
