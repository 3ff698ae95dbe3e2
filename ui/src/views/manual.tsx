// The manual: one page of fixed text that walks through the program in the
// order a new player meets it. It takes nothing from the program's state but
// the support address, so it reads the same whatever is open; its one active
// element is the mail link for a command pair the map should know.
import type { ComponentChildren } from 'preact';
import { openUrl } from '../bridge';
import { reportFailure } from '../state/failures';
import './manual.css';

const PAIR_SUBJECT = 'Stickwise - command pair';

// The commands with a key and all commands of a seat, measured on the copy of
// an installation of DCS World 2.8.3 named in the text.
const COVERAGE: ReadonlyArray<{ aircraft: string; bindable: number; total: number }> = [
  { aircraft: 'F/A-18C', bindable: 1002, total: 1030 },
  { aircraft: 'F-16C', bindable: 1051, total: 1079 },
  { aircraft: 'A-10C II', bindable: 893, total: 904 },
  { aircraft: 'F-14 Pilot', bindable: 683, total: 735 },
  { aircraft: 'TF-51D', bindable: 367, total: 371 },
  { aircraft: 'UH-1H', bindable: 498, total: 503 },
];

const grouped = (count: number) => count.toLocaleString('en-US');

// `stop` ends a lead-in that is not a sentence of its own.
function Ask({ lead, stop = '', children }: { lead: ComponentChildren; stop?: string; children: ComponentChildren }) {
  return (
    <div class="manual-box ask">
      <p>
        <strong>{lead}</strong>
        {stop} {children}
      </p>
    </div>
  );
}

function Warning({ lead, children }: { lead: string; children: ComponentChildren }) {
  return (
    <div class="manual-box warning">
      <p>
        <strong>{lead}</strong> {children}
      </p>
    </div>
  );
}

function Section({ id, title, children }: { id: string; title: string; children: ComponentChildren }) {
  return (
    <section class="manual-section" aria-labelledby={id}>
      <h3 id={id}>{title}</h3>
      {children}
    </section>
  );
}

