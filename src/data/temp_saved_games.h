// For tests: a Saved Games folder under the system's temporary folder,
// removed with all it holds when the test ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/temp_dir.h"

namespace stickwise {

class TempSavedGames {
 public:
  TempSavedGames() : path_(MakeTempFolder("stickwise-sg-")) {}
  ~TempSavedGames() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempSavedGames(const TempSavedGames&) = delete;
  TempSavedGames& operator=(const TempSavedGames&) = delete;

  const std::string& path() const { return path_; }
  // `relative` ("a/b") below the folder, with the platform's separators.
  std::string operator/(std::string_view relative) const {
    return NativePath(path_ + "/" + std::string(relative));
  }
  std::string Input() const { return *this / "Config/Input"; }

  // Writes a file at `relative` below the folder (folders created).
  void Put(std::string_view relative, std::string_view contents = "") const {
    std::string full = *this / relative;
    std::filesystem::create_directories(
        std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << contents;
  }
  // Creates the folder Config/Input/<name>/joystick.
  void Aircraft(std::string_view name) const {
    std::filesystem::create_directories(Input() + "/" + std::string(name) +
                                        "/joystick");
  }

 private:
  std::string path_;
};

}  // namespace stickwise
