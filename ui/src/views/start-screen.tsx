// The first screen: what the program does, and where to start.
import { WarningNote } from '../components/note';
import type { WindowState } from '../state/app-state';
import { FolderPicker } from './folder-picker';

const POINTS: ReadonlyArray<readonly [lead: string, sentence: string]> = [
  [
    "Reads DCS's own files.",
    ' Every module you own, with its real command list — not a list someone typed out that goes stale each patch.',
  ],
  [
    'Drag commands onto your stick.',
    ' A diagram of the device with a dot on every control, so you can see what is bound and what is free.',
  ],
  [
    'Copy a layout between aircraft.',
    ' Load the profile you already fly and it works out the matching commands on a different jet, keeping each one on the same button.',
  ],
  [
    'Exports a profile DCS loads.',
    ' Complete and ready for Options → Controls → Load Profile, or print it as a reference sheet.',
  ],
];

const INSTALL_HINT =
  'Start here. Pick the DCS World folder itself — every module you own is loaded, along with the commands DCS shares between aircraft. Picking Mods\\aircraft also works, but some aircraft will show a shorter list. Aircraft you installed as mods live in Saved Games instead; you can add that folder from inside the app afterwards, and it adds to this one rather than replacing it.';

interface StartScreenProps {
  window: WindowState;
  notices: string[];
}

export function StartScreen({ window, notices }: StartScreenProps) {
  return (
    <main class="start">
      {notices.map((text) => (
        <WarningNote key={text}>{text}</WarningNote>
      ))}
      <h1 class="title">
        <span class="title-dot" aria-hidden="true" />
        Stickwise
      </h1>
      <p class="tagline">Build a HOTAS profile without fighting the controls menu.</p>
      <ul class="points">
        {POINTS.map(([lead, sentence]) => (
          <li key={lead}>
            <strong>{lead}</strong>
            {sentence}
          </li>
        ))}
      </ul>
      <FolderPicker
        id="start"
        label="Your DCS installation"
        hint={INSTALL_HINT}
        examplePath={'…\\Eagle Dynamics\\DCS World'}
        dialogTitle="Choose your DCS World folder"
        busy={window.busy}
        picker={window.pickers.start}
      />
      {window.startError && <WarningNote>{window.startError}</WarningNote>}
      <p class="privacy">
        No account, no server, nothing uploaded. Your DCS folder is read on this machine and stays
        on it. Bindings you already have can be loaded later, per aircraft, straight from their{' '}
        <code>.diff.lua</code> file.
      </p>
    </main>
  );
}
