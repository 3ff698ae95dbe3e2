// Shapes the page uses beside the generated command types
// (commands.gen.ts): a command's arguments and answer, and the desktop
// window's script message handler.
import type { CommandName, Commands } from './commands.gen';

export type { FolderListing } from './commands.gen';

// The arguments of a command, as `invoke` takes them after its name: none
// for a command whose arguments may all be left out.
export type ArgsOf<N extends CommandName> = Commands[N]['args'];
export type ResultOf<N extends CommandName> = Commands[N]['result'];
export type ArgsParam<N extends CommandName> = {} extends ArgsOf<N>
  ? [args?: ArgsOf<N>]
  : [args: ArgsOf<N>];

// The script message handler of the desktop window: posting a call answers
// the JSON text of the result, or rejects with the command's message.
export interface WindowBridge {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { stickwise?: WindowBridge } };
  }
}
