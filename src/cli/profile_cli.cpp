#include "cli/profile_cli.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>

#include "base/json.h"
#include "base/json_parse.h"
#include "base/platform.h"
#include "base/result.h"
#include "data/input_folders.h"
#include "data/profile_format.h"

namespace stickwise {
namespace {

constexpr const char* kUsage =
    "usage: stickwise profile read FILE | write < JSON | roundtrip FILE";

int Fail(std::ostream& err, const std::string& message) {
  err << "stickwise profile: " << message << "\n";
  return 2;
}

// All of `in`, or nullopt once it holds more than `max_bytes`: a stream
// such as /dev/zero never ends, so nothing past the limit is read.
std::optional<std::string> ReadAtMost(std::istream& in, uint64_t max_bytes) {
  std::string text;
  char chunk[64 * 1024];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    if (text.size() > max_bytes) return std::nullopt;
  }
  return text;
}

}  // namespace

Result<std::string> ReadProfileArgument(const std::string& path) {
  if (KindOf(path) == FileKind::kFolder) {
    return Error("cannot read " + path + ": it is a folder");
  }
  Result<std::string> text = ReadProfileFile(path);
  if (text.ok()) return text;
  // "<path>: <system text>" reads better on a command line as a sentence;
  // the refusals ("<path> is not a regular file") already are one.
  if (text.error().starts_with(path + ": ")) {
    return Error("cannot read " + text.error());
  }
  return Error(text.error());
}

int ProfileCli(const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err) {
  if (args.empty()) return Fail(err, kUsage);
  const std::string& verb = args[0];

  if (verb == "read" || verb == "roundtrip") {
    if (args.size() != 2) return Fail(err, verb + " needs one FILE");
    Result<std::string> text = ReadProfileArgument(args[1]);
    if (!text) return Fail(err, text.error());
    std::string file_name = Utf8FromPath(PathFromUtf8(args[1]).filename());
    DeviceDiff diff = ReadProfile(*text, DeviceFileNameOf(file_name));
    if (diff.damage) {
      // What could be read is still printed below; the answer tells a
      // script that it is not the whole file.
      err << "stickwise profile: " << args[1] << ": " << diff.damage->Text()
          << "\n";
    } else if (diff.entries.empty() && diff.other_blocks.empty()) {
      // The reader never fails, so garbage or a UTF-16 file would otherwise
      // pass without a word.
      err << "stickwise profile: no bindings could be read from " << args[1]
          << "; it holds no profile, or an empty one\n";
    }
    if (verb == "read") {
      // Text that is not UTF-8 cannot travel as JSON; it shows as U+FFFD.
      out << ToJson(diff).dump(2, ' ', false, Json::error_handler_t::replace)
          << "\n";
    } else {
      out << WriteProfile(diff.entries, diff.other_blocks);
    }
    if (!out) return Fail(err, "cannot write the output");
    return diff.damage ? 2 : 0;
  }

  if (verb == "write") {
    if (args.size() != 1) return Fail(err, "write takes no arguments");
    std::optional<std::string> text = ReadAtMost(in, kMaxProfileBytes);
    if (!text) {
      return Fail(err,
                  "standard input is larger than 16 MB, too large to be a "
                  "profile");
    }
    Result<Json> json = ParseJson(*text);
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
