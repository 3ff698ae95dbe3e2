// The URL-opener bridge: the program hands web, mailto and tel addresses to
// the desktop, so links never navigate the window away from the page.
import { invoke } from './invoke';

export async function openUrl(url: string): Promise<void> {
  await invoke('shell.open_url', { url });
}
