#include "bridge/shell_commands.h"

#include <optional>
#include <string>

namespace stickwise {
namespace {

Json ToJson(const std::optional<std::string>& path) {
  return path ? Json(*path) : Json(nullptr);
}

}  // namespace

void RegisterShellCommands(CommandTable& table, Shell& shell) {
  table.Add("shell.info", {}, [&shell](const Args&) -> Result<Json> {
    Json info = Json::object();
    info["kind"] = shell.Kind();
    info["nativeDialogs"] = shell.HasNativeDialogs();
    return info;
  });
  table.Add("shell.save_dialog",
            {{"title", ArgType::kString}, {"defaultPath", ArgType::kString}},
            [&shell](const Args& args) -> Result<Json> {
              SaveDialogOptions options;
              options.title = args.Str("title");
              options.default_path = args.Str("defaultPath");
              if (args.Has("filters") && args.Raw("filters").is_array()) {
                for (const Json& f : args.Raw("filters")) {
                  FileFilter filter;
                  if (f.contains("name") && f["name"].is_string()) {
                    filter.name = f["name"].get<std::string>();
                  }
                  if (f.contains("extensions") && f["extensions"].is_array()) {
                    for (const Json& e : f["extensions"]) {
                      if (e.is_string()) {
                        filter.extensions.push_back(e.get<std::string>());
                      }
                    }
                  }
                  options.filters.push_back(std::move(filter));
                }
              }
              auto chosen = shell.SaveDialog(options);
              if (!chosen) return Error(chosen.error());
              return ToJson(*chosen);
            });
  table.Add("shell.open_dialog", {{"title", ArgType::kString}},
            [&shell](const Args& args) -> Result<Json> {
              OpenDialogOptions options;
              options.title = args.Str("title");
              if (args.Has("directory") && args.Raw("directory").is_boolean()) {
                options.directory = args.Bool("directory");
              }
              if (args.Has("multiple") && args.Raw("multiple").is_boolean()) {
                options.multiple = args.Bool("multiple");
              }
              auto chosen = shell.OpenDialog(options);
              if (!chosen) return Error(chosen.error());
              return ToJson(*chosen);
            });
  table.Add("shell.open_url", {{"url", ArgType::kString}},
            [&shell](const Args& args) -> Result<Json> {
              Status opened = shell.OpenUrl(args.Str("url"));
              if (!opened) return Error(opened.error());
              return Json(nullptr);
            });
  table.Add("shell.download",
            {{"fileName", ArgType::kString}, {"contents", ArgType::kString}},
            [&shell](const Args& args) -> Result<Json> {
              auto written =
                  shell.Download(args.Str("fileName"), args.Str("contents"));
              if (!written) return Error(written.error());
              return Json(*written);
            });
}

}  // namespace stickwise
