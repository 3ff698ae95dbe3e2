// The axis tuning editor: one panel per axis binding, its sliders and check
// boxes, and the response graph drawn from the path and the live marker the
// program computes. Every change goes to the program as it happens; the
// panel shows the filter the program answers.
import { useEffect, useRef, useState } from 'preact/hooks';
import { invoke } from '../../bridge';
import type { AxisMarker, TuningPanel, TuningState } from '../../bridge/commands.gen';
import { act } from '../../state/app-state';
import './tuning.css';

const LIVE_MS = 50;

export function TuningMode({ tuning, deviceId }: { tuning: TuningState | undefined; deviceId: string }) {
  const rows = tuning?.rows ?? [];
  // The live values need the input monitor running; an opening pass
  // starts it when a controller is there.
  useEffect(() => {
    if (rows.length > 0) void invoke('monitor.open').catch(() => {});
  }, [deviceId, rows.length > 0]);
  if (rows.length === 0) {
    return (
      <p class="note tuning-note">
        Nothing to tune yet. Curves belong to a binding, so put a command on an axis first — then
        it appears here with its deadzone, saturation and curve.
      </p>
    );
  }
  return (
    <div class="tuning">
      <p class="note tuning-note">
        Tuning is written into the profile, so DCS applies it when the profile is loaded — no need
        to redo it in the controls menu. Deadzone, saturation, invert and the user curve are drawn
        exactly; the single <strong>Curvature</strong> slider is drawn as its standard shape, since
        only the DCS engine knows its precise spline. The exported value is exact either way.
      </p>
      {rows.map((row) => (
        <Panel key={`${deviceId}|${row.control}|${row.key}`} row={row} deviceId={deviceId} />
      ))}
    </div>
  );
}

function Panel({ row, deviceId }: { row: TuningPanel; deviceId: string }) {
  const live = useAxisMarker(deviceId, row.key, row.control);
  const target = { key: row.key, control: row.control };
  const { held, tune } = useTuneSender(target);
  const id = `tune-${row.control}-${row.key}`;
  return (
    <section class="tuning-panel" aria-labelledby={`${id}-title`} data-row={`${row.control}|${row.key}`}>
      <header class="tuning-head">
        <h3 id={`${id}-title`}>Axis tuning</h3>
        <span class="tuning-target">{row.target}</span>
        {live?.value === null && <span class="tuning-warning">no controller found</span>}
        <button type="button" class="button small" onClick={() => void act('assign.reset_tuning', target)}>
          Reset
        </button>
      </header>
      <div class="tuning-body">
        <ResponseGraph curve={row.curve} marker={live?.marker ?? null} />
        <div class="tuning-controls">
          {row.sliders.map((slider) => (
            <div key={slider.field} class="tuning-slider">
              <label for={`${id}-${slider.field}`}>{slider.label}</label>
              <input
                id={`${id}-${slider.field}`}
                type="range"
                min={slider.min}
                max={slider.max}
                step={slider.step}
                value={(held[slider.field] as number | undefined) ?? slider.value}
                aria-valuetext={slider.shown}
                onInput={(event) => tune(slider.field, event.currentTarget.valueAsNumber)}
              />
              <output for={`${id}-${slider.field}`}>{slider.shown}</output>
            </div>
          ))}
          <div class="tuning-ticks">
            {TICKS.map(([field, label]) => (
              <Tick
                key={field}
                label={label}
                checked={(held[field] as boolean | undefined) ?? row[field]}
                onChange={(on) => tune(field, on)}
              />
            ))}
          </div>
          {row.userCurve && (
            <div class="tuning-points" role="group" aria-label="User curve points">
              {row.points.map((point, index) => (
                <label key={index} class="tuning-point">
                  <input
                    type="range"
                    min={0}
                    max={1}
                    step={0.01}
                    value={(held[`point:${index}`] as number | undefined) ?? point.value}
                    aria-label={`Point ${point.label}`}
                    aria-valuetext={String(Math.round(point.value * 100))}
                    onInput={(event) => tune('point', event.currentTarget.valueAsNumber, index)}
                  />
                  <span>{point.label}</span>
                </label>
              ))}
            </div>
          )}
        </div>
      </div>
    </section>
  );
}

