import { failures, useFailure } from '../state/failures';

// The failure of the user's last intent, shown above every view until it is
// dismissed or the trouble clears.
export function FailureBanner() {
  const message = useFailure();
  if (message === null) return null;
  return (
    <div class="failure-banner" role="alert">
      <span class="failure-message">{message}</span>
      <button type="button" class="button" onClick={() => failures.dismiss()}>
        Dismiss
      </button>
    </div>
  );
}
