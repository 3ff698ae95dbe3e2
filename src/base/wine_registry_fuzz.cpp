// libFuzzer target: a Wine prefix's registry files as anyone may have
// edited them; every key found must open and enumerate.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/wine_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  stickwise::WineRegistry registry(text, text);
  for (auto hive : {stickwise::RegistryHive::kCurrentUser,
                    stickwise::RegistryHive::kLocalMachine}) {
    auto key = registry.Open(hive, "Software\\Eagle Dynamics\\DCS World");
    if (key.ok()) (*key)->StringValue("Path");
    auto root = registry.Open(hive, "");
    if (!root.ok()) __builtin_trap();  // the root is always there
    auto count = (*root)->SubKeyCount();
    for (int64_t i = 0; count.ok() && i < *count && i < 64; ++i) {
      auto name = (*root)->SubKeyName(i);
      if (!name.ok() || !(*root)->OpenSubKey(*name).ok()) __builtin_trap();
    }
  }
  return 0;
}
