// The dialogs of the assign view: "Already bound", the two export
// confirmations, the detect dialog and the unsupported-device dialog.
import { useState } from 'preact/hooks';
import { invoke } from '../../bridge';
import { act } from '../../state/app-state';
import type { DetectState, IdentifyState } from '../../bridge/commands.gen';
import type { AlreadyBound, Confirmation, Unsupported } from '../../state/assign-state';
import { DialogFrame } from '../../components/dialog-frame';
import { Runs } from './runs';

export function AlreadyBoundDialog({ dialog }: { dialog: AlreadyBound }) {
  const cancel = () => void act('assign.cancel_bind');
  return (
    <DialogFrame title={dialog.title} onDismiss={cancel}>
      <p>
        <Runs runs={dialog.lead} />
      </p>
      <p class="quiet">
        <Runs runs={dialog.note} />
      </p>
      <div class="dialog-buttons">
        <button type="button" class="button" data-autofocus onClick={cancel}>
          {dialog.cancelLabel}
        </button>
        <button type="button" class="button primary" onClick={() => void act('assign.confirm_bind')}>
          {dialog.confirmLabel}
        </button>
      </div>
    </DialogFrame>
  );
}

export function ConfirmationDialog({ confirmation }: { confirmation: Confirmation }) {
  const [dontShow, setDontShow] = useState(false);
  const close = () => void act('assign.close_confirmation', { dontShowAgain: dontShow });
  return (
    <DialogFrame title={confirmation.title} onDismiss={close}>
      <p>
        <Runs runs={confirmation.lede} />
      </p>
      {confirmation.path && (
        <p>
          <code class="path">{confirmation.path}</code>
        </p>
      )}
      {confirmation.note && (
        <p class="quiet">
          <Runs runs={confirmation.note} />
        </p>
      )}
      {confirmation.checkbox && (
        <label class="check">
          <input
            type="checkbox"
            checked={dontShow}
            onChange={(event) => setDontShow(event.currentTarget.checked)}
          />
          {confirmation.checkbox}
        </label>
      )}
      <div class="dialog-buttons">
        <button type="button" class="button primary" data-autofocus onClick={close}>
          {confirmation.button}
        </button>
      </div>
    </DialogFrame>
  );
}

export function UnsupportedDialog({ dialog }: { dialog: Unsupported }) {
  const close = () => void act('assign.close_unsupported');
  return (
    <DialogFrame title="No diagram for this controller yet" onDismiss={close}>
      <p>
        <strong>{dialog.device.name}</strong>
        {dialog.usbId && ` · ${dialog.usbId}`}
      </p>
      <p>
        The app covers the Saitek/Logitech X-56 stick and throttle for now. Other controllers are
        not supported yet — a device can only be bound safely once its buttons and axes are mapped
        out properly, and guessing that is exactly what this app refuses to do.
      </p>
      <p>
        Want it drawn? Send the model and we will add it. The email below is already filled in with
        what it detected.
      </p>
      <p>
        <a
          class="button"
          href={dialog.mailto}
          onClick={(event) => {
            event.preventDefault();
            void invoke('shell.open_url', { url: dialog.mailto }).catch(() => {});
          }}
        >
          {dialog.requestLabel}
        </a>
      </p>
      <p class="quiet">
        Or write to <code>{dialog.supportAddress}</code> yourself.
      </p>
      <div class="dialog-buttons">
        <button type="button" class="button" data-autofocus onClick={close}>
          Close
        </button>
      </div>
    </DialogFrame>
  );
}

