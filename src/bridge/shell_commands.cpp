/*
 * Attaches the shell to the command table and registers the commands for choosing a folder and
 * opening an address, passing the shell's errors on as command errors.
 */
#include "bridge/shell_commands.h"

namespace stickwise {

void RegisterShellCommands(CommandTable& table, Shell& shell) {
  using S = Schema;
  // The save commands find the shell through the table, so their dialogs fail until this has run.
  table.AttachShell(&shell);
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
}

}  // namespace stickwise
