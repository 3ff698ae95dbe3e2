/*
 * Checks the shell functions against real files and a stub opener process, then the shell commands
 * against a fake. The file tests use a fixture that gives each one its own temporary folder. URL,
 * download and scripted dialog tests call the functions directly, while the last test sends JSON
 * through the command table into FakeShell and looks at both the dumped answer and what the fake
 * recorded.
 */
#include "native/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "native/dispatch.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that the bytes are compared unchanged. A file that cannot be opened yields an
// empty string, which makes a comparison with expected text fail.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("stickwise-shell-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a crashed run with the same process id may have left. The folder is not created
    // here: tests that write into it directly do so first, and the download test relies on
    // SaveDownload to make it.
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
  // The opener refuses the address itself, so callers that skip IsOpenableUrl are covered too.
  EXPECT_EQ(LaunchUrlOpener("file:///etc/passwd").error(),
            "file:///etc/passwd is not a web, mailto or tel address");
}

// An opener that finds no browser (xdg-open's exit status) is a failure the
// page and the command line can report, not a silent success.
TEST_F(ShellTest, TheOpenersExitStatusDecides) {
  fs::create_directories(dir_);
  fs::path opener = dir_ / "xdg-open";
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // With the test folder as the whole PATH, only the stub can be found as xdg-open. The stub still
  // runs because it names /bin/sh in full and uses nothing but echo and exit, which are built into
  // the shell.
  setenv("PATH", dir_.c_str(), 1);
  for (int exit_code : {0, 3}) {
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run. The second pass truncates and rewrites the same file with exit status 3.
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
  // The environment belongs to the whole process, so later tests would otherwise search the
  // removed folder.
  setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(ShellTest, DownloadsNeverOverwriteAndRefuseOtherFolders) {
  auto first = SaveDownload(dir_.string(), "Stick.diff.lua", "one");
  auto second = SaveDownload(dir_.string(), "Stick.diff.lua", "two");
  auto third = SaveDownload(dir_.string(), "Stick.diff.lua", "three");
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(*first, (dir_ / "Stick.diff.lua").string());
  // The number goes before the first dot, not the last: "Stick (2).diff.lua" rather than
  // "Stick.diff (2).lua", which keeps the double extension whole.
  EXPECT_EQ(*second, (dir_ / "Stick (2).diff.lua").string());
  EXPECT_EQ(*third, (dir_ / "Stick (3).diff.lua").string());
  EXPECT_EQ(Slurp(*first), "one");
  EXPECT_EQ(Slurp(*third), "three");
  // A backslash is refused as well as a slash, even though it is an ordinary file name character
  // on Linux.
  for (const char* name : {"../x.lua", "a/b.lua", "a\\b.lua", ""}) {
    auto refused = SaveDownload(dir_.string(), name, "x");
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error(), std::string(name) + " is not a plain file name");
  }
}

TEST_F(ShellTest, ScriptedDialogsAnswerInOrderThenRunOut) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "answers.json") << R"(["/tmp/a", null, "/tmp/b"])";
  auto dialogs = ScriptedDialogs::Load((dir_ / "answers.json").string());
  ASSERT_TRUE(dialogs) << dialogs.error();
  EXPECT_EQ(*(*dialogs)->Next(), std::optional<std::string>("/tmp/a"));
  // A null in the script is a successful answer holding no path, distinct from the error that
  // follows once the three entries are used up.
  EXPECT_EQ(*(*dialogs)->Next(), std::nullopt);
  EXPECT_EQ(*(*dialogs)->Next(), std::optional<std::string>("/tmp/b"));
  EXPECT_EQ((*dialogs)->Next().error(), "no scripted dialog answer is left");

  std::ofstream(dir_ / "bad.json") << R"({"a": 1})";
  auto bad = ScriptedDialogs::Load((dir_ / "bad.json").string());
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("must hold a JSON array of paths and nulls"),
            std::string::npos);
  EXPECT_FALSE(ScriptedDialogs::Load((dir_ / "missing.json").string()));
}

// A shell whose dialogs answer from a script, reached through the table.
class FakeShell : public Shell {
 public:
  std::string Kind() const override { return "window"; }
  bool HasNativeDialogs() const override { return true; }
  Result<std::optional<std::string>> SaveDialog(
      const SaveDialogOptions& options) override {
    last_save = options;
    return std::optional<std::string>("/saved/here.diff.lua");
  }
  Result<std::optional<std::string>> OpenDialog(
      const OpenDialogOptions&) override {
    // Success with an empty optional, which the command must pass on as JSON null and not as an
    // error.
    return std::optional<std::string>();
  }
  Status OpenUrl(const std::string& url) override {
    if (!IsOpenableUrl(url))
      return Error(url + " is not a web, mailto or tel address");
    opened = url;
    return Ok();
  }
  Result<std::string> Download(const std::string& name,
                               const std::string&) override {
    return "/downloads/" + name;
  }
  SaveDialogOptions last_save;
  std::string opened;
};

TEST(ShellCommandsTest, CommandsReachTheShell) {
  FakeShell shell;
  CommandTable table;
  RegisterShellCommands(table, shell);
  EXPECT_EQ(table.Invoke("shell.info", {})->dump(),
            R"({"kind":"window","nativeDialogs":true})");
  // The extra braces make "filters" an array holding one object; with one pair fewer the name and
  // extensions would form the object directly.
  Json save = {{"title", "Save profile"},
               {"defaultPath", "/x/Stick.diff.lua"},
               {"filters", {{{"name", "Profiles"}, {"extensions", {"lua"}}}}}};
  EXPECT_EQ(table.Invoke("shell.save_dialog", save)->dump(),
            R"("/saved/here.diff.lua")");
  // Shows that the camel-case JSON key defaultPath lands in the default_path field.
  EXPECT_EQ(shell.last_save.default_path, "/x/Stick.diff.lua");
  ASSERT_EQ(shell.last_save.filters.size(), 1u);
  EXPECT_EQ(shell.last_save.filters[0].extensions[0], "lua");
  EXPECT_EQ(table.Invoke("shell.open_dialog", {{"title", "Pick"}})->dump(),
            "null");
  EXPECT_EQ(table.Invoke("shell.open_url", {{"url", "tel:1"}})->dump(), "null");
  EXPECT_EQ(table.Invoke("shell.open_url", {{"url", "file:///x"}}).error(),
            "file:///x is not a web, mailto or tel address");
  EXPECT_EQ(
      table
          .Invoke("shell.download", {{"fileName", "a.lua"}, {"contents", "x"}})
          ->dump(),
      R"("/downloads/a.lua")");
}

}  // namespace
}  // namespace stickwise
