#!/usr/bin/env node
// Draws the four pictures of the X-56 stick and throttle that the device
// diagram and the print sheet show, as line drawings of our own: dark lines
// on light fills, so one picture reads on the dark page and on paper.
//
// Every control is drawn where its dot lands: the positions come from the
// device tables in src/controllers/device_catalogue.cpp (the program's one
// copy of them), read here, and each control's shape is built around its own
// hotspots. The outlines of grips, levers and bases are fixed drawings
// framed for those positions.
//
// Regenerate after changing a hotspot or a drawing here (needs Debian's
// chromium and ui/node_modules, as the end-to-end tests do):
//
//   node tools/device_pictures.mjs
//
// It writes assets/devices/<label>.svg (the sources) and rasterises each to
// assets/public/devices/<label>.png (the pictures the page serves as
// /devices/<label>.png); commit both. tests/e2e/pictures.e2e.mjs fails when
// they are out of date, and checks that every dot sits on its control.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const CATALOGUE_SOURCE = path.join(REPO, 'src', 'controllers', 'device_catalogue.cpp');
export const svgPath = (label) => path.join(REPO, 'assets', 'devices', `${label}.svg`);
export const pngPath = (label) => path.join(REPO, 'assets', 'public', 'devices', `${label}.png`);

// The pixel size of each picture; the hotspots are percentages of these.
export const VIEW_SIZES = {
  'Logitech-G-X56-stick-TOP': [840, 600],
  'Logitech-G-X56-stick-SIDE': [653, 600],
  'Logitech-G-X56-throttle-TOP': [508, 600],
  'Logitech-G-X56-throttle-side': [517, 435],
};

// ---- Reading the device tables ---------------------------------------------

const STRING = String.raw`"((?:[^"\\]|\\.)*)"`;
const unquote = (text) => JSON.parse(`"${text}"`);

// Reads the layouts of the catalogue's source text: [{id, name, views:
// [{label, width, height, controls: [{number, id, label, group, kind, x, y,
// px, py}]}]}], controls in table order with their dot numbers and their
// positions in pixels. Throws on anything it does not recognise, so a change
// of the table's shape is noticed rather than half read.
export function readCatalogue(source) {
  const fail = (what) => {
    throw new Error(`device_pictures: ${what} in ${path.relative(REPO, CATALOGUE_SOURCE)}`);
  };
  const constants = {};
  for (const m of source.matchAll(/constexpr\s+int\s+(k\w+)\s*=\s*(\d+)\s*;/g)) constants[m[1]] = Number(m[2]);
  const strings = {};
  for (const m of source.matchAll(new RegExp(String.raw`constexpr\s+const\s+char\*\s+(k\w+)\s*=\s*${STRING}\s*;`, 'g'))) {
    strings[m[1]] = unquote(m[2]);
  }
  const viewLists = {};
  for (const m of source.matchAll(/std::array<const char\*,\s*\d+>\s+(k\w+)\s*=\s*\{([^}]*)\}\s*;/g)) {
    viewLists[m[1]] = [...m[2].matchAll(new RegExp(STRING, 'g'))].map((s) => unquote(s[1]));
  }
  const kinds = { kButton: 'button', kHat: 'hat', kToggle: 'toggle', kAxis: 'axis' };
  const rowPattern = new RegExp(
    String.raw`\{\s*${STRING}\s*,\s*${STRING}\s*,\s*${STRING}\s*,\s*(k\w+)\s*,\s*(k\w+)\s*,\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\}`,
    'g',
  );
  const rowTables = {};
  for (const m of source.matchAll(/constexpr\s+ControlRow\s+(k\w+)\[\]\s*=\s*\{([\s\S]*?)\n\};/g)) {
    const body = m[2].replace(/\/\/[^\n]*/g, '');
    const rows = [...body.matchAll(rowPattern)];
    const leftover = body.replace(rowPattern, '').replace(/[\s,]/g, '');
    if (leftover) fail(`unreadable text ${JSON.stringify(leftover.slice(0, 40))} in ${m[1]}`);
    rowTables[m[1]] = rows.map((r) => {
      if (!(r[4] in kinds)) fail(`unknown control kind ${r[4]}`);
      if (!(r[5] in constants)) fail(`unknown view ${r[5]}`);
      return {
        id: unquote(r[1]), label: unquote(r[2]), group: unquote(r[3]), kind: kinds[r[4]],
        view: constants[r[5]], x: Number(r[6]), y: Number(r[7]),
      };
    });
  }
  const tables = source.match(/constexpr\s+DeviceTable\s+kTables\[\]\s*=\s*\{([\s\S]*?)\n\};/);
  if (!tables) fail('no kTables');
  const layouts = [];
  for (const m of tables[1].matchAll(new RegExp(String.raw`\{\s*${STRING}\s*,\s*(k\w+)\s*,\s*(k\w+)\s*,\s*(k\w+)\s*\}`, 'g'))) {
    const [, id, nameRef, viewsRef, rowsRef] = m;
    const labels = viewLists[viewsRef];
    const rows = rowTables[rowsRef];
    if (!(nameRef in strings) || !labels || !rows) fail(`an unresolved name in the table of ${id}`);
    const views = labels.map((label) => {
      if (!(label in VIEW_SIZES)) fail(`a picture without a size here: ${label}`);
      const [width, height] = VIEW_SIZES[label];
      return { label, width, height, controls: [] };
    });
    rows.forEach((row, i) => {
      const view = views[row.view];
      if (!view) fail(`view ${row.view} of ${row.id} missing`);
      const { view: _, ...control } = row;
      view.controls.push({
        number: i + 1, ...control,
        px: (row.x / 100) * view.width, py: (row.y / 100) * view.height,
      });
    });
    layouts.push({ id: unquote(id), name: strings[nameRef], views });
  }
  if (layouts.length === 0) fail('no device tables');
  return layouts;
}

