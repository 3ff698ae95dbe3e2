// Where the demo installation lives: a generated, made-up simulator
// installation that ships with the program so that someone without the
// simulator can try every screen (`stickwise --demo`).
//
// Thread safety: plain functions without state.
#pragma once

#include <optional>
#include <string>

namespace stickwise {

// The first of these folders that holds a "Mods" folder: `exe_dir`/demo
// (the build and install copy it there), `exe_dir`/../share/stickwise/demo,
// then `source_dir`/tests/fixtures/demo (a build run where it was made).
// nullopt when none does.
std::optional<std::string> FindDemoInstallation(const std::string& exe_dir,
                                                const std::string& source_dir);

// The folder of the running program; empty when it cannot be found.
std::string ExecutableDir();

// The demo's own data folder inside `data_dir`, so that trying the demo
// never touches the user's own selection and unfinished work.
std::string DemoDataDir(const std::string& data_dir);

}  // namespace stickwise