// Lists the controllers the program sees; the program refreshes the dialog
// on its own while it is open (the dialogs slice). The one picked selects
// its layout or opens the unsupported-device dialog.
export function DetectDialog({ dialog }: { dialog: DetectState }) {
  const close = () => void invoke('detect.close').catch(() => {});
  const choose = async (index: number) => {
    try {
      const answer = await invoke('detect.choose', { index });
      await act('assign.pick_detected', { device: answer.device });
    } catch {
      close();
    }
  };
  const rows = dialog.rows;
  return (
    <DialogFrame title="Detect your controllers" onDismiss={close}>
      {rows.length > 0 ? (
        <p>
          <strong>Click the one you want to bind.</strong> Not sure which is which? Press a button
          or move it — the one you touch lights up.
        </p>
      ) : (
        <>
          <p>
            <strong>Press a button or move an axis</strong> on the stick or throttle you want to
            bind. A controller can stay invisible until you use it.
          </p>
          <p class="quiet">Waiting for a controller… nothing seen yet.</p>
        </>
      )}
      <ul class="detect-rows">
        {rows.map((row, index) => (
          <li key={row.key}>
            <button
              type="button"
              class={row.active ? 'detect-row active' : 'detect-row'}
              onClick={() => void choose(index)}
            >
              <span>
                {row.name}
                {row.active && <span class="tag">moving now</span>}
              </span>
              <span class="quiet">{row.detail}</span>
            </button>
          </li>
        ))}
      </ul>
      <p class="quiet">
        This only chooses the <strong>diagram</strong>. The exported filename still uses the name
        DCS knows the device by, which is what DCS matches on.
      </p>
      <div class="dialog-buttons">
        <button type="button" class="button" onClick={close}>
          Close
        </button>
      </div>
    </DialogFrame>
  );
}

// "Identify your axes": the program walks the device's axis controls and
// refreshes the dialog on its own while it is open (the dialogs slice).
export function IdentifyDialog({ dialog }: { dialog: IdentifyState }) {
  const close = () => void invoke('identify.close').catch(() => {});
  const call = (name: 'identify.skip' | 'identify.retry' | 'identify.accept' | 'identify.save' | 'identify.start_over') =>
    void invoke(name).catch(() => {});
  return (
    <DialogFrame title="Identify your axes" onDismiss={close} class="identify">
      {dialog.done ? (
        <>
          <p>{dialog.summary}</p>
          <div class="dialog-buttons">
            <button type="button" class="button" onClick={() => call('identify.start_over')}>
              Start over
            </button>
            <button
              type="button"
              class="button primary"
              data-autofocus
              onClick={() => {
                call('identify.save');
                close();
              }}
            >
              Save
            </button>
          </div>
        </>
      ) : (
        <>
          {dialog.control && (
            <p>
              Move <strong>{dialog.control.label}</strong> — all the way, then back.
            </p>
          )}
          {dialog.note && <p class="quiet">{dialog.note}</p>}
          {dialog.progress && <p class="quiet small">{dialog.progress}</p>}
          {(dialog.axes ?? []).length > 0 && (
            <ul class="chips" aria-label="Axes">
              {(dialog.axes ?? []).map((axis) => (
                <li
                  key={axis.index}
                  class={['chip', axis.caught ? 'caught' : '', axis.taken ? 'taken' : ''].join(' ').trim()}
                >
                  {axis.text}
                </li>
              ))}
            </ul>
          )}
          {dialog.visible && <p class="quiet small">{dialog.visible}</p>}
          {(dialog.buttons ?? []).length > 0 && (
            <ul class="chips" aria-label="Buttons">
              {(dialog.buttons ?? []).map((button) => (
                <li key={button.number} class={button.pressed ? 'chip lit' : 'chip'}>
                  {button.number}
                </li>
              ))}
            </ul>
          )}
          <div class="dialog-buttons">
            <button type="button" class="button" onClick={() => call('identify.skip')}>
              Skip
            </button>
            <button type="button" class="button" disabled={!dialog.canRetry} onClick={() => call('identify.retry')}>
              Retry
            </button>
            <button
              type="button"
              class="button primary"
              disabled={!dialog.canAccept}
              onClick={() => call('identify.accept')}
            >
              That one
            </button>
          </div>
        </>
      )}
    </DialogFrame>
  );
}
