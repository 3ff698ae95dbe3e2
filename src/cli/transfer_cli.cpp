/*
 * Turns the words after `transfer` into options, loads the profile text, the target seat and, if
 * asked, the user's pairings, and passes them to StartTransfer. The proposals leave either as JSON
 * or, through ApplyTransfer, as profile text. Input errors stop the run through Fail before
 * anything reaches `out`; a damaged profile is the exception, reported first and still printed
 * when it yields proposals.
 */
#include "cli/transfer_cli.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "base/clock.h"
#include "base/install_files.h"
#include "base/json.h"
#include "base/platform.h"
#include "base/settings_store.h"
#include "cli/commands_cli.h"
#include "cli/profile_cli.h"
#include "data/catalogue.h"
#include "data/command_loader.h"
#include "data/derivation.h"
#include "data/profile_format.h"
#include "matching/command_map.h"
#include "matching/pairings.h"
#include "matching/transfer.h"

namespace stickwise {
namespace {

constexpr const char* kUsage =
    "usage: stickwise transfer --profile FILE FOLDER... --module ID "
    "[--seat ID] [--data-dir DIR] [--apply]";

// Returns the exit code 2 so that a caller can report and leave in one statement.
int Fail(std::ostream& err, const std::string& message) {
  err << "stickwise transfer: " << message << "\n";
  return 2;
}

}  // namespace

int TransferCli(const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err) {
  std::vector<std::string> folders;
  std::optional<std::string> profile;
  std::optional<std::string> module_id;
  std::optional<std::string> seat_id;
  std::optional<std::string> data_dir;
  bool apply = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--profile" || arg == "--module" || arg == "--seat" ||
        arg == "--data-dir") {
      // The next word is taken as the value whatever it looks like, so `--profile --apply` names a
      // profile `--apply`. A repeated option keeps its last value.
      if (i + 1 >= args.size()) return Fail(err, arg + " needs a value");
      (arg == "--profile"  ? profile
       : arg == "--module" ? module_id
       : arg == "--seat"   ? seat_id
                           : data_dir) = args[++i];
    } else if (arg == "--apply") {
      apply = true;
    } else if (arg.rfind("--", 0) == 0) {
      // `rfind` from position 0 can only match at the start, so this is a prefix test. `-x` has
      // one dash and counts as a folder.
      return Fail(err, "unknown option " + arg + " (" + kUsage + ")");
    } else {
      folders.push_back(arg);
    }
  }
  if (!profile) {
    return Fail(err, "--profile is missing (" + std::string(kUsage) + ")");
  }
  if (folders.empty()) return Fail(err, kUsage);
  if (!module_id) {
    return Fail(err, "--module is missing (" + std::string(kUsage) + ")");
  }

  Result<std::string> text = ReadProfileArgument(*profile);
  if (!text) return Fail(err, text.error());
  Result<LoadedSeat> seat = LoadSeatFromFolders(folders, *module_id, seat_id);
  if (!seat) return Fail(err, seat.error());

  // The user's own pairings, as the window keeps them in that data folder.
  // A folder without settings has none; nothing is created there.
  CommandMap pairings;
  if (data_dir) {
    const std::string file = SettingsFileIn(*data_dir);
    std::error_code ec;
    // The error_code overloads answer false where the others would throw. Open comes only after
    // this test, because it creates a missing settings file.
    if (std::filesystem::is_regular_file(PathFromUtf8(file), ec)) {
      auto store = SqliteSettingsStore::Open(file);
      if (!store) return Fail(err, store.error());
      pairings = ReadPairings(**store);
    } else if (!std::filesystem::is_directory(PathFromUtf8(*data_dir), ec)) {
      return Fail(err, "--data-dir " + *data_dir + " is not a folder");
    }
  }

  std::string file_name = Utf8FromPath(PathFromUtf8(*profile).filename());
  SystemClock clock;
  TransferStart start =
      StartTransfer(*text, file_name, seat->commands, pairings, clock);
  // Damage does not end the run here: proposals read before it still print, and the last line
  // turns it into exit code 2.
  if (start.damage) {
    err << "stickwise transfer: " << *profile << ": " << start.damage->Text()
        << "\n";
  }
  if (start.status) return Fail(err, *start.status);

  if (apply) {
    out << WriteProfile(
        ApplyTransfer(start.proposals, InitialChoices(start.proposals)));
  } else {
    Json json = Json::array();
    for (const TransferProposal& proposal : start.proposals) {
      json.push_back(ToJson(proposal));
    }
    // `replace` puts U+FFFD in place of invalid UTF-8 in a name, where the default handler would
    // throw.
    out << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
  }
  if (!out) return Fail(err, "cannot write the output");
  return start.damage ? 2 : 0;
}

}  // namespace stickwise
