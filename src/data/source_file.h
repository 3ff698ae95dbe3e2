// One input file of an installation: its relative path and a way to read its
// text on demand. Nothing is cached: every text() call reads again, so a
// file edited while the program runs is seen fresh.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/result.h"

namespace stickwise {

class SourceFile {
 public:
  using Reader = std::function<Result<std::string>()>;

  // `path`: below the folder that was listed, starting with that folder's own
  // name, "/" separators, letter case as on disk.
  SourceFile(std::string path, Reader reader)
      : path_(std::move(path)),
        reader_(std::make_shared<Reader>(std::move(reader))) {}

  const std::string& path() const { return path_; }

  // The whole file as text, or the reader's failure message.
  Result<std::string> text() const { return (*reader_)(); }

  // A file whose text is held in memory (tests, generated data).
  static SourceFile InMemory(std::string path, std::string text) {
    return SourceFile(
        std::move(path),
        [t = std::move(text)]() -> Result<std::string> { return t; });
  }

 private:
  std::string path_;
  std::shared_ptr<Reader> reader_;  // shared: copies are cheap
};

}  // namespace stickwise
