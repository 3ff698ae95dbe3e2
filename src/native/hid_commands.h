// The five controller commands. Until controller access is built in, they
// answer as a platform without the HID library does: no controllers listed,
// nothing can be opened.
#pragma once

namespace stickwise {

class CommandTable;

// Registers hid_list, hid_open, hid_descriptor, hid_read and hid_close.
void RegisterHidCommands(CommandTable& table);

}  // namespace stickwise
