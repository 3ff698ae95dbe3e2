// The command line: the desktop window (default), browser mode (`serve`),
// and scriptable subcommands that print JSON over the same core.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/install_files.h"
#include "base/json_parse.h"
#include "base/platform.h"
#include "base/program.h"
#include "base/settings_store.h"
#include "base/shell.h"
#include "bridge/app_commands.h"
#include "bridge/assign_commands.h"
#include "bridge/controller_commands.h"
#include "bridge/dispatch.h"
#include "bridge/folder_commands.h"
#include "bridge/map_commands.h"
#include "bridge/native_commands.h"
#include "bridge/settings_commands.h"
#include "bridge/shell_commands.h"
#include "cli/catalogue_cli.h"
#include "cli/commands_cli.h"
#include "cli/demo_install.h"
#include "cli/profile_cli.h"
#include "cli/transfer_cli.h"
#include "controllers/hid.h"
#include "data/saved_games.h"
#include "data/settings_records.h"
#include "data/settings_recovery.h"
#include "shells/browser_shell.h"
#include "views/app.h"

#ifdef STICKWISE_HAVE_GTK
#include "shells/gtk_shell.h"
#endif
#ifdef STICKWISE_HAVE_HTTP
#include "shells/http_server.h"
#include "shells/http_socket.h"
#endif
#ifdef STICKWISE_HAVE_APP_WINDOW
#include "shells/app_window.h"
#include "shells/parent_console.h"
#endif

namespace stickwise {
namespace {

constexpr const char* kUsage =
    "usage: stickwise [--data-dir DIR] [--script-dialogs FILE] "
    "[--saved-games DIR] [--demo-controller] [--demo]\n"
    "       stickwise serve [--port N] [--no-browser] [--data-dir DIR] "
    "[--script-dialogs FILE] [--saved-games DIR] [--demo-controller]\n"
    "             [--demo]\n"
    "       stickwise invoke NAME [JSON-ARGUMENTS] | --manifest\n"
    "       stickwise catalogue FOLDER...\n"
    "       stickwise commands FOLDER... --module ID [--seat ID]\n"
    "       stickwise profile read FILE | write | roundtrip FILE\n"
    "       stickwise transfer --profile FILE FOLDER... --module ID "
    "[--seat ID] [--apply]\n"
    "\n"
    "With no subcommand Stickwise opens its window; `serve` shows the same\n"
    "program in your browser. `invoke` runs one bridge command and prints\n"
    "its JSON answer; `invoke --manifest` prints every command with its\n"
    "arguments and answer. `catalogue` lists the aircraft and seats found in\n"
    "installation folders, `commands` prints one seat's command list with\n"
    "its profile keys, `profile` reads and writes .diff.lua profiles.\n";

// Options shared by the window and browser mode.
struct Options {
  std::optional<std::string> data_dir;
  std::optional<std::string> script_dialogs;
  // The Saved Games folder to use when no installation names one.
  std::optional<std::string> saved_games;
  std::optional<int> port;
  bool open_browser = true;
  bool smoke_test = false;
  // Plugs a simulated X-56 stick and throttle in beside the real controllers.
  bool demo_controller = false;
  // Opens the demo installation that ships with the program.
  bool demo = false;
  std::optional<std::string> demo_path;
  std::vector<std::string> rest;
};

// Parses the options of the window and serve; answers a message on bad input.
Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* what) -> Result<std::string> {
      if (i + 1 >= args.size()) return Error(arg + " needs " + what);
      return args[++i];
    };
    if (arg == "--data-dir") {
      auto v = value("a folder");
      if (!v) return Error(v.error());
      options.data_dir = *v;
    } else if (arg == "--script-dialogs") {
      auto v = value("a file");
      if (!v) return Error(v.error());
      options.script_dialogs = *v;
    } else if (arg == "--saved-games") {
      auto v = value("a folder");
      if (!v) return Error(v.error());
      options.saved_games = *v;
    } else if (arg == "--port") {
      auto v = value("a port number");
      if (!v) return Error(v.error());
      char* end = nullptr;
      long port = std::strtol(v->c_str(), &end, 10);
      if (v->empty() || *end != '\0' || port < 1 || port > 65535) {
        return Error("--port needs a port number from 1 to 65535, not " + *v);
      }
      options.port = static_cast<int>(port);
    } else if (arg == "--no-browser") {
      options.open_browser = false;
    } else if (arg == "--smoke-test") {
      options.smoke_test = true;
    } else if (arg == "--demo-controller") {
      options.demo_controller = true;
    } else if (arg == "--demo") {
      options.demo = true;
    } else if (arg.rfind("--", 0) == 0) {
      return Error("unknown option " + arg);
    } else {
      options.rest.push_back(arg);
    }
  }
  return options;
}

