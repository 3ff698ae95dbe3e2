// "Aircraft not in the list?": where missing aircraft usually are, and a way
// to add that folder.
import { DialogFrame } from '../components/dialog-frame';
import { openUrl } from '../bridge';
import { chooseFolder } from '../components/choosers';
import { act } from '../state/app-state';
import { reportFailure } from '../state/failures';

export function MissingAircraftDialog({ shopUrl }: { shopUrl: string }) {
  const onClose = () => void act('window.missing_dialog', { open: false });
  const addFolder = async () => {
    await act('window.begin_add_folder');
    let root: string | null = null;
    try {
      root = await chooseFolder('Choose a folder of mod aircraft');
    } catch (failure) {
      // Shown; the window still leaves its adding state as after a cancel.
      reportFailure(failure);
    }
    await act('window.add_folder', { root });
  };

  return (
    <DialogFrame title="Aircraft not in the list?" onDismiss={onClose} class="missing">
      <p class="lede">
        The list is whatever was found in the folders you picked. If something is missing, it is
        one of two things.
      </p>
      <div class="block">
        <p>
          <strong>You have it, but it lives elsewhere.</strong> DCS loads aircraft you installed
          yourself — mods, community aircraft, anything not delivered by the updater — from{' '}
          <code>{'…\\Saved\u00a0Games\\DCS\\Mods\\aircraft'}</code>, which is a different place
          entirely from the DCS folder. Add that folder and it joins the list; the aircraft you
          already have stay.
        </p>
        <button type="button" class="button primary" onClick={() => void addFolder()}>
          Add another folder…
        </button>
      </div>
      <p class="note">
        <strong>Or it is not installed.</strong> Nothing can be bound for an aircraft that is not
        on the disk: the command list comes from its own files, and inventing one would produce a
        profile DCS quietly ignores. Everything DCS sells is in the{' '}
        <a
          href={shopUrl}
          target="_blank"
          rel="noreferrer"
          onClick={(event) => {
            event.preventDefault();
            void openUrl(shopUrl).catch(reportFailure);
          }}
        >
          module shop
        </a>
        .
      </p>
      <div class="dialog-buttons">
        <button type="button" class="button" data-autofocus onClick={onClose}>
          Close
        </button>
      </div>
    </DialogFrame>
  );
}