export function readCatalogueFile() {
  return readCatalogue(fs.readFileSync(CATALOGUE_SOURCE, 'utf8'));
}

// ---- Drawing helpers --------------------------------------------------------

const INK = '#1d232a'; // every outline
const FACE = '#ffffff'; // the surface of a control, under its dot
const WELL = '#c3cad3'; // a control's housing or slot
const BODY = '#e4e8ed'; // grips and levers
const BASE = '#d2d8df'; // bases
const PANEL = '#dce1e7'; // panels and bevels on a base
const SHADE = '#b8c0ca'; // boots, seams and things further away
const DETAIL = '#7f8995'; // thin detail lines
const LINE = 2.5; // outline width
const THIN = 1.5; // detail width

const n = (v) => String(Math.round(v * 10) / 10);
const attrs = (a) =>
  Object.entries(a)
    .filter(([, v]) => v !== undefined)
    .map(([k, v]) => ` ${k}="${typeof v === 'number' ? n(v) : v}"`)
    .join('');
const el = (tag, a, inner) => (inner === undefined ? `<${tag}${attrs(a)}/>` : `<${tag}${attrs(a)}>${inner}</${tag}>`);
const solid = (fill, stroke = INK, width = LINE) => ({ fill, stroke, 'stroke-width': width, 'stroke-linejoin': 'round' });
const line = (stroke = DETAIL, width = THIN) => ({ fill: 'none', stroke, 'stroke-width': width, 'stroke-linecap': 'round', 'stroke-linejoin': 'round' });

const circle = (cx, cy, r, style) => el('circle', { cx, cy, r, ...style });
const rect = (x, y, w, h, r, style) => el('rect', { x, y, width: w, height: h, rx: r, ...style });
const pathEl = (d, style) => el('path', { d, ...style });
const poly = (points, style) => pathEl(`M${points.map(([x, y]) => `${n(x)} ${n(y)}`).join('L')}Z`, style);
const segments = (pairs) => pairs.map(([[x1, y1], [x2, y2]]) => `M${n(x1)} ${n(y1)}L${n(x2)} ${n(y2)}`).join('');

// A smooth closed (or open) curve through the points (Catmull-Rom).
function smooth(points, closed = true) {
  const p = (i) => points[closed ? (i + points.length) % points.length : Math.max(0, Math.min(points.length - 1, i))];
  let d = `M${n(points[0][0])} ${n(points[0][1])}`;
  const last = closed ? points.length : points.length - 1;
  for (let i = 0; i < last; i++) {
    const [p0, p1, p2, p3] = [p(i - 1), p(i), p(i + 1), p(i + 2)];
    const c1 = [p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6];
    const c2 = [p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6];
    d += `C${n(c1[0])} ${n(c1[1])} ${n(c2[0])} ${n(c2[1])} ${n(p2[0])} ${n(p2[1])}`;
  }
  return closed ? `${d}Z` : d;
}

const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));
const sub = (a, b) => [a[0] - b[0], a[1] - b[1]];
const add = (a, b) => [a[0] + b[0], a[1] + b[1]];
const mul = (a, k) => [a[0] * k, a[1] * k];
const len = (a) => Math.hypot(a[0], a[1]);
const unit = (a) => mul(a, 1 / len(a));
const mean = (ps) => mul(ps.reduce(add, [0, 0]), 1 / ps.length);
const polar = (c, r, degrees) => [c[0] + r * Math.cos((degrees * Math.PI) / 180), c[1] + r * Math.sin((degrees * Math.PI) / 180)];
const at = (control) => [control.px, control.py];

