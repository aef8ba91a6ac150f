// Copies the engine files the host page loads out of an npm install into the
// Engines resource folder and writes engines.json with their SHA-256 sums.
// Usage: node stage-engines.mjs <node_modules> <Engines folder>
// Does nothing when that install was already copied by this script; warns and leaves
// the folder alone when there is no install.
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

const [modules, out] = process.argv.slice(2);
if (!modules || !out) {
  console.error('usage: stage-engines.mjs <node_modules> <Engines folder>');
  process.exit(2);
}

const installStamp = join(modules, '..', 'installed-lock.sha256');
if (!existsSync(installStamp)) {
  console.warn('stage-engines: the diagram engines are not installed; run scripts/install-engines');
  process.exit(0);
}
const stagedStamp = join(out, '.staged');
const wanted = createHash('sha256').update(readFileSync(installStamp)).update(readFileSync(new URL(import.meta.url))).digest('hex');
if (existsSync(stagedStamp) && readFileSync(stagedStamp, 'utf8') === wanted)
  process.exit(0);

const katexFonts = (dir) =>
  readdirSync(join(modules, dir)).filter((name) => name.endsWith('.woff2')).sort()
    .map((name) => [`${dir}/${name}`, `katex/fonts/${name}`]);

// id, title, the packages whose versions make the engine version, [from, to] files.
const engines = [
  { id: 'mermaid', title: 'Mermaid', packages: ['mermaid'],
    files: [['mermaid/dist/mermaid.min.js', 'mermaid/mermaid.min.js']] },
  { id: 'graphviz', title: 'Graphviz (Viz.js)', packages: ['@viz-js/viz'],
    files: [['@viz-js/viz/dist/viz-global.js', 'viz/viz-global.js']] },
  { id: 'vega', title: 'Vega and Vega-Lite', packages: ['vega', 'vega-lite'],
    files: [['vega/build/vega.min.js', 'vega/vega.min.js'], ['vega-lite/build/vega-lite.min.js', 'vega/vega-lite.min.js']] },
  { id: 'wavedrom', title: 'WaveDrom', packages: ['wavedrom'],
    files: [['wavedrom/wavedrom.unpkg.min.js', 'wavedrom/wavedrom.min.js'], ['wavedrom/skins/default.js', 'wavedrom/default.js'],
            ['wavedrom/skins/dark.js', 'wavedrom/dark.js']] },
  { id: 'nomnoml', title: 'nomnoml', packages: ['nomnoml', 'graphre'],
    files: [['graphre/dist/graphre.js', 'nomnoml/graphre.js'], ['nomnoml/dist/nomnoml.js', 'nomnoml/nomnoml.js']] },
  { id: 'd2', title: 'D2', packages: ['@terrastruct/d2'],
    files: [['@terrastruct/d2/dist/browser/index.js', 'd2/d2.js']] },
  { id: 'katex', title: 'KaTeX', packages: ['katex'],
    files: [['katex/dist/katex.min.js', 'katex/katex.min.js'], ['katex/dist/katex.min.css', 'katex/katex.min.css'],
            ...katexFonts('katex/dist/fonts')] },
  { id: 'bpmn', title: 'bpmn-js', packages: ['bpmn-js'],
    files: [['bpmn-js/dist/bpmn-viewer.production.min.js', 'bpmn/bpmn-viewer.min.js']] },
  { id: 'drawio', title: 'mxGraph', packages: ['mxgraph', 'pako'],
    files: [['mxgraph/javascript/mxClient.min.js', 'drawio/mxClient.min.js'],
            ['pako/dist/pako_inflate.min.js', 'drawio/pako_inflate.min.js']] },
];

const packageInfo = (name) => JSON.parse(readFileSync(join(modules, name, 'package.json'), 'utf8'));

rmSync(out, { recursive: true, force: true });
const manifest = { engines: [], size: 0 };
for (const engine of engines) {
  const infos = engine.packages.map(packageInfo);
  const entry = {
    id: engine.id,
    title: engine.title,
    package: engine.packages.join(' '),
    version: infos.map((info) => info.version).join('+'),
    licence: infos.map((info) => (typeof info.license === 'string' ? info.license : 'see package')).join(' '),
    files: [],
    size: 0,
  };
  for (const [from, to] of engine.files) {
    const source = join(modules, from);
    if (!existsSync(source)) {
      console.error(`stage-engines: ${from} is missing from the npm install`);
      process.exit(1);
    }
    const target = join(out, to);
    mkdirSync(dirname(target), { recursive: true });
    copyFileSync(source, target);
    const bytes = readFileSync(target);
    entry.files.push({ path: to, sha256: createHash('sha256').update(bytes).digest('hex'), size: statSync(target).size });
    entry.size += bytes.length;
  }
  manifest.size += entry.size;
  manifest.engines.push(entry);
}
writeFileSync(join(out, 'engines.json'), JSON.stringify(manifest, null, 2) + '\n');
writeFileSync(stagedStamp, wanted);
