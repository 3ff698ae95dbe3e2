#include "cli/profile_cli.h"

#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>

#include "base/json.h"
#include "base/json_parse.h"
#include "base/platform.h"
#include "base/result.h"
#include "data/profile_format.h"

namespace stickwise {
namespace {

constexpr const char* kUsage =
    "usage: stickwise profile read FILE | write < JSON | roundtrip FILE";

Result<DeviceDiff> ReadProfileFile(const std::string& path) {
  if (KindOf(path) == FileKind::kFolder) {
    return Error("cannot read " + path + ": it is a folder");
  }
  Result<std::string> text = ReadWholeFile(path);
  if (!text) return Error("cannot read " + path + ": " + text.error());
  std::string file_name = std::filesystem::path(path).filename().string();
  return ReadProfile(*text, DeviceFileNameOf(file_name));
}

int Fail(std::ostream& err, const std::string& message) {
  err << "stickwise profile: " << message << "\n";
  return 2;
}

}  // namespace

int ProfileCli(const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err) {
  if (args.empty()) return Fail(err, kUsage);
  const std::string& verb = args[0];

  if (verb == "read" || verb == "roundtrip") {
    if (args.size() != 2) return Fail(err, verb + " needs one FILE");
    Result<DeviceDiff> diff = ReadProfileFile(args[1]);
    if (!diff) return Fail(err, diff.error());
    if (verb == "read") {
      // Text that is not UTF-8 cannot travel as JSON; it shows as U+FFFD.
      out << ToJson(*diff).dump(2, ' ', false, Json::error_handler_t::replace)
          << "\n";
    } else {
      out << WriteProfile(diff->entries, diff->other_blocks);
    }
    return out ? 0 : Fail(err, "cannot write the output");
  }

  if (verb == "write") {
    if (args.size() != 1) return Fail(err, "write takes no arguments");
    std::string text{std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>()};
    Result<Json> json = ParseJson(text);
    if (!json) return Fail(err, "the input is " + json.error());
    Result<DeviceDiff> diff = FromJson<DeviceDiff>(*json);
    if (!diff) return Fail(err, diff.error());
    out << WriteProfile(diff->entries, diff->other_blocks);
    return out ? 0 : Fail(err, "cannot write the output");
  }

  return Fail(err, "unknown subcommand " + verb +
                       " (use read FILE, write or roundtrip FILE)");
}

}  // namespace stickwise