// --demo: the demo installation with the simulated X-56 and a data folder
// of its own (unless --data-dir names one). Then the data folder is
// settled: --data-dir, else the user's own.
Status PrepareDemoAndData(Options& options) {
  if (options.demo) {
    options.demo_path =
        FindDemoInstallation(ExecutableDir(), STICKWISE_SOURCE_DIR);
    if (!options.demo_path) {
      return Error(
          "the demo installation is missing: it belongs in a folder "
          "named demo beside the program");
    }
    options.demo_controller = true;
  }
  if (!options.data_dir) {
    Result<std::string> dir = DefaultDataDir();
    if (!dir) return Error(dir.error());
    options.data_dir = options.demo ? DemoDataDir(*dir) : *dir;
  }
  return Ok();
}

// A damaged settings database is moved aside; the warning is shown once.
// REQUIRES: PrepareDemoAndData has settled the data folder.
OpenedSettings OpenSettings(const Options& options, const Clock& clock) {
  OpenedSettings opened = OpenSettingsWithRecovery(
      SettingsFileIn(options.data_dir.value_or(".")), clock.EpochMs());
  if (opened.warning) std::cerr << "stickwise: " << *opened.warning << "\n";
  return opened;
}

void RegisterCoreCommands(CommandTable& table, App& app,
                          const DiscoverySources& sources,
                          ControllerAccess& controllers,
                          const SavedGamesLocator& saved_games,
                          std::optional<std::string> settings_warning) {
  RegisterFileCommands(table, sources);
  RegisterFolderCommands(table, sources);
  RegisterSettingsCommands(table, std::move(settings_warning));
  controllers.RegisterCommands(table, app);
  RegisterAppCommands(table, app);
  RegisterAssignCommands(table, app, saved_games);
  RegisterMapCommands(table, app);
}

// What the window and browser mode share: the clock, the settings, the
// application core with the Saved Games lookups, the controllers and the
// bridge commands; with --demo, the demo is opened. The App comes after what
// its background jobs and the controllers' dialogs use, so it is destroyed
// (and its jobs joined) first; the clock, which every part runs on, goes
// last.
struct [[maybe_unused]] Session {
  explicit Session(const Options& options)
      : opened(OpenSettings(options, clock)),
        sources(SystemDiscoverySources()),
        saved_games(sources, options.saved_games),
        controllers(options.demo_controller),
        app(*opened.store, clock) {
    RegisterCoreCommands(table, app, sources, controllers, saved_games,
                         std::move(opened.warning));
    app.SetSavedGamesLocator(&saved_games);
    if (options.demo_path) app.OpenDemo(*options.demo_path);
  }
  SystemClock clock;
  OpenedSettings opened;
  DiscoverySources sources;
  SavedGamesLocator saved_games;
  ControllerAccess controllers;
  CommandTable table;
  App app;
};

int Fail(const std::string& message) {
  std::cerr << "stickwise: " << message << "\n";
  return 2;
}

// One bridge command run from the command line: the core commands on an
// in-memory store, with browser mode's shell. The controllers come before
// the App that is attached to them, so the App goes first.
struct ScriptedRun {
  explicit ScriptedRun(bool demo_controller)
      : controllers(demo_controller),
        app(settings, clock),
        sources(SystemDiscoverySources()),
        saved_games(sources, std::nullopt),
        shell(nullptr) {
    RegisterCoreCommands(table, app, sources, controllers, saved_games,
                         std::nullopt);
    RegisterShellCommands(table, shell);
  }
  SystemClock clock;
  MemorySettingsStore settings;
  ControllerAccess controllers;
  App app;
  CommandTable table;
  DiscoverySources sources;
  SavedGamesLocator saved_games;
  BrowserShell shell;
};

// Every command of every run, the demo's included, with its arguments and
// answer: the source of the page's typed bridge.
int PrintManifest() {
  ScriptedRun run(/*demo_controller=*/true);
  Result<Json> manifest = run.table.Manifest();
  if (!manifest) return Fail(manifest.error());
  std::cout << manifest->dump(2) << "\n";
  return 0;
}

int RunInvoke(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--manifest") return PrintManifest();
  if (args.empty() || args.size() > 2) {
    return Fail("invoke needs a command name and, optionally, JSON arguments");
  }
  Json call_args = Json::object();
  if (args.size() == 2) {
    Result<Json> parsed = ParseJson(args[1]);
    if (!parsed) {
      return Fail("the arguments of " + args[0] + " are " + parsed.error());
    }
    call_args = std::move(parsed).value();
  }
  ScriptedRun run(/*demo_controller=*/false);
  Result<Json> result = run.table.Invoke(args[0], call_args);
  if (!result) return Fail(result.error());
  std::cout << result->dump(-1, ' ', false, Json::error_handler_t::replace)
            << "\n";
  return 0;
}

// Hands this run over to `program`, which sits beside this executable, with
// the same arguments. Answers -1 when `program` is missing, so the caller
// can explain; otherwise what HandOver answers.
[[maybe_unused]] int RunSibling(const char* program,
                                const std::vector<std::string>& args) {
  std::string dir = ExecutableDir();
  if (dir.empty()) return -1;
  return HandOver(JoinPath(dir, ProgramFileName(program)), args);
}

