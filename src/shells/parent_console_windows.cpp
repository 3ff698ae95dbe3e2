#include <windows.h>

#include <cstdio>
#include <iostream>

#include "shells/parent_console.h"

namespace stickwise {
namespace {

// Whether the standard handle `which` already leads somewhere: a file or a
// pipe handed over by the parent (a redirection), or a console.
bool Leads(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

ParentConsole::ParentConsole() {
  const bool in = Leads(STD_INPUT_HANDLE);
  const bool out = Leads(STD_OUTPUT_HANDLE);
  const bool err = Leads(STD_ERROR_HANDLE);
  if (in && out && err) return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  attached_ = true;
  // The C runtime's streams, and with them std::cin, std::cout and
  // std::cerr (synchronised with them), now read and write the console.
  if (!in) (void)std::freopen("CONIN$", "r", stdin);
  if (!out) (void)std::freopen("CONOUT$", "w", stdout);
  if (!err) (void)std::freopen("CONOUT$", "w", stderr);
  std::cin.clear();
  std::cout.clear();
  std::cerr.clear();
  // The program writes UTF-8.
  previous_output_code_page_ = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(CP_UTF8);
}

ParentConsole::~ParentConsole() {
  if (!attached_) return;
  std::fflush(stdout);
  std::fflush(stderr);
  // The console is the parent's: leave it as it was.
  if (previous_output_code_page_ != 0)
    ::SetConsoleOutputCP(previous_output_code_page_);
  ::FreeConsole();
}

}  // namespace stickwise
