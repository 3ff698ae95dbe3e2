// The typed door to the program: runs a command through this window's
// transport (./command), fetched the first time it is needed so that the
// main script stays free of shell details.
import type { CommandName } from './commands.gen';
import type { ArgsParam, ResultOf } from './types';

export type { CommandName } from './commands.gen';

// Runs a command of the program; resolves to its decoded JSON result or
// rejects with an Error carrying the command's one message. The name
// decides the arguments it takes and the answer it gives
// (commands.gen.ts, generated from the program's command manifest).
export async function invoke<N extends CommandName>(
  name: N,
  ...args: ArgsParam<N>
): Promise<ResultOf<N>> {
  const bridge = await import('./command');
  return (await bridge.invoke(name, args[0] ?? {})) as ResultOf<N>;
}

// True inside the desktop window, where the program answers through a script
// message handler instead of HTTP.
export function inDesktopWindow(): boolean {
  return typeof window !== 'undefined' && window.webkit?.messageHandlers?.stickwise !== undefined;
}
