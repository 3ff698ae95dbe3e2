/*
 * Registers the native commands for files, Saved Games folders and HID devices. Each handler has
 * the same shape: read the checked arguments, call one library function, pass its error message on
 * or convert its result to JSON. The schemas given to Add describe that JSON, so a changed field
 * has to change in both places. The handlers keep no state of their own; what they share is the
 * registry pointer and the Hid object, which belong to the caller.
 */
#include "bridge/native_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "base/install_files.h"
#include "bridge/shapes.h"
#include "controllers/hid.h"
#include "data/input_folders.h"

namespace stickwise {
namespace {

// Works for record types that have a ToJson method. Starting from Json::array() makes an empty
// list come out as [] and not as null, which the array schemas require.
template <class T>
Json ArrayToJson(const std::vector<T>& records) {
  Json out = Json::array();
  for (const T& record : records) out.push_back(record.ToJson());
  return out;
}

// Writes the bytes as plain numbers from 0 to 255, so {1, 255} becomes [1,255]. No bytes give [],
// which hid_read relies on to keep an empty report apart from no report.
Json BytesJson(const std::vector<uint8_t>& bytes) {
  Json array = Json::array();
  for (uint8_t b : bytes) array.push_back(b);
  return array;
}

}  // namespace

void RegisterFileCommands(CommandTable& table,
                          const DiscoverySources& sources) {
  using S = Schema;
  // `sources` is captured by value, so the caller's struct may go away after registration. The
  // copy still holds the same registry pointers, whose objects must live on. Discovery runs again
  // on each call, and DcsInstalls has no error to pass on: finding nothing gives an empty array.
  table.Add("dcs_installs", {}, S::Array(InstallRecordSchema()),
            [sources](const Args&) -> Result<Json> {
              Json out = Json::array();
              for (const InstallRecord& record : DcsInstalls(sources)) {
                out.push_back(record.ToJson());
              }
              return out;
            });
  table.Add("scan_install", {{"root", S::String()}},
            S::Array(S::Named("ScanEntry", S::Object({{"path", S::String()},
                                                      {"full", S::String()}}))),
            [](const Args& args) -> Result<Json> {
              // An error answers the whole command; there is no partial list. The entries' ToJson
              // has to produce the `path` and `full` strings declared above.
              Result<std::vector<ScanEntry>> entries =
                  ScanInstall(args.Str("root"));
              if (!entries.ok()) return Error(entries.error());
              return ArrayToJson(*entries);
            });
  table.Add("read_text", {{"path", S::String()}}, S::String(),
            [](const Args& args) -> Result<Json> {
              Result<std::string> text = ReadText(args.Str("path"));
              if (!text.ok()) return Error(text.error());
              // Moves the string out of the result, which saves a copy of what may be a large
              // file.
              return Json(std::move(text).value());
            });
  table.Add("write_file", {{"path", S::String()}, {"contents", S::String()}},
            S::String(), [](const Args& args) -> Result<Json> {
              Result<WrittenFile> written =
                  WriteFile(args.Str("path"), args.Str("contents"));
              if (!written.ok()) return Error(written.error());
              // Answers the path that WriteFile reports, not the argument, so the caller learns
              // where the file was written.
              return Json(written->path);
            });
  // A separate device registry wins if there is one. Otherwise the registry used for finding
  // installs serves here too, and if both are null, nullptr is passed on. The chosen pointer is
  // fixed now: changing `sources` later has no effect on joystick_ids.
  RegisterInputFolderCommands(table, sources.device_registry != nullptr
                                         ? sources.device_registry
                                         : sources.registry);
}

// Can be called without the file commands, but not in addition to RegisterFileCommands on the same
// table, which already adds these four names. Of the four handlers, joystick_ids alone uses
// `registry`.
void RegisterInputFolderCommands(CommandTable& table,
                                 const Registry* registry) {
  using S = Schema;
  table.Add(
      "input_folders", {{"savedGames", S::String()}},
      S::Array(S::Named("InputFolder",
                        S::Object({{"name", S::String()},
                                   {"path", S::String()},
                                   {"profiles", S::Array(S::String())}}))),
      [](const Args& args) -> Result<Json> {
        Result<std::vector<InputFolder>> folders =
            InputFolders(args.Str("savedGames"));
        if (!folders.ok()) return Error(folders.error());
        return ArrayToJson(*folders);
      });
  table.Add("known_devices", {{"savedGames", S::String()}},
            S::Array(S::Named("KnownDevice",
                              S::Object({{"name", S::String()},
                                         {"file_name", S::String()}}))),
            [](const Args& args) -> Result<Json> {
              // KnownDevices returns a plain list, so unlike its neighbours this command has no
              // error branch.
              return ArrayToJson(KnownDevices(args.Str("savedGames")));
            });
  table.Add(
      "joystick_ids", {},
      S::Array(S::Named("JoystickId", S::Object({{"name", S::String()},
                                                 {"guid", S::String()}}))),
      [registry](const Args&) -> Result<Json> {
        // The registry is read on each call through the captured pointer. A null pointer is
        // allowed and is handled by JoystickIds.
        Result<std::vector<JoystickId>> ids = JoystickIds(registry);
        if (!ids.ok()) return Error(ids.error());
        return ArrayToJson(*ids);
      });
  table.Add("write_profile",
            {{"folder", S::String()},
             {"fileName", S::String()},
             {"contents", S::String()}},
            S::String(), [](const Args& args) -> Result<Json> {
              // The folder and the file name travel separately so that WriteProfile can check the
              // name by itself: "a/b.lua" is refused as not a plain file name. As with write_file,
              // the answer is the path written.
              Result<WrittenFile> written =
                  WriteProfile(args.Str("folder"), args.Str("fileName"),
                               args.Str("contents"));
              if (!written.ok()) return Error(written.error());
              return Json(written->path);
            });
}

// The handlers hold `hid` by reference and name a device by its path, the one given by hid_list.
// The table keeps no handle or open state, so opening, reading and closing are tied together only
// by that string and by what `hid` remembers.
void RegisterHidCommands(CommandTable& table, Hid& hid) {
  using S = Schema;
  // Shared by the four commands that take one device. Both are const, so one Add call cannot move
  // them away and leave the next with an empty list.
  const std::vector<ArgSpec> kPath = {{"path", S::String()}};
  const Schema kBytes = S::Array(S::Integer());
  table.Add("hid_list", {},
            S::Array(S::Named("HidDeviceRecord",
                              S::Object({{"vendor_id", S::Integer()},
                                         {"product_id", S::Integer()},
                                         {"product", S::String()},
                                         {"manufacturer", S::String()},
                                         {"path", S::String()},
                                         {"usage_page", S::Integer()},
                                         {"usage", S::Integer()}}))),
            [&hid](const Args&) -> Result<Json> {
              Result<std::vector<HidDeviceInfo>> devices = hid.List();
              if (!devices) return Error(devices.error());
              Json records = Json::array();
              for (const HidDeviceInfo& d : *devices) {
                // The keys repeat the HidDeviceRecord schema above by hand, as HidDeviceInfo is
                // not converted through ToJson here. A field added to one must be added to the
                // other.
                records.push_back(Json{{"vendor_id", d.vendor_id},
                                       {"product_id", d.product_id},
                                       {"product", d.product},
                                       {"manufacturer", d.manufacturer},
                                       {"path", d.path},
                                       {"usage_page", d.usage_page},
                                       {"usage", d.usage}});
              }
              return records;
            });
  table.Add("hid_open", kPath, S::Null(),
            [&hid](const Args& args) -> Result<Json> {
              Status opened = hid.Open(args.Str("path"));
              if (!opened) return Error(opened.error());
              // The command has nothing to report beyond success, so it answers null, as the
              // S::Null() schema says.
              return Json(nullptr);
            });
  table.Add("hid_descriptor", kPath, kBytes,
            [&hid](const Args& args) -> Result<Json> {
              Result<std::vector<uint8_t>> descriptor =
                  hid.Descriptor(args.Str("path"));
              if (!descriptor) return Error(descriptor.error());
              return BytesJson(*descriptor);
            });
  table.Add("hid_read", kPath, kBytes.OrNull(),
            [&hid](const Args& args) -> Result<Json> {
              // There are three outcomes: an error, success without a report, and success with
              // one. The outer Result carries the first and the inner optional separates the other
              // two.
              Result<std::optional<std::vector<uint8_t>>> report =
                  hid.Read(args.Str("path"));
              if (!report) return Error(report.error());
              // No waiting report is not an error. It answers null, so a caller that polls can
              // simply try again.
              if (!report->has_value()) return Json(nullptr);
              // The first star unwraps the Result, the second the optional; both were checked just
              // above.
              return BytesJson(**report);
            });
  table.Add("hid_close", kPath, S::Null(),
            [&hid](const Args& args) -> Result<Json> {
              Status closed = hid.Close(args.Str("path"));
              if (!closed) return Error(closed.error());
              return Json(nullptr);
            });
}

}  // namespace stickwise
