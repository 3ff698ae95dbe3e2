/*
 * Finds the running file through /proc and hands over with execv, which keeps the process id and
 * returns only on failure.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "base/program.h"

namespace stickwise {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path self =
      std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

int HandOver(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) return -1;
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
  // The full path replaces the caller's first entry, so args[0] never reaches the new program; the
  // push above guarantees this slot exists even for empty args.
  argv[0] = const_cast<char*>(program.c_str());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv failed.
  std::cerr << "stickwise: cannot start " << program << ": "
            << std::strerror(errno) << "\n";
  return 1;
}

std::string ProgramFileName(const std::string& name) { return name; }

}  // namespace stickwise
