/*
 * Finds a request path in the embedded table by a linear search and decompresses the match afresh
 * on each call, so no result is cached. The table is only read. The content type comes from the
 * path's extension alone, never from the bytes.
 */
#include "shells/page_files.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace stickwise {
namespace {

// A dot before the last slash belongs to a folder: in "/dir.v1/file" the dot is at 4 and the slash
// at 7, so the answer is empty.
std::string_view ExtensionOf(std::string_view path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos ||
      (slash != std::string_view::npos && dot < slash)) {
    return {};
  }
  return path.substr(dot + 1);
}

}  // namespace

std::string ContentTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12>
      kTypes = {{{"html", "text/html; charset=utf-8"},
                 {"js", "text/javascript; charset=utf-8"},
                 {"mjs", "text/javascript; charset=utf-8"},
                 {"css", "text/css; charset=utf-8"},
                 {"svg", "image/svg+xml"},
                 {"png", "image/png"},
                 {"json", "application/json"},
                 {"ico", "image/x-icon"},
                 {"woff2", "font/woff2"},
                 {"txt", "text/plain; charset=utf-8"},
                 {"map", "application/json"},
                 {"webp", "image/webp"}}};
  std::string_view ext = ExtensionOf(path);
  // The comparison is case-sensitive, so "JS" falls through to the default.
  for (const auto& [known, type] : kTypes) {
    if (ext == known) return std::string(type);
  }
  return "application/octet-stream";
}

std::optional<PageFile> ServePageFile(std::string_view path) {
  size_t query = path.find_first_of("?#");
  // This cut must come before the "/" test: "/?token=abc" becomes "/" and then "/index.html".
  if (query != std::string_view::npos) path = path.substr(0, query);
  if (path == "/") path = "/index.html";
  for (size_t i = 0; i < page_data::kFileCount; ++i) {
    const EmbeddedFile& file = page_data::kFiles[i];
    if (path != file.path) continue;
    std::string body(file.original_size, '\0');
    // On the way in this is the room in `body`, on the way out the bytes written. An
    // `original_size` below the real length makes the decoder fail.
    size_t size = body.size();
    if (BrotliDecoderDecompress(file.size, file.data, &size,
                                reinterpret_cast<uint8_t*>(body.data())) !=
        BROTLI_DECODER_RESULT_SUCCESS) {
      // To the caller, data that won't decode looks the same as an unknown path.
      return std::nullopt;
    }
    body.resize(size);
    return PageFile{ContentTypeFor(path), std::move(body)};
  }
  return std::nullopt;
}

std::vector<std::string> PageFilePaths() {
  std::vector<std::string> paths;
  for (size_t i = 0; i < page_data::kFileCount; ++i) {
    paths.emplace_back(page_data::kFiles[i].path);
  }
  return paths;
}

}  // namespace stickwise
