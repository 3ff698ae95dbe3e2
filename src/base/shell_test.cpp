/*
 * Tests the shell services against real files, child processes and signal masks. The opener tests
 * put a fake xdg-open script on PATH, so no browser starts, and must put PATH back for tests that
 * follow in the same process. The download tests read back what reached the disk, and the
 * full-disk test skips where no small disk can be mounted.
 */
#include "base/shell.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/platform.h"
#include "base/small_disk.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives a test its own folder path, made from the process id and the test's name so that parallel
// runs do not collide. SetUp clears leftovers but does not create the folder: a test that writes
// there directly creates it first, while SaveDownload is left to make it.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("stickwise-shell-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST(ShellUrlTest, OnlyWebMailAndPhoneAddressesOpen) {
  struct Case {
    const char* url;
    bool openable;
  } cases[] = {
      {"https://www.example.com/shop", true},
      {"HTTP://x.y", true},
      {"mailto:help@example.com", true},
      {"tel:+4412345", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"stickwise://app/", false},
      {"", false},
      {"https:", false},
      {"ftp://x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << c.url;
  }
  EXPECT_EQ(LaunchUrlOpener("file:///etc/passwd").error(),
            "file:///etc/passwd is not a web, mailto or tel address");
}

// An opener that finds no browser (xdg-open's exit status) is a failure the
// page and the command line can report, not a silent success.
TEST_F(ShellTest, TheOpenersExitStatusDecides) {
  if (kOnWindows) GTEST_SKIP() << "xdg-open is the Linux desktop's opener";
  fs::create_directories(dir_);
  fs::path opener = dir_ / "xdg-open";
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // This PATH holds nothing but the fake opener, which suffices because the script names /bin/sh
  // in full and uses just the shell's echo and exit.
  SetEnvironmentValue("PATH", dir_.string());
  for (int exit_code : {0, 3}) {
    std::ofstream(opener) << "#!/bin/sh\necho noise >&2\nexit " << exit_code
                          << "\n";
    fs::permissions(opener, fs::perms::owner_all);
    Status opened = LaunchUrlOpener("https://example.com/");
    if (exit_code == 0) {
      EXPECT_TRUE(opened) << opened.error();
    } else {
      EXPECT_EQ(opened.error(),
                "no browser could be opened on https://example.com/");
    }
  }
  SetEnvironmentValue("PATH", saved_path);
}

#ifndef _WIN32
// Browser mode blocks SIGINT and SIGTERM for its watcher thread; the browser
// it starts must not inherit that, or Ctrl+C could never stop it.
TEST_F(ShellTest, TheOpenerStartsWithNoSignalBlocked) {
  fs::create_directories(dir_);
  const fs::path opener = dir_ / "xdg-open";
  const fs::path seen = dir_ / "mask";
  // $$ is the script's own shell, so grep reports the mask of that shell. The result goes to a
  // file because the opener's standard output is /dev/null.
  std::ofstream(opener) << "#!/bin/sh\ngrep '^SigBlk' /proc/$$/status > '"
                        << seen.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  SetEnvironmentValue("PATH", dir_.string() + ":/usr/bin:/bin");
  sigset_t stops;
  sigset_t before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  // A spawned child inherits the calling thread's mask by default, so blocking here shows whether
  // LaunchUrlOpener resets it. Mask and PATH are restored before the ASSERT, which would return
  // early.
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  Status opened = LaunchUrlOpener("https://example.com/");
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  SetEnvironmentValue("PATH", saved_path);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(Slurp(seen), "SigBlk:\t0000000000000000\n");
}
#endif

TEST_F(ShellTest, DownloadsNeverOverwriteAndRefuseOtherFolders) {
  auto first = SaveDownload(dir_.string(), "Stick.diff.lua", "one");
  auto second = SaveDownload(dir_.string(), "Stick.diff.lua", "two");
  auto third = SaveDownload(dir_.string(), "Stick.diff.lua", "three");
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(*first, (dir_ / "Stick.diff.lua").string());
  EXPECT_EQ(*second, (dir_ / "Stick (2).diff.lua").string());
  EXPECT_EQ(*third, (dir_ / "Stick (3).diff.lua").string());
  EXPECT_EQ(Slurp(*first), "one");
  EXPECT_EQ(Slurp(*third), "three");
  for (const char* name : {"../x.lua", "a/b.lua", "a\\b.lua", ""}) {
    auto refused = SaveDownload(dir_.string(), name, "x");
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error(), std::string(name) + " is not a plain file name");
  }
}

TEST(DownloadTest, AFullDiskLeavesNoFileBehind) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  // Written while there is room, so the next download finds its name taken as well as the disk
  // full.
  ASSERT_TRUE(SaveDownload(disk.path(), "Stick.diff.lua", "kept"));
  ASSERT_TRUE(disk.Fill());
  auto refused =
      SaveDownload(disk.path(), "Stick.diff.lua", std::string(20000, 'x'));
  ASSERT_FALSE(refused);
  // The error names the plain path, not "Stick (2).diff.lua": the temporary write fails before any
  // rename is tried.
  EXPECT_EQ(refused.error(), disk / "Stick.diff.lua: No space left on device");
  // Neither an empty "Stick (2).diff.lua" nor a temporary file.
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"Stick.diff.lua"});
  EXPECT_EQ(Slurp(disk / "Stick.diff.lua"), "kept");
}

TEST_F(ShellTest, ScriptedDialogsAnswerInOrderThenRunOut) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "answers.json") << R"(["/tmp/a", null, "/tmp/b"])";
  auto dialogs = ScriptedDialogs::Load((dir_ / "answers.json").string());
  ASSERT_TRUE(dialogs) << dialogs.error();
  // The inner star opens the Result of Load, the outer one the Result of Next. A null entry is
  // thus a success holding nullopt, unlike the error once the list is used up.
  EXPECT_EQ(*(*dialogs)->Next(), std::optional<std::string>("/tmp/a"));
  EXPECT_EQ(*(*dialogs)->Next(), std::nullopt);
  EXPECT_EQ(*(*dialogs)->Next(), std::optional<std::string>("/tmp/b"));
  EXPECT_EQ((*dialogs)->Next().error(), "no scripted dialog answer is left");

  // Valid JSON of the wrong shape, so the array check rejects it, not the parser.
  std::ofstream(dir_ / "bad.json") << R"({"a": 1})";
  auto bad = ScriptedDialogs::Load((dir_ / "bad.json").string());
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("must hold a JSON array of paths and nulls"),
            std::string::npos);
  EXPECT_FALSE(ScriptedDialogs::Load((dir_ / "missing.json").string()));
}

}  // namespace
}  // namespace stickwise
