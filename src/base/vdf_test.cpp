/*
 * Checks the reader and the library list built on it, from well-formed text to text that is cut
 * off or nested far beyond the depth limit. Broken input must still yield the folders read before
 * the break.
 */
#include "base/vdf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace stickwise {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(VdfTest, ReadsNestedBlocksEscapesAndComments) {
  VdfNode root = ReadVdf(R"(// written by Steam
"libraryfolders"
{
	"0"
	{
		"path"		"/home/me/.local/share/Steam"
		"label"		"say \"hi\"\\there"
		"apps" { "223750" "123" }
	}
	bare	word
}
)");
  // The text spells this key in lower case; the lookup must find it all the same.
  const VdfNode* libraries = root.Block("LibraryFolders");
  ASSERT_NE(libraries, nullptr);
  const VdfNode* first = libraries->Block("0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Text("path"), "/home/me/.local/share/Steam");
  EXPECT_EQ(first->Text("label"), "say \"hi\"\\there");
  EXPECT_EQ(first->Block("apps")->Text("223750"), "123");
  EXPECT_EQ(libraries->Text("bare"), "word");
  EXPECT_EQ(libraries->Text("missing"), std::nullopt);
}

TEST(VdfTest, LibraryFoldersInBothFormsAndBrokenFiles) {
  struct Case {
    const char* text;
    std::vector<std::string> folders;
  } cases[] = {
      {R"("libraryfolders" { "0" { "path" "/a" } "1" { "path" "/mnt/b" } })",
       {"/a", "/mnt/b"}},
      // The older form: numbered keys holding the folder itself.
      {R"("LibraryFolders" { "TimeNextStatsReport" "1" "1" "/mnt/old" })",
       {"/mnt/old"}},
      // Cut off in the middle: what came before still counts.
      {R"("libraryfolders" { "0" { "path" "/a" } "1" { "pa)", {"/a"}},
      {"", {}},
      {"}}}}{{{\"", {}},
      {R"("something else" { "0" { "path" "/a" } })", {}},
  };
  // The cut-off case ends inside a key, so its second block exists but has no path and adds no
  // folder. The case that begins with closing braces ends at its first character, which closes the
  // root.
  for (const Case& c : cases) {
    EXPECT_EQ(SteamLibraryFolders(c.text), c.folders) << c.text;
  }
}

TEST(VdfTest, DeepNestingStopsWithoutExhaustingTheStack) {
  std::string text = "\"libraryfolders\" { \"0\" { \"path\" \"/a\" } ";
  for (int i = 0; i < 100000; ++i) text += "\"k\" { ";
  // Reading stops after 62 of the "k" blocks, at depth 64, yet the path stored before them
  // survives.
  EXPECT_THAT(SteamLibraryFolders(text), ElementsAre("/a"));
  // No key precedes the first brace here, so nothing is read at all.
  EXPECT_THAT(SteamLibraryFolders(std::string(100000, '{')), IsEmpty());
}

}  // namespace
}  // namespace stickwise