export function Manual({ supportAddress }: { supportAddress: string }) {
  const mailto = `mailto:${supportAddress}?subject=${encodeURIComponent(PAIR_SUBJECT)}`;
  const f16 = COVERAGE.find((row) => row.aircraft === 'F-16C')!;
  return (
    <article class="manual">
      <h2 class="manual-title">How Stickwise works</h2>
      <p class="manual-lead">
        Stickwise reads DCS World's own files to find out what your aircraft can bind, lets you put
        those commands on your stick and throttle, and writes a profile DCS loads as it is. Nothing
        is uploaded: the folders you pick are read on this machine.
      </p>

      <Section id="manual-getting-started" title="Getting started">
        <ol>
          <li>
            <strong>Point it at your DCS installation — once.</strong> Pick the <code>DCS World</code>{' '}
            folder itself, the one that holds <code>Mods</code>, <code>Config</code> and{' '}
            <code>bin</code>. That gives every module you own and the commands DCS shares between
            aircraft, which some modules rely on. Picking <code>Mods\aircraft</code> works too, with
            shorter command lists for those aircraft. Do not pick a single module, an{' '}
            <code>Input</code> or a <code>joystick</code> folder: the aircraft and seat names come
            from the folder path. Most of an installation's files are skipped without being opened,
            so reading it is quick.
          </li>
          <li>
            <strong>Add your mods, if you have any.</strong> Aircraft you installed yourself live
            under <code>{'…\\Saved\u00a0Games\\DCS\\Mods\\aircraft'}</code>, apart from the installation. Add
            them with <strong>Add mod aircraft</strong> at the bottom of the sidebar. Folders add up:
            picking a second one never discards the first.
          </li>
          <li>
            <strong>Pick your aircraft</strong> in the sidebar, and the seat if there is more than
            one. <strong>Type</strong> narrows the list to jets, propeller aircraft or helicopters,
            worked out from each aircraft's own controls, so a new module sorts itself. If an
            aircraft is missing, the entry <strong>Aircraft not listed…</strong> explains the two
            possible reasons.
          </li>
          <li>
            <strong>Optionally load bindings you already have.</strong> On the aircraft's page,{' '}
            <strong>Load bindings…</strong> takes one <code>.diff.lua</code>{' '}
            from <code>{'…\\Saved\u00a0Games\\DCS\\Config\\Input\\<aircraft>\\joystick'}</code>; its
            bindings, curves and modifiers become your starting point. The file name need not be the
            one DCS wrote: <code>x56_F16c_stick.diff.lua</code> is recognised as the X-56 stick, and
            a name that says nothing about the device keeps the device you have selected.
          </li>
        </ol>
        <p>
          An aircraft with more than one seat opens on the pilot's seat; pick another under{' '}
          <strong>Seat</strong>.
        </p>
      </Section>

      <Section id="manual-device" title="Choosing your device">
        <p>
          Pick the device from the <strong>Device</strong> list in the sidebar, or press{' '}
          <strong>Detect controllers…</strong> to see what is plugged in. Pressing a button or
          moving an axis marks that device <em>moving now</em>, the quick way to tell a stick from a
          throttle. Nothing is uploaded or remembered.
        </p>
        <Ask lead="Is your controller missing?">
          At the moment the X-56 stick and throttle are supported, because a device can only be
          bound safely once its buttons and axes have been mapped out properly.{' '}
          <strong>Please ask for yours.</strong> Press <strong>Detect controllers…</strong>, click
          the device, and the mail it offers goes to <code>{supportAddress}</code>, already filled in
          with the model and its USB id. A photo of the device, or the page of its manual that names its
          buttons, makes it quicker to add.
        </Ask>
      </Section>

      <Section id="manual-assigning" title="Assigning commands">
        <p>
          The <strong>Schematic</strong> view shows the device with a numbered dot on every control
          and a matching list beside it; all angles of the device are shown at once.
        </p>
        <ul>
          <li>
            <strong>Drag a command</strong> from the list on the right onto a dot, or onto its row
            in the list beside the pictures.
          </li>
          <li>
            <strong>Or click a control first</strong>, then click a command to assign it.
          </li>
          <li>
            <strong>Unbind</strong> with the × next to a command, or start the whole device over
            with <strong>Clear all</strong> in the bar along the bottom. That one asks twice,
            because it throws away everything on the device, loaded bindings included.
          </li>
          <li>
            <strong>Binding a command that is already on another control</strong> asks first and
            says which control it is on. DCS allows one command on two controls (a wheel brake on
            the stick and again on the throttle), so it is a question, not a refusal.
          </li>
          <li>
            An axis command goes only on an axis and a button command only on a button: while you
            drag, only controls of the matching kind take the drop, and with a control picked the
            list offers only commands of its kind.
          </li>
        </ul>
        <p>
          The category filter (pick <em>Flight Control</em> to see only flight controls) and the
          search box narrow the command list. A command already on a control shows a ✓ and that
          control; <strong>Unassigned only</strong> hides those.
        </p>
        <Ask lead="Press “Identify axes…” once per device" stop=":">
          buttons name themselves (<code>JOY_BTN5</code> is always the fifth button) but axes do
          not, so the program asks: it walks the axes one at a time, you move each, it writes down
          what moved, and the result is remembered. Any axis can be skipped.
        </Ask>
        <p>
          The <strong>List</strong> view shows every control as a table, with the same
          click-to-assign and the same drop targets. A quiet line above the command list reads like{' '}
          <em>
            {grouped(f16.bindable)} of {grouped(f16.total)} commands bindable
          </em>
          , plus how many were learned from a loaded profile; hovering it gives the reasons,
          explained in full under “Why some commands are greyed out”.
        </p>
      </Section>

      <Section id="manual-tuning" title="Axis tuning — curves, deadzone, saturation">
        <p>
          The <strong>Axis tuning</strong> tab, beside Schematic and List, shows every bound axis at
          once, each with the settings of DCS's Axis Tune window: <strong>Deadzone</strong>,{' '}
          <strong>Saturation X</strong>, <strong>Saturation Y</strong>,{' '}
          <strong>Curvature</strong>,{' '}
          <strong>Invert</strong>, <strong>Slider</strong> and the eleven-point{' '}
          <strong>User curve</strong>. The tuning is written into the exported profile in the same{' '}
          <code>filter</code> table DCS writes; tuning in a loaded profile is shown, and tuning you
          leave untouched is exported exactly as it came in.
        </p>
        <p>
          <strong>A dot rides the curve as you move the axis</strong>, with lines dropped to both
          edges so the output can be read off. Each panel follows its own axis on the device being
          edited; when the controller has not been seen yet the panel says so. Nothing is recorded.
          The graph is drawn from the settings: deadzone, saturation, invert and the user curve
          exactly, the single <strong>Curvature</strong> slider as its standard shape, because only
          DCS knows the precise spline behind it. The number exported is the one DCS uses.
        </p>
      </Section>

      <Section id="manual-starting" title="Starting from something">
        <p>
          <strong>Start from → Eagle Dynamics layout</strong> loads one of the profiles Eagle
          Dynamics ships with the module. Layouts written for your device come first, under{' '}
          <em>Made for your device</em>. Most aircraft ship none for the X-56, and the list then
          says so: <em>ED layouts — none for your X-56 Rhino Stick</em>. Only layouts for the same
          kind of device are offered (other sticks while a stick is edited, other throttles for a
          throttle), since a throttle layout on a stick binds controls the stick lacks; how many
          layouts are hidden is shown at the bottom of the list.
        </p>
      </Section>

      <Section id="manual-copying" title="Copying a layout between aircraft">
        <p>
          <strong>Copy from another aircraft…</strong> takes a profile you already fly and works
          out the matching commands on the open aircraft, keeping each on the same button: if chaff
          was on Button I, it stays on Button I. Aircraft word things differently (a Hornet's pitch
          trim is <em>Trimmer Switch - PULL(CLIMB)</em> where a Viper says{' '}
          <em>TRIM Button - NOSE UP</em>), so every proposal is shown for review first, with how
          confident the match is and what it lands on. Rows can be changed or skipped, commands
          without an equivalent are shown, and nothing is applied before <strong>Apply</strong>.
        </p>
        <p>
          Behind the matching sits a map of commands that mean the same thing on different
          aircraft, each pair checked against DCS's own command lists. It comes with the program
          and is used automatically: a Viper's <em>ANT ELEV Knob</em> and a Hornet's{' '}
          <em>Radar Elevation Control</em> share no word, and the map is how the program knows they
          are the same knob. Where the map has nothing, the copy compares wording, which is why
          every proposal is yours to approve. Know a pair the map should have?{' '}
          <a
            href={mailto}
            target="_blank"
            rel="noreferrer"
            onClick={(event) => {
              event.preventDefault();
              void openUrl(mailto).catch(reportFailure);
            }}
          >
            Send it in
          </a>
          .
        </p>
      </Section>

      <Section id="manual-saving" title="Saving your profile">
        <ol>
          <li>
            Click <strong>Export .diff.lua</strong> in the bar along the bottom, which also shows
            how many controls are bound and whether anything is not yet exported.
          </li>
          <li>
            A save dialog opens already filled in with DCS's own folder for that aircraft and the
            exact file name DCS uses for the device, the one carrying its <code>{'{GUID}'}</code>.
            Enter accepts it.
          </li>
          <li>
            <strong>Restart DCS.</strong> It reads that folder at start-up.
          </li>
        </ol>
        <p>
          The suggested name matters: DCS identifies the device by the GUID in the file name and
          silently ignores a profile named otherwise. The name is taken from a profile DCS wrote
          itself; when DCS has never bound the device, a plain name made of the aircraft and the
          device is offered instead. The folder is the seat's own where DCS keeps one per seat, so a profile for the Apache's
          pilot goes into <code>AH-64D_BLK_II_PLT</code>. Saving over an existing profile keeps the
          old one beside it as <code>.diff.lua.backup</code>. Parts of a loaded profile the program
          does not edit, such as force-feedback settings, are kept and written back with the rest.
        </p>
        <Warning lead="Do not save into the DCS installation folder">
          under <code>{'Mods\\aircraft\\…\\Input'}</code>. Those are the game's own files, DCS reads
          your bindings from Saved Games, and an update or a repair deletes what was added there.
        </Warning>
        <Warning lead="A profile replaces everything on that device.">
          It does not merge, which is why the program always writes the complete set, including
          loaded bindings you never touched.
        </Warning>
      </Section>

      <Section id="manual-greyed" title="Why some commands are greyed out">
        <p>
          Every binding needs an identifier DCS recognises. Identifiers come from the profiles Eagle
          Dynamics ships with each module and, where possible, from the module's own source files,
          but only when that reading can be proved against the shipped profiles. A command with
          neither has no verified key: it is left out of the command list and cannot be assigned,
          because DCS silently ignores a binding it does not recognise.
        </p>
        <p>
          Coverage therefore varies by aircraft. Measured on one installation (DCS World 2.8.3),
          commands with a verified key out of all the seat's commands:
        </p>
        <ul class="manual-coverage">
          {COVERAGE.map((row) => (
            <li key={row.aircraft}>
              {row.aircraft}: {grouped(row.bindable)} of {grouped(row.total)}
            </li>
          ))}
        </ul>
        <p>
          Two things raise the numbers. Where a module ships several profiles of different ages, a
          profile that contradicts a reading already proved is taken as written for an older
          version of the module: its identifiers only fill commands no newer profile names. And
          where a module ships no profiles at all, the reading of its files is checked by hand
          against a profile DCS wrote before it is trusted.
        </p>
        <Ask lead="Loading a profile you already have can still add more.">
          Bindings in <code>Saved Games</code> were written by DCS, so their identifiers are
          correct; they key commands nothing else could and reveal commands the module's own files
          never mention. <strong>Load bindings…</strong> is one click away.
        </Ask>
      </Section>

      <Section id="manual-printing" title="Printing">
        <p>
          <strong>Print / PDF</strong> produces a reference sheet: a picture of the device with
          every control numbered, and a key beside it saying what each number does, with the same
          numbers as the Schematic view. A filled dot is bound, a hollow one free. Each angle gets a
          page of its own and nothing else; a device with no diagram prints as a plain list
          instead. The print dialog saves it as PDF.
        </p>
      </Section>

      <Section id="manual-data" title="Your data">
        <p>
          There is no account and no server: the folders you pick are read on this machine and
          never leave it. Unfinished work is stored separately for each aircraft, seat and device (a
          stick profile and a throttle profile are two different files to DCS, so two documents
          here). Switching to another and back returns each exactly as it was, and after a restart
          or a crash your assignments are offered back when that aircraft is opened again. Clearing
          the program's stored data erases that work; exported profiles are unaffected, and so is
          the command map, which comes with the program.
        </p>
      </Section>

      <Section id="manual-version" title="Version">
        <p>
          The build in use is named at the foot of the sidebar, with its date. It is worth quoting
          when you report a problem.
        </p>
      </Section>
    </article>
  );
}
