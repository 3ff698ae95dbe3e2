#include "controllers/hid_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/install_files.h"
#include "base/temp_dir.h"

namespace stickwise {
namespace {

// Device paths go through the shared ValidUtf8 of the file commands.
TEST(HidBackendTest, PathsBecomeValidUtf8) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"/dev/hidraw3", "/dev/hidraw3"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      // A truncated sequence is one replacement, the byte after it stays.
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      {"end\xF0\x9F\x98", "end\xEF\xBF\xBD"},
      // Overlong forms and surrogates: every byte is replaced.
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.bytes), c.text) << c.bytes;
}

TEST(HidBackendTest, WideStringsThatAreNotTextGiveNothing) {
  EXPECT_EQ(WideToUtf8(L"X-56 Rhino"), "X-56 Rhino");
  EXPECT_EQ(WideToUtf8(L"Caf\u00E9 \U0001F600"),
            "Caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(WideToUtf8(nullptr), std::nullopt);
  const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'\0'};
  EXPECT_EQ(WideToUtf8(surrogate), std::nullopt);
}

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
