// The schematic: the device's pictures stacked, a numbered dot on every
// control, and the legend beside them. Pictures load through the asset path;
// the program learns which loaded and numbers the controls accordingly.
import { useEffect, useState } from 'preact/hooks';
import { invoke } from '../../bridge';
import { act } from '../../state/app-state';
import type { AssignState, DeviceState } from '../../state/assign-state';
import { Runs } from './runs';
import { dropHandlers } from './drag';

interface DiagramProps {
  assign: AssignState;
  device: DeviceState;
  lit: Set<string>;
  // The pictures that loaded (usePictures).
  images: Record<string, string>;
}

export function Diagram({ assign, device, lit, images }: DiagramProps) {
  const [target, setTarget] = useState<string | null>(null);
  const views = (device.diagram?.views ?? []).filter(
    (view) => assign.pictures?.includes(view.label) && images[view.label],
  );
  if (assign.pictures === null) return <div class="diagram-empty" />;
  if (views.length === 0) {
    return (
      <div class="diagram-empty">
        <h3>No diagram for this device yet</h3>
        <p>
          <Runs runs={assign.emptyDiagram} />
        </p>
      </div>
    );
  }
  const controls = device.layout.controls.filter((c) => assign.numbers[c.id] !== undefined);
  const droppable = new Set(assign.drag?.droppable ?? []);
  const classes = (id: string, base: string) => {
    const list = [base];
    if (assign.bound[id]) list.push('bound');
    if (assign.selected === id) list.push('selected');
    if (target === id) list.push('target');
    if (droppable.has(id)) list.push('droppable');
    if (lit.has(id)) list.push('pressed');
    return list.join(' ');
  };
  const select = (id: string) => void act('assign.select_control', { control: id });
  return (
    <div class="diagram">
      {assign.showHint && (
        <p class="hint-line">
          <strong>Drag a command from the right onto any numbered dot</strong> — or click a dot
          first, then click the command. Numbers match the list beside the picture.
        </p>
      )}
      <div class="diagram-body">
        <div class="diagram-views">
          {views.map((view) => (
            <figure key={view.label} class="diagram-view" data-view={`builtin-${view.label}`}>
              <div class="picture">
                <img src={images[view.label]} alt={`${device.layout.name} — ${view.label}`} />
                {device.layout.controls
                  .filter((c) => view.hotspots[c.id] && assign.numbers[c.id] !== undefined)
                  .map((control) => {
                    const spot = view.hotspots[control.id]!;
                    const bound = assign.bound[control.id];
                    const showLabel = assign.selected === control.id || target === control.id;
                    return (
                      <div
                        key={control.id}
                        class={classes(control.id, 'hotspot')}
                        style={{ left: `${spot.x}%`, top: `${spot.y}%` }}
                        {...dropHandlers(control.id, device.accepts, setTarget)}
                      >
                        <button
                          type="button"
                          class="dot"
                          data-control={control.id}
                          title={bound ? bound.tooltip : control.label}
                          aria-label={`${assign.numbers[control.id]}: ${bound ? bound.tooltip : control.label}`}
                          aria-pressed={assign.selected === control.id}
                          onClick={() => select(control.id)}
                        >
                          {assign.numbers[control.id]}
                        </button>
                        <div class={showLabel ? 'label-box shown' : 'label-box'}>
                          <strong>{control.label}</strong>
                          {bound?.commands.map((c) => (
                            <span key={c.key}>{c.name}</span>
                          ))}
                        </div>
                      </div>
                    );
                  })}
              </div>
              <figcaption>{view.label}</figcaption>
            </figure>
          ))}
        </div>
        <aside class="legend" aria-label="Controls">
          <h3>{assign.legendHeading}</h3>
          <ul>
            {controls.map((control) => (
              <li
                key={control.id}
                class={classes(control.id, 'legend-row')}
                data-control={control.id}
                onMouseEnter={() => setTarget(control.id)}
                onMouseLeave={() => setTarget((t) => (t === control.id ? null : t))}
                {...dropHandlers(control.id, device.accepts, setTarget)}
              >
                <button
                  type="button"
                  class="legend-select"
                  aria-pressed={assign.selected === control.id}
                  onClick={() => select(control.id)}
                >
                  <span class="number">{assign.numbers[control.id]}</span>
                  <span class="legend-label">{control.label}</span>
                </button>
                {assign.bound[control.id] && (
                  <span class="legend-commands">
                    {assign.bound[control.id]!.commands.map((c) => (
                      <span key={c.key} class="legend-command">
                        <span class="command-name-text">{c.name}</span>
                        <button
                          type="button"
                          class="unbind"
                          title="Unbind"
                          aria-label={`Unbind ${c.name}`}
                          onClick={() => void act('assign.unbind', { key: c.key, control: control.id })}
                        >
                          ×
                        </button>
                      </span>
                    ))}
                  </span>
                )}
              </li>
            ))}
          </ul>
        </aside>
      </div>
    </div>
  );
}

// The device's pictures that loaded, by view label, each with its address;
// reports to the program which loaded. The pictures come from the page's
// own origin, like the page's other files, and the <img> elements that show
// them find them in the cache. A result for a device no longer shown is
// dropped. Used by the assign view whatever its mode, since the printed
// sheet needs the pictures too.
export function usePictures(device: DeviceState | undefined): Record<string, string> {
  const [images, setImages] = useState<Record<string, string>>({});
  const deviceId = device?.layout.id;
  useEffect(() => {
    if (!device || deviceId === undefined) return;
    let current = true;
    setImages({});
    const views = device.diagram?.views ?? [];
    void Promise.all(views.map((view) => loadPicture(view.imageUrl))).then((loadedOk) => {
      if (!current) return;
      const loaded: Record<string, string> = {};
      views.forEach((view, i) => {
        if (loadedOk[i]) loaded[view.label] = view.imageUrl;
      });
      setImages(loaded);
      void act('assign.pictures_loaded', { deviceId, labels: Object.keys(loaded) });
    });
    return () => {
      current = false;
    };
  }, [deviceId]);
  return images;
}

// Whether the picture at `url` loads and decodes as an image.
function loadPicture(url: string): Promise<boolean> {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image.naturalWidth > 0);
    image.onerror = () => resolve(false);
    image.src = url;
  });
}

// The controls lit by the live input monitor: watched while the schematic
// is shown, asked for every 60 ms, redrawn only when the set changes.
export function useLiveHighlight(layoutId: string, active: boolean): Set<string> {
  const [lit, setLit] = useState<{ key: string; set: Set<string> }>({ key: '', set: new Set() });
  useEffect(() => {
    if (!active) return;
    let stopped = false;
    let key = '';
    setLit({ key: '', set: new Set() });
    const take = (answer: unknown) => {
      const { key: next, controls } = answer as { key: string; controls: string[] };
      if (stopped || next === key) return;
      key = next;
      setLit({ key: next, set: new Set(controls) });
    };
    void invoke('monitor.watch', { layoutId }).then(take, () => {});
    const timer = setInterval(() => {
      void invoke('monitor.highlight', { layoutId }).then(take, () => {});
    }, 60);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [layoutId, active]);
  return lit.set;
}