// A control's group: every shape of one physical control, marked with the
// control ids whose dots sit on it.
const control = (controls, inner) =>
  el('g', { class: 'control', 'data-controls': controls.map((c) => c.id).join(' ') }, inner.join(''));

// An arrowhead at `tip` pointing along `dir`.
function arrowhead(tip, dir, size) {
  const d = unit(dir);
  const side = [-d[1], d[0]];
  const back = sub(tip, mul(d, size));
  return poly([tip, add(back, mul(side, size * 0.6)), sub(back, mul(side, size * 0.6))], { fill: DETAIL });
}

// A straight double arrow across `p` along `dir`, leaving the middle (under
// the dot) clear: shafts from `gap` to `gap + size` either side.
function doubleArrow(p, dir, gap, size) {
  const d = unit(dir);
  const out = [];
  for (const s of [1, -1]) {
    const from = add(p, mul(d, s * gap));
    const tip = add(p, mul(d, s * (gap + size)));
    out.push(pathEl(segments([[from, sub(tip, mul(d, s * size * 0.5))]]), line(DETAIL, THIN)));
    out.push(arrowhead(tip, mul(d, s), size * 0.6));
  }
  return out.join('');
}

// A curved arrow on a circle around `c`, from `a0` to `a1` degrees, with
// heads at both ends when `both`.
function arcArrow(c, r, a0, a1, size, both = true) {
  const [x0, y0] = polar(c, r, a0);
  const [x1, y1] = polar(c, r, a1);
  const large = Math.abs(a1 - a0) > 180 ? 1 : 0;
  const sweep = a1 > a0 ? 1 : 0;
  const tangent = (a, s) => mul([-Math.sin((a * Math.PI) / 180), Math.cos((a * Math.PI) / 180)], s);
  const s = a1 > a0 ? 1 : -1;
  let out = pathEl(`M${n(x0)} ${n(y0)}A${n(r)} ${n(r)} 0 ${large} ${sweep} ${n(x1)} ${n(y1)}`, line(DETAIL, THIN));
  out += arrowhead(add([x1, y1], tangent(a1, s * size * 0.5)), tangent(a1, s), size);
  if (both) out += arrowhead(add([x0, y0], tangent(a0, -s * size * 0.5)), tangent(a0, -s), size);
  return out;
}

// ---- Controls, each built around its hotspots ------------------------------

// A round push button centred on its dot.
function button(c, r) {
  const p = at(c);
  return control([c], [
    circle(p[0], p[1], r + 4, solid(WELL)),
    circle(p[0], p[1], r, solid(FACE, INK, 2)),
    circle(p[0], p[1], r * 0.62, line(SHADE, THIN)),
  ]);
}

// A hat switch: a cross-shaped cap whose arms end under the four direction
// dots, in a housing that follows the arms.
function hat(directions, { halfWidth } = {}) {
  const points = directions.map(at);
  const c = mean(points);
  const reach = Math.max(...points.map((p) => len(sub(p, c))));
  const w = halfWidth ?? clamp(reach * 0.3, 5, 8);
  const margin = w + 3.5;
  const outline = [];
  const angles = points.map((p) => (Math.atan2(p[1] - c[1], p[0] - c[0]) * 180) / Math.PI);
  const order = points.map((_, i) => i).sort((a, b) => angles[a] - angles[b]);
  order.forEach((i, k) => {
    const j = order[(k + 1) % order.length];
    const ri = len(sub(points[i], c)) + margin;
    const rj = len(sub(points[j], c)) + margin;
    let aj = angles[j];
    if (aj < angles[i]) aj += 360;
    outline.push(polar(c, ri, angles[i]));
    outline.push(polar(c, Math.min(ri, rj) * 0.86, (angles[i] + aj) / 2));
  });
  const arms = segments(points.map((p) => [c, p]));
  return control(directions, [
    pathEl(smooth(outline), solid(WELL)),
    pathEl(arms, { ...line(INK, 2 * w + 3), 'stroke-linecap': 'round' }),
    pathEl(arms, { ...line(FACE, 2 * w), 'stroke-linecap': 'round' }),
    circle(c[0], c[1], Math.max(2.5, w * 0.45), { fill: SHADE }),
  ]);
}

