// Offers the installations the program found and a way to choose a folder by
// hand, and shows the progress and outcome of the folder walk the program
// runs for it.
import { useEffect, useState } from 'preact/hooks';
import { chooseFolder, invoke } from '../bridge';
import type { InstallRecord } from '../bridge/types';
import { WarningNote } from '../components/note';
import { Spinner } from '../components/spinner';
import { groupDigits } from '../format';
import { appState, type AppState, type ScanProgress } from '../state/app-state';

interface FolderPickerProps {
  label: string;
  hint: string;
  examplePath: string;
  dialogTitle: string;
  scan: ScanProgress | null;
}

export function FolderPicker({ label, hint, examplePath, dialogTitle, scan }: FolderPickerProps) {
  const installs = useInstalls();
  const [picked, setPicked] = useState<string | null>(null);
  const [starting, setStarting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const scanning = scan !== null && !scan.done;
  const disabled = scanning || starting;

  const readFolder = async (root: string) => {
    setError(null);
    setPicked(root);
    setStarting(true);
    try {
      appState.accept((await invoke('app.scan_folder', { root })) as AppState);
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setStarting(false);
    }
  };

  const chooseAndRead = async () => {
    setError(null);
    try {
      const root = await chooseFolder({ title: dialogTitle, defaultPath: picked ?? '' });
      if (root !== null) await readFolder(root);
    } catch (failure) {
      setError(messageOf(failure));
    }
  };

  // Until the program reports the walk, the line shows it starting.
  const progress: ScanProgress | null = scanning
    ? scan
    : starting
      ? { scanned: 0, kept: 0, where: picked ?? '', done: false, error: null }
      : null;
  const finished = !disabled && scan?.done ? scan : null;

  return (
    <section class="picker" aria-label={label}>
      <h2>{label}</h2>
      <p class="hint">{hint}</p>
      <div class="picker-actions">
        {installs.length > 0 ? (
          installs.map((install) => (
            <button
              key={install.path}
              type="button"
              class="button primary install"
              disabled={disabled}
              onClick={() => void readFolder(install.path)}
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
      {progress && <ProgressLine progress={progress} />}
      {finished && !finished.error && <ResultLine scan={finished} folder={picked} />}
      {finished?.error && <WarningNote>{finished.error}</WarningNote>}
      {error && <WarningNote>{error}</WarningNote>}
    </section>
  );
}

function ProgressLine({ progress }: { progress: ScanProgress }) {
  return (
    <p class="progress">
      <Spinner />
      <span class="counts">
        {groupDigits(progress.scanned)} files checked · {groupDigits(progress.kept)} kept
      </span>
      {progress.where && <span class="where">{progress.where}</span>}
    </p>
  );
}

function ResultLine({ scan, folder }: { scan: ScanProgress; folder: string | null }) {
  return (
    <p class="result">
      <span class="counts">
        {groupDigits(scan.scanned)} files checked · {groupDigits(scan.kept)} kept
      </span>
      <code class="where">{folder ?? scan.where}</code>
    </p>
  );
}

// The installations the program found; a failure counts as none.
function useInstalls(): InstallRecord[] {
  const [installs, setInstalls] = useState<InstallRecord[]>([]);
  useEffect(() => {
    let live = true;
    invoke('dcs_installs').then(
      (answer) => {
        if (live && Array.isArray(answer)) setInstalls(answer as InstallRecord[]);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return installs;
}

function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
