/*
 * Drives the shell commands through the table with a fake shell that records the opened address
 * and can switch its native dialogs off. The tests check that a folder request goes to the native
 * dialog or back to the page, and that a refused address comes back as the command's error.
 */
#include "bridge/shell_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace stickwise {
namespace {

// A shell whose dialogs answer from a script, reached through the table.
class FakeShell : public Shell {
 public:
  std::string Kind() const override { return "window"; }
  bool HasNativeDialogs() const override { return native; }
  Result<std::optional<std::string>> SaveDialog(
      const SaveDialogOptions&) override {
    return std::optional<std::string>("/saved/here.diff.lua");
  }
  Result<std::optional<std::string>> OpenDialog(
      const OpenDialogOptions&) override {
    // An empty optional is a successful answer meaning that the dialog was cancelled, not an
    // error.
    return std::optional<std::string>();
  }
  Status OpenUrl(const std::string& url) override {
    // Calls IsOpenableUrl itself, so the test covers which addresses pass; `opened` is set only
    // for those.
    if (!IsOpenableUrl(url))
      return Error(url + " is not a web, mailto or tel address");
    opened = url;
    return Ok();
  }
  Result<std::string> Download(const std::string& name,
                               const std::string&) override {
    return "/downloads/" + name;
  }
  std::string opened;
  bool native = true;
};

}  // namespace

TEST(ShellCommandsTest, TheProgramDecidesWhoAsksForAFolder) {
  FakeShell shell;
  CommandTable table;
  RegisterShellCommands(table, shell);
  // A native dialog that was cancelled.
  EXPECT_EQ(table.Invoke("shell.ask_folder", {{"title", "Pick"}})->dump(),
            R"({"path":null,"pageAsks":null})");
  // The handler holds a reference to the shell, so the flag counts from the next call without
  // registering again.
  shell.native = false;
  EXPECT_EQ(table.Invoke("shell.ask_folder", {{"title", "Pick"}})->dump(),
            R"({"path":null,"pageAsks":{"kind":"folder","title":"Pick",)"
            R"("defaultPath":""}})");
}

TEST(ShellCommandsTest, OnlyWebMailAndPhoneAddressesAreOpened) {
  FakeShell shell;
  CommandTable table;
  RegisterShellCommands(table, shell);
  EXPECT_EQ(table.Invoke("shell.open_url", {{"url", "tel:1"}})->dump(), "null");
  EXPECT_EQ(shell.opened, "tel:1");
  EXPECT_EQ(table.Invoke("shell.open_url", {{"url", "file:///x"}}).error(),
            "file:///x is not a web, mailto or tel address");
}

}  // namespace stickwise
