// Fuzz target: the devices parser never crashes and stays linear on any
// text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/command_defs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)stickwise::ParseDevices(text);
  return 0;
}
