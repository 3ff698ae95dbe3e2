// The page's files, embedded in the program Brotli-compressed and served
// decompressed with the content type of their extension.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stickwise {

struct EmbeddedFile {
  const char* path;  // absolute URL path, "/index.html"
  const unsigned char* data;
  size_t size;           // compressed
  size_t original_size;  // decompressed
};

namespace page_data {
extern const EmbeddedFile kFiles[];
extern const size_t kFileCount;
}  // namespace page_data

struct PageFile {
  std::string content_type;
  std::string body;
};

// The file at `path` ("/" is "/index.html"; a query string is ignored), or
// nothing when the table has no such path.
std::optional<PageFile> ServePageFile(std::string_view path);

// Every embedded path, for tests and diagnostics.
std::vector<std::string> PageFilePaths();

// "text/html; charset=utf-8" for "x.html" and so on; "application/octet-stream"
// for an extension not known.
std::string ContentTypeFor(std::string_view path);

// The content-security policy every page response carries: the page's own
// scripts and styles, and data: images.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; "
    "img-src 'self' data:; connect-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace stickwise
