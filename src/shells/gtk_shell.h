// The desktop window: one GTK window holding a WebKitGTK web view that shows
// the embedded page from the "stickwise://app/" scheme and carries the page's
// bridge calls to the command table.
//
// The page calls
//   window.webkit.messageHandlers.stickwise.postMessage(
//       JSON.stringify({name, args}))
// and gets a Promise: it resolves with the answer's JSON text, or rejects with
// the one failure message. Commands run on worker threads, never on the main
// loop, so a long command (a scan, a long poll) does not freeze the window.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "bridge/dispatch.h"

namespace stickwise {

struct WindowOptions {
  // --script-dialogs FILE: dialog answers in order (ScriptedDialogs) instead
  // of GTK's file choosers.
  std::optional<std::string> script_dialogs_file;
  // --smoke-test: quit about 300 ms after the first bridge call is answered,
  // printing "bridge ok: NAME in N ms" to stdout (N: milliseconds since the
  // process started). With the environment variable STICKWISE_SCREENSHOT set
  // to a path, a PNG of the window is written there just before quitting;
  // with STICKWISE_SMOKE_SCRIPT, a page script runs first and the test waits
  // for the printing it starts (see SmokeTest).
  bool smoke_test = false;
  // Extra query string for the page address ("authoring=1"); empty: none.
  std::string query;
  // Called on the main thread once the window has closed, before the window
  // waits for the commands still running; a chance to wake long polls so the
  // program ends promptly. May be empty.
  std::function<void()> on_closed;
};

// Opens the window and runs the main loop until it is closed; answers the
// process exit code (0 after a normal close or a passed smoke test).
//
// Registers the shell.* commands (RegisterShellCommands) on `table` with the
// window's Shell before the page loads. Those handlers refer to the window and
// must not be invoked after this function returns; call it once per table.
// Before returning, every command still running has finished and no worker
// thread is left.
//
// Without a display or a working web view, prints one message to stderr that
// names `stickwise serve` as the alternative and answers 1; a scripted dialog
// file that cannot be read also answers 1 with its message.
//
// REQUIRES: called on the process's main thread, at most once per process
// (GTK is initialised here).
int RunDesktopWindow(int argc, char** argv, CommandTable& table,
                     const WindowOptions& options);

}  // namespace stickwise