// A rounded plate along the line from `a` to `b`, `ends` past each and
// `width` across.
function roundedPlate(a, b, width, ends, style) {
  const d = unit(sub(b, a));
  const angle = (Math.atan2(d[1], d[0]) * 180) / Math.PI;
  const mid = mean([a, b]);
  const length = len(sub(b, a)) + 2 * ends;
  return el('rect', {
    x: mid[0] - length / 2, y: mid[1] - width / 2, width: length, height: width,
    rx: Math.min(width / 2, 8), transform: `rotate(${n(angle)} ${n(mid[0])} ${n(mid[1])})`, ...style,
  });
}

// A toggle switch: the two positions on a plate, the bat on its pivot
// between them, leaning towards the first position.
function toggle([up, down], { width, ends } = {}) {
  const a = at(up);
  const b = at(down);
  const gap = len(sub(b, a));
  const w = width ?? clamp(gap * 0.6 + 6, 22, 40);
  const e = ends ?? clamp(w * 0.38, 8, 14);
  const mid = mean([a, b]);
  const d = unit(sub(b, a));
  const pivot = clamp(gap * 0.17, 3.5, 9);
  // On a small plate the bat is a stub that keeps clear of the dots.
  const small = gap < 30;
  const bat = sub(mid, mul(d, small ? gap * 0.12 : clamp(gap * 0.2, 5, 12)));
  const out = [roundedPlate(a, b, w, e, solid(FACE, INK, 2))];
  if (gap > 40) {
    for (const s of [-1, 1]) out.push(arrowhead(add(mid, mul(d, s * gap * 0.42)), mul(d, s), 5));
  }
  out.push(circle(mid[0], mid[1], pivot, solid(WELL, INK, THIN)));
  out.push(pathEl(segments([[mid, bat]]), { ...line(INK, pivot * 0.9 + 1), 'stroke-linecap': 'round' }));
  if (!small) out.push(circle(bat[0], bat[1], pivot * 0.65 + 0.5, solid(SHADE, INK, 1)));
  return control([up, down], out);
}

// A rocker: a plate hinged across its middle, each half pressed at its dot.
function rocker([up, down], width) {
  const a = at(up);
  const b = at(down);
  const gap = len(sub(b, a));
  const mid = mean([a, b]);
  const d = unit(sub(b, a));
  const side = mul([-d[1], d[0]], width / 2 - 3);
  return control([up, down], [
    roundedPlate(a, b, width + 8, 14, solid(WELL)),
    roundedPlate(a, b, width, 9, solid(FACE, INK, 2)),
    pathEl(segments([[add(mid, side), sub(mid, side)]]), line(INK, 2)),
    arrowhead(add(mid, mul(d, -gap * 0.28)), mul(d, -1), 6),
    arrowhead(add(mid, mul(d, gap * 0.28)), d, 6),
  ]);
}

// A wheel seen edge-on in its slot, ribbed along both edges: a scroll
// wheel rolled towards each of its two dots, or a thumb rotary.
function wheel([first, second], width) {
  const a = at(first);
  const b = at(second);
  const d = unit(sub(b, a));
  const side = [-d[1], d[0]];
  const gap = len(sub(b, a));
  const ribs = [];
  for (let t = -gap / 2 - 6; t <= gap / 2 + 6; t += 6) {
    const p = add(mean([a, b]), mul(d, t));
    for (const s of [1, -1]) {
      ribs.push([add(p, mul(side, s * (width / 2 - 0.5))), add(p, mul(side, s * (width / 2 - 5)))]);
    }
  }
  return control([first, second], [
    roundedPlate(a, b, width + 10, 16, solid(WELL)),
    roundedPlate(a, b, width, 11, solid(FACE, INK, 2)),
    pathEl(segments(ribs), line(DETAIL, 1.2)),
  ]);
}

// A rotary knob with a knurled rim. With two dots (press and turn) it is
// centred between them; with one it is centred on it, with a pointer.
function knob(controls, radius) {
  const points = controls.map(at);
  const c = mean(points);
  const r = radius ?? Math.max(...points.map((p) => len(sub(p, c)))) + 8;
  const ticks = [];
  for (let a = 0; a < 360; a += 15) ticks.push([polar(c, r + 0.5, a), polar(c, r + 4.5, a)]);
  const out = [
    circle(c[0], c[1], r + 5, solid(WELL)),
    pathEl(segments(ticks), line(INK, 1.2)),
    circle(c[0], c[1], r, solid(FACE, INK, 2)),
  ];
  if (controls.length === 1) {
    out.push(pathEl(segments([[polar(c, r * 0.5, -50), polar(c, r * 0.85, -50)]]), line(INK, 2.5)));
  } else {
    out.push(circle(c[0], c[1], Math.min(5, r * 0.22), line(SHADE, THIN)));
    out.push(arcArrow(c, r - 4, 200, 250, 5));
  }
  return control(controls, out);
}

