/*
 * Runs the lookup and content-type functions on the table linked into the test, with no fixture.
 * The tests therefore also check the page's build: a renamed asset, a second script or a missing
 * picture fails here.
 */
#include "shells/page_files.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>

namespace stickwise {
namespace {

TEST(PageFilesTest, RootAndIndexServeTheSamePage) {
  auto root = ServePageFile("/");
  auto index = ServePageFile("/index.html");
  ASSERT_TRUE(root && index);
  EXPECT_EQ(root->body, index->body);
  EXPECT_EQ(root->content_type, "text/html; charset=utf-8");
  // The query is cut off first, which leaves "/".
  EXPECT_TRUE(ServePageFile("/?token=abc"));
}

TEST(PageFilesTest, UnknownPathsFail) {
  // Paths are compared as they stand: only "/" maps to the index, so the empty path finds nothing,
  // and ".." is not resolved.
  for (const char* path :
       {"/nope.js", "/index.htm", "", "/assets/", "/../index.html"}) {
    EXPECT_FALSE(ServePageFile(path)) << path;
  }
}

// The page shell: language, title, icon, viewport, exactly one module
// script and one stylesheet under /assets/, a body holding only #root.
TEST(PageFilesTest, IndexHasTheShellThePageNeeds) {
  std::string html = ServePageFile("/index.html")->body;
  EXPECT_TRUE(RE2::PartialMatch(html, R"(<html lang="en">)"));
  EXPECT_TRUE(RE2::PartialMatch(html, R"(<meta charset="UTF-8")"));
  EXPECT_TRUE(RE2::PartialMatch(html, R"(<title>Stickwise</title>)"));
  EXPECT_TRUE(
      RE2::PartialMatch(html, R"(<link rel="icon"[^>]*href="/favicon.svg")"));
  EXPECT_TRUE(RE2::PartialMatch(
      html, R"(<meta name="viewport" content="width=device-width)"));
  // Only white space may surround the root element, so a script placed in the body fails this.
  EXPECT_TRUE(RE2::PartialMatch(
      html, R"((?s)<body>\s*<div id="root"></div>\s*</body>)"));
  std::string rest = html;
  int scripts = 0, styles = 0;
  // A view into `rest` that FindAndConsume moves past each match, so the loop visits every script
  // once and ends when none is left.
  re2::StringPiece in(rest);
  std::string src;
  while (RE2::FindAndConsume(
      &in, R"re(<script type="module"[^>]*src="(/assets/[^"]+\.js)")re",
      &src)) {
    ++scripts;
    EXPECT_TRUE(ServePageFile(src)) << src;
    EXPECT_EQ(ServePageFile(src)->content_type,
              "text/javascript; charset=utf-8");
  }
  in = re2::StringPiece(rest);
  // The search starts again from the top of the page, because the script loop has moved `in` past
  // the last script and a stylesheet may stand before it.
  while (RE2::FindAndConsume(
      &in, R"re(<link rel="stylesheet"[^>]*href="(/assets/[^"]+\.css)")re",
      &src)) {
    ++styles;
    EXPECT_EQ(ServePageFile(src)->content_type, "text/css; charset=utf-8");
  }
  EXPECT_EQ(scripts, 1);
  EXPECT_EQ(styles, 1);
}

TEST(PageFilesTest, IconAndDevicePicturesAreEmbedded) {
  auto paths = PageFilePaths();
  for (const char* path :
       {"/favicon.svg", "/devices/Logitech-G-X56-stick-TOP.png",
        "/devices/Logitech-G-X56-stick-SIDE.png",
        "/devices/Logitech-G-X56-throttle-TOP.png",
        "/devices/Logitech-G-X56-throttle-side.png"}) {
    // The match is exact, letter case included: "SIDE" and "side" are different paths.
    EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
  }
  EXPECT_EQ(ServePageFile("/favicon.svg")->content_type, "image/svg+xml");
  auto png = ServePageFile("/devices/Logitech-G-X56-stick-TOP.png");
  ASSERT_TRUE(png);
  // A PNG file starts with the byte 0x89, then these three letters, so the check skips the first
  // byte.
  EXPECT_EQ(png->body.substr(1, 3), "PNG");
}

TEST(PageFilesTest, ContentTypes) {
  // Extensions match in lower case only.
  EXPECT_EQ(ContentTypeFor("/a/b.JS"), "application/octet-stream");
  EXPECT_EQ(ContentTypeFor("/x.png"), "image/png");
  // The dot is in the folder's name, so the file has no extension.
  EXPECT_EQ(ContentTypeFor("/dir.v1/file"), "application/octet-stream");
}

}  // namespace
}  // namespace stickwise
