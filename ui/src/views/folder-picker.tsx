// Offers the installations the program found and a way to choose a folder by
// hand; the program walks the folder and reports its progress.
import { chooseFolder } from '../components/choosers';
import { WarningNote } from '../components/note';
import { Spinner } from '../components/spinner';
import { act, type PickerId, type PickerState } from '../state/app-state';
import { reportFailure } from '../state/failures';

interface FolderPickerProps {
  id: PickerId;
  label: string;
  hint: string;
  examplePath: string;
  dialogTitle: string;
  optional?: boolean;
  busy: boolean;
  picker: PickerState;
}

export function FolderPicker(props: FolderPickerProps) {
  const { id, label, hint, examplePath, dialogTitle, optional, busy, picker } = props;
  const disabled = picker.scanning || busy;

  const chooseAndRead = async () => {
    let root: string | null;
    try {
      root = await chooseFolder(dialogTitle);
    } catch (failure) {
      reportFailure(failure);
      return;
    }
    if (root !== null) await act('window.open_folder', { picker: id, root });
  };

  return (
    <section class={`picker picker-${id}`} aria-label={label}>
      <h2>
        {label}
        {optional && <span class="tag">optional</span>}
      </h2>
      <p class="hint">{hint}</p>
      <div class="picker-actions">
        {picker.installs.length > 0 ? (
          picker.installs.map((install) => (
            <button
              key={install.path}
              type="button"
              class="button primary install"
              disabled={disabled}
              onClick={() => void act('window.open_install', { picker: id, path: install.path })}
            >
              {disabled ? (
                <Spinner label="Reading your installation…" />
              ) : (
                <>
                  <span class="label">Open this installation</span> <code>{install.path}</code>
                </>
              )}
            </button>
          ))
        ) : (
          <p class="example">
            <code>{examplePath}</code>
          </p>
        )}
        <button
          type="button"
          class="button"
          disabled={disabled}
          onClick={() => void chooseAndRead()}
        >
          {disabled ? <Spinner label="Reading folder…" /> : 'Choose another folder…'}
        </button>
      </div>
      {picker.progress && (
        <p class="progress">
          <Spinner />
          <span class="counts">{picker.progress.text}</span>
          {picker.progress.where && <span class="where">{picker.progress.where}</span>}
        </p>
      )}
      {!picker.scanning && picker.picked !== null && (
        <p class="picked">
          <code>{picker.picked}</code>
        </p>
      )}
      {picker.error && <WarningNote>{picker.error}</WarningNote>}
    </section>
  );
}
