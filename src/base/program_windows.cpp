/*
 * Wraps the wide-character system calls and converts to and from UTF-8 at the edges. Since the
 * system has no call that replaces a running process, the hand-over starts a child, waits for it
 * and passes on its exit code. The child receives one command-line string, so each argument is
 * quoted first.
 */
#include <windows.h>
// After windows.h, which these need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "base/program.h"
#include "base/windows_text.h"

namespace stickwise {
namespace {

// One argument quoted so that the C runtime's parser of the started
// program reads it back unchanged: backslashes are literal except before a
// quote, where they are doubled along with the quote's own escape.
std::wstring QuotedArgument(const std::wstring& arg) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring quoted = L"\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    // One backslash before a quote becomes three: two for the backslash itself and one for the
    // quote.
    if (arg[i] == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted.push_back(arg[i]);
  }
  quoted.push_back(L'"');
  return quoted;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Falls back to main's own arguments when the system cannot split the command line.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                      static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    // A length equal to the buffer size means the path was cut off, so the buffer doubles and the
    // call is repeated.
    if (length < path.size()) {
      path.resize(length);
      return Narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

int HandOver(const std::string& program, const std::vector<std::string>& args) {
  std::wstring wide_program = Wide(program);
  DWORD attributes = GetFileAttributesW(wide_program.c_str());
  if (program.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return -1;
  }
  std::wstring command_line = QuotedArgument(wide_program);
  // Starts at 1 because the program's path already stands in for args[0].
  for (size_t i = 1; i < args.size(); ++i) {
    command_line += L" " + QuotedArgument(Wide(args[i]));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Text still buffered here would otherwise appear after the child's output.
  std::cout.flush();
  std::cerr.flush();
  // The command line is passed as a writable buffer, which CreateProcessW requires; TRUE lets the
  // child inherit handles.
  if (!CreateProcessW(wide_program.c_str(), command_line.data(), nullptr,
                      nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::cerr << "stickwise: cannot start " << program << ": "
              << WindowsErrorText(GetLastError()) << "\n";
    return 1;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  // Stays 1, a failure, if the exit code cannot be read.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

std::string ProgramFileName(const std::string& name) { return name + ".exe"; }

}  // namespace stickwise