// A slide switch: a short slot with the thumb piece on the dot.
function slider(c) {
  const p = at(c);
  return control([c], [
    rect(p[0] - 24, p[1] - 7, 48, 14, 7, solid(WELL)),
    rect(p[0] - 9, p[1] - 11, 18, 22, 5, solid(FACE, INK, 2)),
    pathEl(segments([[[p[0] - 6.5, p[1] - 6], [p[0] - 6.5, p[1] + 6]], [[p[0] + 6.5, p[1] - 6], [p[0] + 6.5, p[1] + 6]]]), line(SHADE, 1.2)),
  ]);
}

// A small thumb stick: a round well holding its cap (the press dot) and
// its two axes, each marked by a double arrow across its dot.
function thumbStick([press, horizontal, vertical], { pad, cap, arrow }) {
  const pts = [press, horizontal, vertical].map(at);
  const c = mean(pts);
  const r = Math.max(...pts.map((p) => len(sub(p, c)))) + pad;
  const pc = at(press);
  return control([press, horizontal, vertical], [
    circle(c[0], c[1], r + 4, solid(WELL)),
    circle(c[0], c[1], r, solid(FACE, INK, 2)),
    circle(c[0], c[1], r - 4, line(SHADE, THIN)),
    doubleArrow(at(horizontal), [1, 0], arrow.gap, arrow.size),
    doubleArrow(at(vertical), [0, 1], arrow.gap, arrow.size),
    circle(pc[0], pc[1], cap + 3, { fill: SHADE }),
    circle(pc[0], pc[1], cap, solid(FACE, INK, 2)),
  ]);
}

// A pivot of the stick's gimbal, marked with the motion of its axis.
function pivot(c, r, motion) {
  const p = at(c);
  const out = [circle(p[0], p[1], r + 4, solid(WELL)), circle(p[0], p[1], r, solid(FACE, INK, 2))];
  const m = r - 5.5;
  if (motion === 'roll') out.push(arcArrow(p, m, 200, 340, 5));
  if (motion === 'pitch') out.push(arcArrow(p, m, 110, 250, 5));
  if (motion === 'twist') out.push(arcArrow(p, r - 4.5, 120, 420, 3.5, false));
  if (motion !== 'twist') out.push(circle(p[0], p[1], 6.5, line(SHADE, THIN)));
  return control([c], out);
}

// A throttle lever's stem where it leaves the base, in its travel slot.
function leverStem(c, { top, slotEnd }) {
  const p = at(c);
  const bottom = p[1] + 16;
  const out = [
    rect(p[0] - 9, top, 18, slotEnd - top, 9, solid(SHADE, INK, 2)),
    rect(p[0] - 16, top - 8, 32, bottom - top + 8, 8, solid(FACE, INK, 2)),
    pathEl(segments([[[p[0] - 10, bottom - 5], [p[0] + 10, bottom - 5]]]), line(SHADE, THIN)),
  ];
  const mid = (bottom + slotEnd) / 2;
  out.push(arrowhead([p[0], mid - 14], [0, -1], 6), arrowhead([p[0], mid + 14], [0, 1], 6));
  return control([c], out);
}

// Picks out the controls of a view by group, in table order.
function groups(view) {
  const byGroup = new Map();
  for (const c of view.controls) {
    if (!byGroup.has(c.group)) byGroup.set(c.group, []);
    byGroup.get(c.group).push(c);
  }
  return byGroup;
}

// Controls of the view whose group is named, in table order; fails when the
// group is not on this view, so a moved control is noticed.
function take(byGroup, group, count) {
  const list = byGroup.get(group);
  if (!list || list.length !== count) {
    throw new Error(`device_pictures: expected ${count} control(s) of group "${group}" on this picture, found ${list?.length ?? 0}`);
  }
  byGroup.delete(group);
  return list;
}

// Controls of a group by id.
const byId = (list, ...ids) =>
  ids.map((id) => {
    const found = list.find((c) => c.id === id);
    if (!found) throw new Error(`device_pictures: no control ${id} in its group`);
    return found;
  });

// ---- The four pictures -------------------------------------------------------

const body = (inner) => el('g', { class: 'body' }, inner.join(''));

