// Fuzz target: the command-line parser and the key index never crash and
// stay linear on any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/command.h"
#include "data/command_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<stickwise::Command> commands = stickwise::ParseCommandLines(text);
  stickwise::KeyIndex index = stickwise::BuildKeyIndex({text});
  commands = stickwise::ApplyStockKeys(std::move(commands), index);
  (void)stickwise::CategoryList(commands);
  (void)stickwise::ExternalProfileReferences(text);
  return 0;
}
