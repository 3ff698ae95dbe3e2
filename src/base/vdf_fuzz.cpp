// libFuzzer target: Steam's library list as anyone may have edited it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/vdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  stickwise::ReadVdf(text);
  stickwise::SteamLibraryFolders(text);
  return 0;
}