function stickTop(view, g) {
  const [w, h] = [view.width, view.height];
  // The square base from above, the grip's rubber boot around the column,
  // and the grip's head with its thumb rest reaching down to the C-stick.
  const base = [
    rect(138, 18, 564, 564, 48, solid(BASE)),
    rect(156, 36, 528, 528, 36, solid(PANEL, DETAIL, THIN)),
    ...[[186, 66], [654, 66], [186, 534], [654, 534]].map(([x, y]) =>
      circle(x, y, 10, solid(WELL, INK, 2)) + pathEl(segments([[[x - 5, y - 5], [x + 5, y + 5]]]), line(INK, 1.5))),
    circle(432, 316, 218, solid(SHADE, INK, 2)),
    ...[196, 174, 152].map((r) => circle(432, 316, r, line(DETAIL, THIN))),
  ];
  const head = [
    [282, 74], [352, 46], [445, 34], [538, 38], [612, 70], [652, 128], [660, 196], [640, 262],
    [596, 318], [552, 378], [510, 440], [458, 500], [404, 548], [330, 566], [256, 552], [214, 506],
    [204, 440], [220, 372], [246, 318], [258, 264], [256, 200], [262, 128],
  ];
  // the raised face of the head that carries the hats and buttons
  const face = [
    [276, 112], [330, 80], [440, 62], [548, 60], [614, 96], [642, 160], [636, 222], [600, 264],
    [540, 282], [470, 272], [400, 258], [330, 264], [282, 250], [264, 180],
  ];
  const grip = [
    pathEl(smooth(head), solid(BODY)),
    pathEl(smooth(face), solid(PANEL, DETAIL, THIN)),
  ];
  const a = take(g, '(2) Button A', 1)[0];
  const b = take(g, '(B3) Button B', 1)[0];
  const upper = take(g, 'Witch Hat (upper)', 4);
  const lower = take(g, 'Witch Hat (lower)', 4);
  const pov = take(g, 'POV Hat', 4);
  const cstick = take(g, '(4) C-Stick', 3);
  return [
    body([...base, ...grip]),
    hat(pov, { halfWidth: 8 }),
    hat(upper, { halfWidth: 7 }),
    hat(lower, { halfWidth: 7 }),
    button(a, 13),
    button(b, 14),
    thumbStick(byId(cstick, 'JOY_BTN4', 'JOY_RX', 'JOY_RY'), { pad: 14, cap: 17, arrow: { gap: 9, size: 10 } }),
  ];
}

function stickSide(view, g) {
  // The base from the side with its top plate, the boot, and the grip
  // standing on it, trigger and pinky lever at the front (left).
  const base = [
    poly([[104, 474], [552, 474], [580, 502], [76, 502]], solid(PANEL)),
    rect(76, 500, 504, 97, 14, solid(BASE)),
    pathEl(segments([[[92, 514], [564, 514]]]), line(DETAIL, THIN)),
    pathEl(smooth([[246, 478], [262, 446], [330, 428], [398, 446], [414, 478]], false) + 'Z', solid(SHADE, INK, 2)),
    pathEl(smooth([[270, 462], [330, 446], [390, 462]], false), line(DETAIL, THIN)),
  ];
  // Head leaning forward over the trigger, palm rest bulging at the back,
  // the front waved by finger grooves down to the pinky lever.
  const outline = [
    [204, 96], [230, 60], [296, 40], [362, 42], [402, 66], [414, 106], [404, 150], [394, 180],
    [404, 226], [410, 282], [400, 340], [384, 392], [368, 432], [350, 452], [262, 452], [240, 432],
    [226, 400], [222, 372], [230, 346], [222, 322], [232, 298], [226, 276], [236, 256], [238, 196],
    [234, 160], [216, 134],
  ];
  const grip = [
    pathEl(smooth(outline), solid(BODY)),
    // the hats and buttons of the head, seen edge-on
    el('rect', { x: 232, y: 44, width: 46, height: 15, rx: 6, transform: 'rotate(-24 255 52)', ...solid(WELL, INK, 2) }),
    rect(300, 28, 40, 16, 6, solid(WELL, INK, 2)),
    rect(350, 34, 34, 14, 6, solid(WELL, INK, 2)),
    // the seam between head and grip, and the palm rest
    pathEl(smooth([[236, 172], [300, 186], [360, 184], [394, 168]], false), line(DETAIL, THIN)),
    pathEl(smooth([[398, 196], [372, 236], [364, 300], [378, 360], [384, 392]], false), line(DETAIL, THIN)),
  ];
  const trigger = take(g, '(1) Trigger', 1)[0];
  const t = at(trigger);
  const triggerShape = control([trigger], [
    // a curved finger lever hanging under the head's front
    pathEl(smooth([[t[0] + 42, t[1] - 31], [t[0] + 8, t[1] - 29], [t[0] - 12, t[1] - 15], [t[0] - 18, t[1] + 7],
      [t[0] - 14, t[1] + 29], [t[0] - 6, t[1] + 39], [t[0] + 2, t[1] + 33], [t[0] + 4, t[1] + 17], [t[0] + 14, t[1] + 7],
      [t[0] + 42, t[1] + 5]]), solid(FACE, INK, 2)),
    pathEl(smooth([[t[0] - 9, t[1] + 8], [t[0] - 7, t[1] + 24], [t[0] - 3, t[1] + 32]], false), line(SHADE, 2)),
  ]);
  const pinky = take(g, '(B6) Pinky Switch', 1)[0];
  const p = at(pinky);
  const pinkyShape = control([pinky], [
    rect(p[0] - 18, p[1] - 13, 70, 26, 12, solid(WELL)),
    rect(p[0] - 14, p[1] - 10, 56, 20, 10, solid(FACE, INK, 2)),
  ]);
  const d = take(g, '(B5) Button D', 1)[0];
  const axes = take(g, 'Axes', 3);
  const [x, y, rz] = byId(axes, 'JOY_X', 'JOY_Y', 'JOY_RZ');
  return [
    body([...base, ...grip]),
    triggerShape,
    pinkyShape,
    button(d, 12),
    pivot(x, 17, 'roll'),
    pivot(y, 17, 'pitch'),
    pivot(rz, 11, 'twist'),
  ];
}

