#include "bridge/shell_commands.h"

#include <optional>
#include <string>

namespace stickwise {
namespace {

Json ToJson(const std::optional<std::string>& path) {
  return path ? Json(*path) : Json(nullptr);
}

}  // namespace

Schema FileFilterSchema() {
  return Schema::Named(
      "FileFilter",
      Schema::Object({{"name", Schema::String()},
                      {"extensions", Schema::Array(Schema::String())}}));
}

void RegisterShellCommands(CommandTable& table, Shell& shell) {
  using S = Schema;
  table.AttachShell(&shell);
  const Schema kPathOrNull = S::String().OrNull();
  table.Add(
      "shell.info", {},
      S::Named("ShellInfo", S::Object({{"kind", S::Enum({"window", "browser"})},
                                       {"nativeDialogs", S::Boolean()}})),
      [&shell](const Args&) -> Result<Json> {
        Json info = Json::object();
        info["kind"] = shell.Kind();
        info["nativeDialogs"] = shell.HasNativeDialogs();
        return info;
      });
  table.Add("shell.save_dialog",
            {{"title", S::String()},
             {"defaultPath", S::String()},
             OptionalArg("filters", S::Array(FileFilterSchema()))},
            kPathOrNull, [&shell](const Args& args) -> Result<Json> {
              SaveDialogOptions options;
              options.title = args.Str("title");
              options.default_path = args.Str("defaultPath");
              if (args.Has("filters")) {
                for (const Json& f : args.Raw("filters")) {
                  options.filters.push_back(
                      {f["name"].get<std::string>(),
                       f["extensions"].get<std::vector<std::string>>()});
                }
              }
              auto chosen = shell.SaveDialog(options);
              if (!chosen) return Error(chosen.error());
              return ToJson(*chosen);
            });
  table.Add("shell.open_dialog",
            {{"title", S::String()},
             OptionalArg("directory", S::Boolean()),
             OptionalArg("multiple", S::Boolean())},
            kPathOrNull, [&shell](const Args& args) -> Result<Json> {
              OpenDialogOptions options;
              options.title = args.Str("title");
              options.directory = args.OptBool("directory").value_or(true);
              options.multiple = args.OptBool("multiple").value_or(false);
              auto chosen = shell.OpenDialog(options);
              if (!chosen) return Error(chosen.error());
              return ToJson(*chosen);
            });
  table.Add("shell.ask_folder",
            {{"title", S::String()}, OptionalArg("defaultPath", S::String())},
            SchemaOf<PathAnswer>(), [&shell](const Args& args) -> Result<Json> {
              auto answer =
                  AskForFolder(shell, args.Str("title"),
                               args.OptStr("defaultPath").value_or(""));
              if (!answer) return Error(answer.error());
              return ToJson(*answer);
            });
  table.Add("shell.open_url", {{"url", S::String()}}, S::Null(),
            [&shell](const Args& args) -> Result<Json> {
              Status opened = shell.OpenUrl(args.Str("url"));
              if (!opened) return Error(opened.error());
              return Json(nullptr);
            });
  table.Add("shell.download",
            {{"fileName", S::String()}, {"contents", S::String()}}, S::String(),
            [&shell](const Args& args) -> Result<Json> {
              auto written =
                  shell.Download(args.Str("fileName"), args.Str("contents"));
              if (!written) return Error(written.error());
              return Json(*written);
            });
}

}  // namespace stickwise
