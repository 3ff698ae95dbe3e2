#include "cli/transfer_cli.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "base/clock.h"
#include "base/install_files.h"
#include "base/json.h"
#include "cli/commands_cli.h"
#include "cli/profile_cli.h"
#include "data/catalogue.h"
#include "data/command_loader.h"
#include "data/derivation.h"
#include "data/profile_format.h"
#include "matching/command_map.h"
#include "matching/transfer.h"

namespace stickwise {
namespace {

constexpr const char* kUsage =
    "usage: stickwise transfer --profile FILE FOLDER... --module ID "
    "[--seat ID] [--apply]";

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
  bool apply = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--profile" || arg == "--module" || arg == "--seat") {
      if (i + 1 >= args.size()) return Fail(err, arg + " needs a value");
      (arg == "--profile"  ? profile
       : arg == "--module" ? module_id
                           : seat_id) = args[++i];
    } else if (arg == "--apply") {
      apply = true;
    } else if (arg.rfind("--", 0) == 0) {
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

  std::string file_name = std::filesystem::path(*profile).filename().string();
  SystemClock clock;
  TransferStart start =
      StartTransfer(*text, file_name, seat->commands, CommandMap{}, clock);
  if (start.status) return Fail(err, *start.status);

  if (apply) {
    out << WriteProfile(
        ApplyTransfer(start.proposals, InitialChoices(start.proposals)));
  } else {
    Json json = Json::array();
    for (const TransferProposal& proposal : start.proposals) {
      json.push_back(ToJson(proposal));
    }
    out << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
  }
  return out ? 0 : Fail(err, "cannot write the output");
}

}  // namespace stickwise