function throttleTop(view, g) {
  // From above: the base with its travel slots, rotaries and the switch
  // panel at the front, and the two lever handles side by side.
  const base = [
    rect(14, 258, 480, 336, 30, solid(BASE)),
    rect(28, 272, 452, 308, 22, solid(PANEL, DETAIL, THIN)),
    rect(160, 462, 256, 126, 14, solid(SHADE, INK, 2)),
    pathEl(segments([[[168, 474], [408, 474]]]), line(DETAIL, THIN)),
  ];
  const left = [
    [40, 112], [92, 78], [160, 80], [190, 118], [192, 200], [184, 266], [160, 290], [100, 294],
    [48, 282], [26, 222], [26, 152],
  ];
  const right = [
    [214, 130], [262, 100], [342, 96], [414, 126], [444, 196], [440, 268], [412, 292], [300, 296],
    [232, 290], [206, 250], [205, 172],
  ];
  const handles = [
    pathEl(smooth(left), solid(BODY)),
    pathEl(smooth(right), solid(BODY)),
    pathEl(smooth([[34, 246], [100, 262], [178, 240]], false), line(DETAIL, THIN)),
    pathEl(smooth([[212, 280], [290, 274], [346, 262]], false), line(DETAIL, THIN)),
  ];
  const [i] = take(g, '(5) Button I', 1);
  const [hb] = take(g, '(4) Button H', 1);
  const rotary = take(g, '(G) Rotary 1', 2);
  const k1 = take(g, 'K1', 2);
  const scroll = take(g, 'Scroll FWD / BCK', 2);
  const rty = take(g, 'RTY 3&4', 2);
  const axes = take(g, 'Axes', 2);
  const switches = ['SW 1&2', 'SW 3&4', 'SW 5&6'].map((name) => take(g, name, 2));
  const [x, y] = byId(axes, 'JOY_X', 'JOY_Y');
  return [
    body([...base]),
    leverStem(x, { top: 280, slotEnd: 440 }),
    leverStem(y, { top: 280, slotEnd: 440 }),
    body(handles),
    button(i, 13),
    button(hb, 13),
    knob(rotary),
    rocker(k1, 24),
    wheel(scroll, 22),
    ...rty.map((c) => knob([c], 19)),
    ...switches.map((pair) => toggle(pair, { width: 40, ends: 12 })),
  ];
}

