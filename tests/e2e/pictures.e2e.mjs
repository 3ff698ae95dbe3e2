#!/usr/bin/env node
// End-to-end check of the four controller pictures (tools/device_pictures.mjs):
// they are up to date with the device tables and with their SVG sources, the
// program serves them at their sizes, and every hotspot of both layouts lands
// on the shape drawn for its own control. Leaves screenshots of the pictures
// with their dots on the dark page, and a PDF printed black on white, in
// out/screenshots/.
//
//   node tests/e2e/pictures.e2e.mjs BUILD_DIR
import fs from 'node:fs';
import path from 'node:path';

import {
  drawAll, pngPath, rasterise, readCatalogueFile, svgPath,
} from '../../tools/device_pictures.mjs';
import { check, e2eMain, openBrowser, screenshotPath, show, startServer, stopServer } from './lib.mjs';

const REGENERATE = 'run `node tools/device_pictures.mjs` and commit the result';

// The width and height recorded in a PNG's header.
function pngSize(bytes) {
  check(bytes.subarray(1, 4).toString('latin1') === 'PNG', 'not a PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

const dataUrl = (type, bytes) => `data:${type};base64,${Buffer.from(bytes).toString('base64')}`;

// The SVG with only the groups `keep(line)` picks (each group of a picture
// is one line: class "body" or one control), the rest removed.
function svgWith(svg, keep) {
  return svg
    .split('\n')
    .filter((line) => !line.startsWith('<g ') || keep(line))
    .join('\n');
}

// Runs in the page: measures one picture of w x h pixels from image URLs:
// `body` (the SVG with the device's body alone), `groups` (each control's
// group alone, by name), `served` (the PNG the program serves) and `fresh`
// (the SVG rasterised now). Answers counts, and the pixels under each of
// `dots` that are not a control's face.
async function measure({ w, h, body, groups, served, fresh, dots }) {
  const pixels = async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const canvas = new OffscreenCanvas(w, h);
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.drawImage(img, 0, 0, w, h);
    return ctx.getImageData(0, 0, w, h).data;
  };
  // Opaque near-white: the face of a control, and nothing else in a picture.
  const isFace = (px, i) => px[i + 3] >= 250 && Math.min(px[i], px[i + 1], px[i + 2]) >= 245;
  const result = { whiteInBody: 0, groups: [], overlaps: [], underDots: [], differing: 0 };

  const bodyPx = await pixels(body);
  for (let i = 0; i < bodyPx.length; i += 4) if (isFace(bodyPx, i)) result.whiteInBody += 1;
  const masks = [];
  for (const { name, url } of groups) {
    const px = await pixels(url);
    const mask = new Uint8Array(w * h);
    let area = 0;
    let touching = 0;
    for (let i = 0; i < mask.length; i++) {
      mask[i] = px[i * 4 + 3] >= 128 ? 1 : 0;
      area += mask[i];
      if (mask[i] && bodyPx[i * 4 + 3] >= 128) touching += 1;
    }
    for (const other of masks) {
      let both = 0;
      for (let i = 0; i < mask.length; i++) both += mask[i] & other.mask[i];
      if (both) result.overlaps.push(`${name} / ${other.name}: ${both} px`);
    }
    masks.push({ name, mask });
    result.groups.push({ name, area, touching });
  }

  const servedPx = await pixels(served);
  for (const { id, px, py } of dots) {
    const bad = [];
    const cx = Math.round(px);
    const cy = Math.round(py);
    for (let dy = -2; dy <= 2; dy++) {
      for (let dx = -2; dx <= 2; dx++) {
        const i = ((cy + dy) * w + cx + dx) * 4;
        if (!isFace(servedPx, i)) bad.push(`(${cx + dx},${cy + dy}) rgba(${Array.from(servedPx.slice(i, i + 4)).join(',')})`);
      }
    }
    result.underDots.push({ id, bad });
  }

  const freshPx = await pixels(fresh);
  for (let i = 0; i < servedPx.length; i += 4) {
    let most = 0;
    for (let k = 0; k < 4; k++) most = Math.max(most, Math.abs(servedPx[i + k] - freshPx[i + k]));
    if (most > 48) result.differing += 1;
  }
  return result;
}

async function checkView(page, { view, svg }, served) {
  const where = view.label;
  const { width: w, height: h } = view;

  // 1. Geometry: the SVG itself, drawn 1:1 at the page's top-left corner;
  // the element under each hotspot, and under eight points 3 px around it,
  // belongs to the group drawn for that control.
  await page.setViewportSize({ width: w, height: h });
  await page.setContent(`<!doctype html><html><body style="margin:0">${svg}</body></html>`);
  const dots = view.controls.map(({ id, px, py }) => ({ id, px, py }));
  const hits = await page.evaluate((list) => {
    const groupAt = (x, y) => document.elementFromPoint(x, y)?.closest('g.control')?.getAttribute('data-controls') ?? null;
    return list.map(({ id, px, py }) => {
      const around = [[0, 0]];
      for (let a = 0; a < 8; a++) around.push([3 * Math.cos((a * Math.PI) / 4), 3 * Math.sin((a * Math.PI) / 4)]);
      return { id, groups: around.map(([dx, dy]) => groupAt(px + dx, py + dy)) };
    });
  }, dots);
  for (const { id, groups } of hits) {
    const wrong = groups.filter((g) => !g?.split(' ').includes(id));
    check(wrong.length === 0, `${where}: the dot of ${id} is not on its control: under it ${show(groups)}`);
  }

  // 2. Shapes: each control's group drawn alone. None overlaps another, each
  // touches the device's body, and nothing but a control is white.
  // 3. Pixels: the picture the program serves, sampled under each dot's
  // centre (a 5 x 5 block) without the dot: all of it a control's face.
  // 4. The committed PNG is the SVG as it is now: rasterised afresh, at most
  // a few pixels differ (anti-aliasing may vary between Chromium versions).
  const groupLines = svg.split('\n').filter((l) => l.startsWith('<g class="control"'));
  check(groupLines.length > 0, `${where}: no control groups`);
  const svgUrl = (text) => dataUrl('image/svg+xml', text);
  const fresh = dataUrl('image/png', await rasterise(page, svg, w, h));
  const result = await page.evaluate(measure, {
    w, h, dots,
    body: svgUrl(svgWith(svg, (l) => l.startsWith('<g class="body"'))),
    groups: groupLines.map((l) => ({ name: l.match(/data-controls="([^"]*)"/)[1], url: svgUrl(svgWith(svg, (k) => k === l)) })),
    served: dataUrl('image/png', served),
    fresh,
  });
  check(result.whiteInBody === 0, `${where}: ${result.whiteInBody} white pixels outside the controls; white must mean a control`);
  for (const { name, area, touching } of result.groups) {
    check(area > 0, `${where}: the control ${name} draws nothing`);
    check(touching > 0, `${where}: the control ${name} floats off the device's outline`);
  }
  check(result.overlaps.length === 0, `${where}: controls overlap: ${result.overlaps.join('; ')}`);
  for (const { id, bad } of result.underDots) {
    check(bad.length === 0, `${where}: under the dot of ${id} the picture is not a control's face: ${bad.slice(0, 3).join(' ')}`);
  }
  check(result.differing <= w * h * 0.002, `${where}: the PNG differs from its SVG in ${result.differing} pixels; ${REGENERATE}`);
}

// A page with the four pictures and their numbered dots: on screen as the
// dark page shows them, in print black on white. Every third control is
// shown bound, so both dot styles appear.
function dotsPage(pictures, served, { fullSize }) {
  const figures = pictures.map(({ layout, view }) => {
    const scale = fullSize ? 1 : Math.min(640 / view.width, 326 / view.height);
    const dots = view.controls
      .map((c) => {
        const bound = c.number % 3 === 0 ? ' bound' : '';
        return `<span class="dot${bound}" style="left:${c.x}%;top:${c.y}%" title="${c.label}">${c.number}</span>`;
      })
      .join('');
    return `<section><h2>${layout.name} — ${view.label}</h2>
      <div class="pic" style="width:${Math.round(view.width * scale)}px">
        <img src="${dataUrl('image/png', served.get(view.label))}" alt="${layout.name} — ${view.label}">${dots}
      </div></section>`;
  });
  return `<!doctype html><html><head><style>
    body { margin: 16px; background: #0d1013; color: #dde5ec; font: 13px system-ui, 'DejaVu Sans', sans-serif; }
    h2 { font-size: 13px; font-weight: 600; color: #8695a2; margin: 14px 0 6px; }
    .pic { position: relative; }
    .pic img { display: block; width: 100%; height: auto; }
    .dot { position: absolute; width: 20px; height: 20px; margin: -10px 0 0 -10px; border-radius: 50%;
      box-sizing: border-box; display: grid; place-items: center; font-size: 10px; font-weight: 700;
      background: #14191e; color: #dde5ec; border: 2px solid #2dd4bf; }
    .dot.bound { background: #4ade80; color: #0d1013; border-color: #0d1013; }
    @media print {
      body { background: #fff; color: #000; margin: 0; }
      h2 { color: #000; font-size: 14pt; }
      section { break-after: page; break-inside: avoid; }
      .pic { width: 50% !important; max-height: 15cm; }
      .dot { width: 16px; height: 16px; margin: -8px 0 0 -8px; font-size: 8px; background: #fff; color: #000; border: 1.5px solid #000;
        print-color-adjust: exact; -webkit-print-color-adjust: exact; }
      .dot.bound { background: #000; color: #fff; border-color: #000; }
    }
  </style></head><body>${figures.join('')}</body></html>`;
}

async function run({ binary, scratch, cleanup }) {
  // The device tables as the program compiles them.
  const layouts = readCatalogueFile();
  check(show(layouts.map((l) => l.id)) === show(['x56-stick', 'x56-throttle']), `layouts read: ${show(layouts.map((l) => l.id))}`);
  const counts = layouts.map((l) => l.views.reduce((sum, v) => sum + v.controls.length, 0));
  check(show(counts) === show([23, 41]), `controls read per layout: ${show(counts)}`);
  for (const layout of layouts) {
    const ids = layout.views.flatMap((v) => v.controls.map((c) => c.id));
    check(new Set(ids).size === ids.length, `${layout.id}: a control with two dots`);
  }

  // The sources are what the script draws from the tables now.
  const pictures = drawAll(layouts);
  check(pictures.length === 4, `${pictures.length} pictures drawn`);
  for (const { view, svg } of pictures) {
    const file = svgPath(view.label);
    check(fs.existsSync(file) && fs.readFileSync(file, 'utf8') === svg, `${path.basename(file)} is out of date; ${REGENERATE}`);
  }

  // The program serves each picture at its place and size, as committed.
  const { server, url } = await startServer(binary, ['--data-dir', path.join(scratch, 'data')]);
  cleanup.push(() => stopServer(server));
  const origin = new URL(url).origin;
  const served = new Map();
  for (const { view } of pictures) {
    const response = await fetch(`${origin}/devices/${view.label}.png`);
    check(response.ok, `/devices/${view.label}.png answered ${response.status}`);
    check(response.headers.get('content-type') === 'image/png', `/devices/${view.label}.png is ${response.headers.get('content-type')}`);
    const bytes = Buffer.from(await response.arrayBuffer());
    check(show(pngSize(bytes)) === show([view.width, view.height]), `/devices/${view.label}.png is ${pngSize(bytes).join(' x ')}`);
    check(bytes.equals(fs.readFileSync(pngPath(view.label))), `/devices/${view.label}.png is not the committed picture; rebuild`);
    served.set(view.label, bytes);
  }

  const { context } = await openBrowser(scratch, cleanup);
  const page = await context.newPage();
  for (const picture of pictures) await checkView(page, picture, served.get(picture.view.label));

  // Screenshots to look at: the dark page at the diagram's size and at full
  // size, and the printed sheet.
  await page.setViewportSize({ width: 1000, height: 900 });
  await page.setContent(dotsPage(pictures, served, { fullSize: false }));
  await page.screenshot({ path: screenshotPath('pictures-dark.png'), fullPage: true });
  await page.setContent(dotsPage(pictures, served, { fullSize: true }));
  await page.screenshot({ path: screenshotPath('pictures-dark-full.png'), fullPage: true });
  await page.setContent(dotsPage(pictures, served, { fullSize: false }));
  await page.emulateMedia({ media: 'print' });
  const pdf = await page.pdf({ path: screenshotPath('pictures-print.pdf'), format: 'A4', margin: { top: '15mm', bottom: '15mm', left: '15mm', right: '15mm' } });
  check(pdf.subarray(0, 5).toString('latin1') === '%PDF-', 'the printed sheet is not a PDF');
  await page.emulateMedia({ media: 'screen' });
}

await e2eMain('pictures', run);
