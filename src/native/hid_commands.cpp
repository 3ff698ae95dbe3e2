/*
 * Fills the command table with fixed answers; the handlers ignore their arguments and keep no
 * state.
 */
#include "native/hid_commands.h"

#include "native/dispatch.h"

namespace stickwise {

void RegisterHidCommands(CommandTable& table) {
  const std::vector<ArgSpec> kPath = {{"path", ArgType::kString}};
  table.Add("hid_list", {},
            [](const Args&) -> Result<Json> { return Json::array(); });
  table.Add("hid_open", kPath, [](const Args&) -> Result<Json> {
    return Error("controller support is not built in");
  });
  table.Add("hid_descriptor", kPath, [](const Args&) -> Result<Json> {
    return Error("that device is not open");
  });
  table.Add("hid_read", kPath, [](const Args&) -> Result<Json> {
    return Error("that device is not open");
  });
  // Closing answers null whatever the path, so a caller that tidies up after a failed open gets no
  // second error.
  table.Add("hid_close", kPath,
            [](const Args&) -> Result<Json> { return Json(nullptr); });
}

}  // namespace stickwise
