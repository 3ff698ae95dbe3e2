// The console of the program that started this one, for a program built for
// the Windows GUI subsystem (so that a double-click opens the window with
// no console flashing up): the subcommands, started from a console, print
// to it. Windows only (parent_console_windows.cpp).
#pragma once

namespace stickwise {

// Binds stdin, stdout and stderr (and the C++ streams over them) to the
// parent's console, each unless it already goes to a file or pipe, and
// sets the console to UTF-8 output for this program's life. Does nothing
// when the parent has no console (a double-click). Call first thing in
// main; lives until the program ends.
class ParentConsole {
 public:
  ParentConsole();
  ~ParentConsole();
  ParentConsole(const ParentConsole&) = delete;
  ParentConsole& operator=(const ParentConsole&) = delete;

  bool attached() const { return attached_; }

 private:
  bool attached_ = false;
  unsigned previous_output_code_page_ = 0;
};

}  // namespace stickwise