#ifndef STICKWISE_HAVE_HTTP
// The HTTP server lives in a sibling program, like the window, so that the
// command line carries only what its own subcommands need.
int RunServeCommand(const std::vector<std::string>& all_args,
                    const std::vector<std::string>&) {
  if (int rc = RunSibling("stickwise-serve", all_args); rc >= 0) return rc;
  return Fail(
      "this build has no browser mode: stickwise-serve is missing "
      "beside the program");
}
#else
int RunServeCommand(const std::vector<std::string>&,
                    const std::vector<std::string>& args) {
  // First, before any thread exists: every thread started later leaves
  // SIGINT and SIGTERM to the watcher, so a stop request is always orderly.
  net::StopRequests stop_requests;
  auto options = ParseOptions(args);
  if (!options) return Fail(options.error());
  if (!options->rest.empty()) return Fail("unexpected " + options->rest[0]);
  if (Status ready = PrepareDemoAndData(*options); !ready) {
    return Fail(ready.error());
  }
  std::unique_ptr<ScriptedDialogs> scripted;
  if (options->script_dialogs) {
    auto loaded = ScriptedDialogs::Load(*options->script_dialogs);
    if (!loaded) return Fail(loaded.error());
    scripted = std::move(loaded).value();
  }
  Session session(*options);
  BrowserShell shell(std::move(scripted));
  RegisterShellCommands(session.table, shell);
  ServeOptions serve;
  serve.port = options->port.value_or(0);
  serve.open_browser = options->open_browser;
  serve.on_stop = [&session] { session.app.Close(); };
  return RunServe(session.table, serve, stop_requests, std::cout, std::cerr);
}
#endif

int RunWindowCommand([[maybe_unused]] int argc, [[maybe_unused]] char** argv,
                     [[maybe_unused]] const std::vector<std::string>& all_args,
                     const std::vector<std::string>& args) {
  auto options = ParseOptions(args);
  if (!options) return Fail(options.error());
  if (!options->rest.empty()) {
    return Fail("unknown subcommand " + options->rest[0] + "\n" + kUsage);
  }
  if (Status ready = PrepareDemoAndData(*options); !ready) {
    return Fail(ready.error());
  }
#ifdef STICKWISE_HAVE_GTK
  Session session(*options);
  WindowOptions window;
  window.script_dialogs_file = options->script_dialogs;
  window.smoke_test = options->smoke_test;
  window.on_closed = [&session] { session.app.Close(); };
  return RunDesktopWindow(argc, argv, session.table, window);
#elif defined(STICKWISE_HAVE_APP_WINDOW)
  Session session(*options);
  AppWindowOptions window;
  window.script_dialogs_file = options->script_dialogs;
  window.on_closed = [&session] { session.app.Close(); };
  return RunAppWindow(session.table, window, std::cout, std::cerr);
#else
  // The window lives in a sibling program so that this one never loads GTK.
  (void)options;
  if (int rc = RunSibling("stickwise-window", all_args); rc >= 0) return rc;
  std::cerr << "stickwise: this build has no desktop window. Run `stickwise "
               "serve` to use Stickwise in your browser.\n";
  return 1;
#endif
}

int Main(int argc, char** argv) {
  const std::vector<std::string> all_args = ProgramArguments(argc, argv);
  std::vector<std::string> args(all_args.begin() + (all_args.empty() ? 0 : 1),
                                all_args.end());
  if (const char* check = std::getenv("STICKWISE_CHECK_ANSWERS");
      check != nullptr && std::string_view(check) == "1") {
    CheckAnswers(true, [](const std::string& drift) {
      std::cerr << "stickwise: " << drift << "\n";
    });
  }
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    std::cout << "stickwise " << STICKWISE_VERSION << "\n";
    return 0;
  }
  std::string command = args.empty() ? "" : args[0];
  std::vector<std::string> rest =
      args.empty() ? args
                   : std::vector<std::string>(args.begin() + 1, args.end());
  if (command == "serve") return RunServeCommand(all_args, rest);
  if (command == "invoke") return RunInvoke(rest);
  if (command == "catalogue") return CatalogueCli(rest, std::cout, std::cerr);
  if (command == "commands") return CommandsCli(rest, std::cout, std::cerr);
  if (command == "transfer") return TransferCli(rest, std::cout, std::cerr);
  if (command == "profile") {
    return ProfileCli(rest, std::cin, std::cout, std::cerr);
  }
  return RunWindowCommand(argc, argv, all_args, args);
}

}  // namespace
}  // namespace stickwise

int main(int argc, char** argv) {
#ifdef STICKWISE_HAVE_APP_WINDOW
  // Built without a console of its own: the subcommands print to the one
  // they were started from.
  stickwise::ParentConsole console;
#endif
  // The subcommands answer bad input with one line of their own; this is
  // the last guard for whatever a library still throws.
  try {
    return stickwise::Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "stickwise: " << e.what() << "\n";
    return 2;
  }
}
