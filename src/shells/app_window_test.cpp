/*
 * Checks which browser is chosen and how its command line is written, with no need of a Windows
 * system: paths are plain strings and a lambda stands in for the file check. Places() supplies one
 * set of browser locations, which tests adjust on their own copy. Quoting is checked by a round
 * trip, in which SplitArguments takes apart what QuoteWindowsArgument and WindowsCommandLine put
 * together.
 */
#include "shells/app_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace stickwise {
namespace {

using ::testing::ElementsAre;

constexpr char kUrl[] = "http://127.0.0.1:4711/?token=abc";
constexpr char kUserEdge[] = "C:\\Users\\Ann\\AppData\\Local\\Edge\\msedge.exe";
constexpr char kMachineEdge[] =
    "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
constexpr char kProgramFilesEdge[] =
    "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe";

BrowserPlaces Places() {
  BrowserPlaces places;
  // One path is quoted and the other bare, and below one folder ends with a backslash and the
  // other does not, so both forms of each input are covered.
  places.edge_app_paths = {std::string("\"") + kUserEdge + "\"", kMachineEdge};
  places.program_files = {"C:\\Program Files (x86)", "C:\\Program Files\\"};
  places.local_app_data = "C:\\Users\\Ann\\AppData\\Local";
  return places;
}

TEST(AppWindowLaunchTest, EdgeIsLookedForInTheAppPathsThenTheProgramFolders) {
  // kMachineEdge is expected twice, once from its App Paths entry and once built from the first
  // program folder. Duplicates are kept, as they cost only a second existence check.
  EXPECT_THAT(
      EdgeCandidates(Places()),
      ElementsAre(kUserEdge, kMachineEdge, kMachineEdge, kProgramFilesEdge));
}

TEST(AppWindowLaunchTest, ChoosesTheOverrideThenEdgeThenTheDefaultBrowser) {
  struct Case {
    const char* what;
    std::optional<std::string> override_command;
    std::set<std::string> existing;
    BrowserLaunch::Kind kind;
    std::string program;
  };
  const Case cases[] = {
      {"the override wins over an installed Edge",
       "C:\\stub\\browser.exe",
       {kUserEdge},
       BrowserLaunch::Kind::kProgram,
       "C:\\stub\\browser.exe"},
      {"an empty override is no override",
       "",
       {kUserEdge},
       BrowserLaunch::Kind::kProgram,
       kUserEdge},
      {"the current user's Edge comes first",
       std::nullopt,
       {kUserEdge, kProgramFilesEdge},
       BrowserLaunch::Kind::kProgram,
       kUserEdge},
      {"a registered Edge that is gone is passed over",
       std::nullopt,
       {kProgramFilesEdge},
       BrowserLaunch::Kind::kProgram,
       kProgramFilesEdge},
      {"without Edge, the default browser",
       std::nullopt,
       {},
       BrowserLaunch::Kind::kDefaultBrowser,
       ""},
  };
  for (const Case& c : cases) {
    BrowserPlaces places = Places();
    places.override_command = c.override_command;
    // The row's set plays the file system: a candidate exists only if it is listed there.
    BrowserLaunch launch = ChooseBrowser(
        kUrl, places,
        [&](const std::string& path) { return c.existing.count(path) > 0; });
    EXPECT_EQ(launch.kind, c.kind) << c.what;
    EXPECT_EQ(launch.program, c.program) << c.what;
  }
}

TEST(AppWindowLaunchTest, OverrideGetsTheAddressAlone) {
  BrowserPlaces places = Places();
  places.override_command = "stub.exe";
  // Every path is said to exist, so Edge would be chosen if the override were passed over.
  BrowserLaunch launch =
      ChooseBrowser(kUrl, places, [](const std::string&) { return true; });
  EXPECT_THAT(launch.arguments, ElementsAre(kUrl));
  // ShowPage takes an empty profile folder to mean the override was used, and then does not fall
  // back to the default browser when the start fails.
  EXPECT_EQ(launch.profile_folder, "");
}

TEST(AppWindowLaunchTest, EdgeShowsAnAppWindowWithItsOwnProfile) {
  BrowserLaunch launch = ChooseBrowser(
      kUrl, Places(),
      [](const std::string& path) { return path == kMachineEdge; });
  const std::string profile =
      "C:\\Users\\Ann\\AppData\\Local\\Stickwise\\browser";
  EXPECT_EQ(launch.profile_folder, profile);
  EXPECT_THAT(
      launch.arguments,
      ElementsAre(std::string("--app=") + kUrl, "--user-data-dir=" + profile,
                  "--no-first-run", "--no-default-browser-check",
                  "--window-size=1440,960",
                  "--disable-background-timer-throttling",
                  "--disable-renderer-backgrounding",
                  "--disable-backgrounding-occluded-windows"));
}

// How a program's C runtime splits its command line (the rules of
// CommandLineToArgvW for the arguments after the program name).
std::vector<std::string> SplitArguments(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return out;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      // Backslashes are counted first because their meaning depends on what follows. Before a
      // double quote each pair gives one backslash, and an odd one left over makes the quote
      // literal: five and a quote give two backslashes and a quote. An even count leaves the quote
      // to open or close a quoted stretch.
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, '\\');
        // After a run of backslashes the next character may be an unquoted blank, which ends the
        // argument and must not be taken into it.
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')))
          argument += line[i++];
      }
    }
    // An argument written as two double quotes is pushed as an empty string, whereas trailing
    // blanks return above without adding one.
    out.push_back(argument);
  }
}

TEST(AppWindowLaunchTest, ArgumentsSurviveTheCommandLine) {
  const std::vector<std::string> arguments = {
      "plain",
      "",
      "two words",
      "C:\\Program Files\\",
      "C:\\no spaces\\",
      "say \"hi\"",
      "a\\\\\"b",
      "\\\\server\\share\\",
      "tab\there",
      "--user-data-dir=C:\\Users\\Ann Lee\\AppData\\Local\\Stickwise\\browser",
      "\"",
      "\\",
  };
  for (const std::string& argument : arguments) {
    EXPECT_THAT(SplitArguments(QuoteWindowsArgument(argument)),
                ElementsAre(argument))
        << QuoteWindowsArgument(argument);
  }
  EXPECT_EQ(QuoteWindowsArgument("plain"), "plain");
  // The last backslash is doubled, or it would escape the closing quote and run the argument into
  // the next.
  EXPECT_EQ(QuoteWindowsArgument("C:\\a b\\"), "\"C:\\a b\\\\\"");
  const std::string line = WindowsCommandLine(kProgramFilesEdge, arguments);
  // The 3 counts the two quotes and the space after the program name.
  EXPECT_EQ(line.substr(0, std::string(kProgramFilesEdge).size() + 3),
            std::string("\"") + kProgramFilesEdge + "\" ");
  // Skips the quoted program name, which is read by other rules than SplitArguments follows.
  EXPECT_EQ(
      SplitArguments(line.substr(std::string(kProgramFilesEdge).size() + 2)),
      arguments);
}

}  // namespace
}  // namespace stickwise
