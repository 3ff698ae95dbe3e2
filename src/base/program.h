// The running program as the operating system sees it: its arguments, its
// own file, and handing a run over to a sibling program. One implementation
// file per operating system (program_posix.cpp, program_windows.cpp).
//
// Thread safety: call these from the main thread, at start-up.
#pragma once

#include <string>
#include <vector>

namespace stickwise {

// The program's arguments as UTF-8, the program's name first. On Windows
// they are read again from the system in UTF-16 (main's are in the ANSI
// code page), and the standard streams are set to pass bytes unchanged
// (no "\r\n" for "\n") with the console reading and writing UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The full path of the running program's file; empty when it cannot be
// learnt.
std::string ExecutablePath();

// Runs `program` (a full path) with `args` (its name first) in place of this
// run: on Linux the process becomes it; on Windows it is started with the
// same standard streams, waited for, and its exit status is answered.
// Answers -1, having started nothing, when `program` is not there or not
// runnable; on a failure to start it says why on stderr and answers 1.
int HandOver(const std::string& program, const std::vector<std::string>& args);

// The name of a sibling program's file: `name` itself on Linux, `name`.exe
// on Windows.
std::string ProgramFileName(const std::string& name);

}  // namespace stickwise
