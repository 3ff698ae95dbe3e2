// Fuzz target: template expansion and the bind-template parser never crash
// and stay linear on any text, and what they generate parses as commands.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/command_loader.h"
#include "data/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  stickwise::BindTemplates templates = stickwise::ParseBindTemplates(text);
  templates.emplace("MISC", "UFC");
  std::string lines = stickwise::ExpandTemplates(text, templates);
  (void)stickwise::ParseCommandLines(lines);
  return 0;
}
