// Fuzz target: the command-definitions parser never crashes and stays
// linear on any text; keys derived with its symbols are well formed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/command_defs.h"
#include "data/derivation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  stickwise::CommandSymbols symbols = stickwise::ParseCommandDefs(text);
  (void)stickwise::ParseCommandGlobals(text);
  stickwise::DerivedKeys derived =
      stickwise::DeriveKeys(text, symbols, stickwise::ParseDevices(text));
  for (const auto& [name, key] : derived.by_name) {
    if (key.empty() || (key[0] != 'a' && key[0] != 'd')) __builtin_trap();
  }
  return 0;
}