function throttleSide(view, g) {
  // From the left: the base with its raised rear console carrying the
  // toggles, the far lever behind, the near lever's arm and handle with the
  // thumb controls.
  const consoleTop = [[300, 216], [504, 112]];
  const base = [
    pathEl(smooth([[246, 300], [262, 262], [300, 216]], false) + `L${consoleTop[1].join(' ')}L504 300Z`, solid(PANEL)),
    pathEl(segments([[[318, 226], [318, 300]], [[318, 226], [504, 130]]]), line(DETAIL, THIN)),
    ...[[34, 418], [430, 418]].map(([x, y]) => rect(x, y, 54, 14, 5, solid(SHADE, INK, 2))),
    rect(12, 296, 494, 128, 16, solid(BASE)),
    pathEl(segments([[[26, 312], [492, 312]]]), line(DETAIL, THIN)),
    rect(44, 338, 428, 58, 10, solid(PANEL, DETAIL, THIN)),
    pathEl(segments([[[64, 358], [452, 358]], [[64, 376], [452, 376]]]), line(SHADE, 2)),
    rect(110, 288, 190, 14, 7, solid(SHADE, INK, 2)),
  ];
  const handle = [
    [246, 116], [268, 80], [334, 62], [410, 64], [452, 84], [462, 116], [450, 144], [420, 152],
    [398, 164], [388, 184], [384, 200], [372, 209], [352, 209], [332, 205], [306, 208], [280, 214],
    [252, 210], [238, 180],
  ];
  const behind = handle.map(([px, py]) => [px - 12, py - 14]);
  const arm = (dx, dy) => poly([[236 + dx, 196 + dy], [280 + dx, 208 + dy], [232 + dx, 294 + dy], [190 + dx, 294 + dy]], solid(BODY));
  const levers = [
    arm(-12, -14),
    pathEl(smooth(behind), solid(SHADE)),
    arm(0, 0),
    pathEl(smooth(handle), solid(BODY)),
    pathEl(smooth([[254, 120], [330, 110], [420, 104]], false), line(DETAIL, THIN)),
  ];
  const [e] = take(g, 'Button E', 1);
  const [thumb] = take(g, '(SLD) Thumb', 1);
  const rotary = take(g, '(F) Rotary 2', 2);
  const stick = take(g, 'Throttle Stick', 3);
  const h4 = take(g, '(H4) Hat', 4);
  const h3 = take(g, '(H3) Hat', 4);
  const tgls = ['TGL 1', 'TGL 2', 'TGL 3', 'TGL 4'].map((name) => take(g, name, 2));
  return [
    body([...base, ...levers]),
    button(e, 10),
    slider(thumb),
    // a knurled thumb wheel, seen edge-on: turned, and pressed
    wheel(byId(rotary, 'JOY_RZ', 'JOY_BTN3'), 20),
    thumbStick(byId(stick, 'JOY_BTN32', 'JOY_RX', 'JOY_RY'), { pad: 8, cap: 6.5, arrow: { gap: 5, size: 6 } }),
    hat(h4, { halfWidth: 5 }),
    hat(h3, { halfWidth: 5 }),
    ...tgls.map((pair) => toggle(pair, { width: 22, ends: 6.5 })),
  ];
}

const DRAWINGS = {
  'Logitech-G-X56-stick-TOP': stickTop,
  'Logitech-G-X56-stick-SIDE': stickSide,
  'Logitech-G-X56-throttle-TOP': throttleTop,
  'Logitech-G-X56-throttle-side': throttleSide,
};

// The SVG text of one picture of a layout.
export function drawView(layout, view) {
  const draw = DRAWINGS[view.label];
  if (!draw) throw new Error(`device_pictures: no drawing for ${view.label}`);
  const g = groups(view);
  const parts = draw(view, g);
  if (g.size) throw new Error(`device_pictures: ${view.label} does not draw ${[...g.keys()].join(', ')}`);
  return [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${view.width}" height="${view.height}" viewBox="0 0 ${view.width} ${view.height}">`,
    `<!-- Generated by tools/device_pictures.mjs from the device tables; edit that script, not this file. -->`,
    `<title>${layout.name} — ${view.label}</title>`,
    ...parts,
    '</svg>',
    '',
  ].join('\n');
}

// Every picture: [{layout, view, svg}].
export function drawAll(layouts = readCatalogueFile()) {
  return layouts.flatMap((layout) => layout.views.map((view) => ({ layout, view, svg: drawView(layout, view) })));
}

// ---- Rasterising -------------------------------------------------------------

export const CHROMIUM = process.env.STICKWISE_CHROMIUM ?? '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export async function launchChromium() {
  const require = createRequire(path.join(REPO, 'ui', 'package.json'));
  const { chromium } = require('playwright-core');
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
}

// The PNG of an SVG picture at its own size, transparent around the device.
export async function rasterise(page, svg, width, height) {
  await page.setViewportSize({ width, height });
  await page.setContent(`<!doctype html><html><body style="margin:0;background:transparent">${svg}</body></html>`);
  return page.screenshot({ clip: { x: 0, y: 0, width, height }, omitBackground: true, type: 'png' });
}

async function main() {
  const pictures = drawAll();
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ deviceScaleFactor: 1 });
    for (const { view, svg } of pictures) {
      fs.mkdirSync(path.dirname(svgPath(view.label)), { recursive: true });
      fs.writeFileSync(svgPath(view.label), svg);
      fs.writeFileSync(pngPath(view.label), await rasterise(page, svg, view.width, view.height));
      console.log(`${path.relative(REPO, svgPath(view.label))} -> ${path.relative(REPO, pngPath(view.label))}`);
    }
  } finally {
    await browser.close();
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await main();
}