const TICKS = [
  ['invert', 'Invert'],
  ['slider', 'Slider'],
  ['userCurve', 'User curve'],
] as const;

function Tick({ label, checked, onChange }: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <label class="tuning-tick">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.currentTarget.checked)} />
      {label}
    </label>
  );
}

const MARGIN = 8;
const PLOT = 184;
const FAR = MARGIN + PLOT;
const QUARTERS = [0.25, 0.5, 0.75].map((f) => MARGIN + f * PLOT);

// The response curve on a 200 × 200 square: frame, quarter grid, the dashed
// straight reference, the curve and, with a live value, the marker.
export function ResponseGraph({ curve, marker }: { curve: string; marker: { x: number; y: number } | null }) {
  return (
    <svg class="response-graph" viewBox="0 0 200 200" width="200" height="200" role="img" aria-label="Response curve">
      <rect class="graph-frame" x={MARGIN} y={MARGIN} width={PLOT} height={PLOT} />
      {QUARTERS.map((at) => (
        <g key={at} class="graph-grid">
          <line x1={at} y1={MARGIN} x2={at} y2={FAR} />
          <line x1={MARGIN} y1={at} x2={FAR} y2={at} />
        </g>
      ))}
      <line class="graph-reference" x1={MARGIN} y1={FAR} x2={FAR} y2={MARGIN} />
      <path class="graph-curve" d={curve} />
      {marker && (
        <g class="graph-marker">
          <line x1={marker.x} y1={marker.y} x2={marker.x} y2={FAR} />
          <line x1={MARGIN} y1={marker.y} x2={marker.x} y2={marker.y} />
          <circle cx={marker.x} cy={marker.y} r={4.5} />
        </g>
      )}
    </svg>
  );
}

type Change = { field: string; value: number | boolean; index?: number };

// Sends a panel's changes one at a time, keeping only the latest of each
// control while one is on its way: a slider dragged or stepped from the
// keyboard fires faster than answers come back, and two changes in flight
// at once could be applied in the wrong order. Until the program has taken
// the last one, the control shows the value the user set (`held`), so an
// answer to an earlier step does not pull it back.
function useTuneSender(target: { key: string; control: string }) {
  const [held, setHeld] = useState<Record<string, number | boolean>>({});
  const pending = useRef(new Map<string, Change>());
  const sending = useRef(false);
  const pump = async () => {
    if (sending.current) return;
    sending.current = true;
    while (pending.current.size > 0) {
      const [slot, change] = pending.current.entries().next().value as [string, Change];
      pending.current.delete(slot);
      await act('assign.tune', { ...target, ...change });
    }
    sending.current = false;
    setHeld({});
  };
  const tune = (field: string, value: number | boolean, index?: number) => {
    const slot = index === undefined ? field : `${field}:${index}`;
    setHeld((now) => ({ ...now, [slot]: value }));
    pending.current.set(slot, index === undefined ? { field, value } : { field, value, index });
    void pump();
  };
  return { held, tune };
}

// The axis's live value and its point on the curve, asked for at once and
// every 50 ms while the panel is shown; undefined until the first answer.
function useAxisMarker(deviceId: string, key: string, control: string): AxisMarker | undefined {
  const [live, setLive] = useState<AxisMarker | undefined>(undefined);
  useEffect(() => {
    let stopped = false;
    let last = '';
    setLive(undefined);
    const ask = () => {
      invoke('assign.axis_marker', { key, control }).then(
        (answer) => {
          const seen = JSON.stringify([answer.value === null, answer.marker]);
          if (stopped || seen === last) return;
          last = seen;
          setLive(answer);
        },
        () => {},
      );
    };
    ask();
    const timer = setInterval(ask, LIVE_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [deviceId, key, control]);
  return live;
}
