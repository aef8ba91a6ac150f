'use strict';
// The drawing page: draw(notation, source, dark, page) puts one diagram in #stage and
// answers the rectangle that holds it, or {error} with the engine's message. Engine
// files are loaded on first use from tarvel-engine://host/engines/.

const engineScripts = {
  mermaid: ['mermaid/mermaid.min.js'],
  graphviz: ['viz/viz-global.js'],
  vega: ['vega/vega.min.js'],
  'vega-lite': ['vega/vega.min.js', 'vega/vega-lite.min.js'],
  wavedrom: ['wavedrom/wavedrom.min.js', 'wavedrom/default.js', 'wavedrom/dark.js'],
  nomnoml: ['nomnoml/graphre.js', 'nomnoml/nomnoml.js'],
  math: ['katex/katex.min.js'],
  bpmn: ['bpmn/bpmn-viewer.min.js'],
  drawio: ['drawio/pako_inflate.min.js', 'drawio/mxClient.min.js'],
};

// mxGraph loads neither its language resources nor its style sheets; its other files
// would come from here.
var mxBasePath = 'engines/drawio';
var mxLoadResources = false;
var mxLoadStylesheets = false;

const loaded = new Map();

function loadScript(path) {
  if (!loaded.has(path)) {
    loaded.set(path, new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'engines/' + path;
      script.onload = resolve;
      script.onerror = () => { loaded.delete(path); reject(new Error('The engine file ' + path + ' did not load')); };
      document.head.appendChild(script);
    }));
  }
  return loaded.get(path);
}

function loadStyle(path) {
  if (!loaded.has(path)) {
    loaded.set(path, new Promise((resolve, reject) => {
      const link = document.createElement('link');
      link.rel = 'stylesheet';
      link.href = 'engines/' + path;
      link.onload = resolve;
      link.onerror = () => { loaded.delete(path); reject(new Error('The engine file ' + path + ' did not load')); };
      document.head.appendChild(link);
    }));
  }
  return loaded.get(path);
}

let drawingCount = 0;
let mermaidTheme = null;
let drawioGraph = null;

function parseObject(source) {
  try {
    return JSON.parse(source);
  } catch (jsonError) {
    // WaveDrom sources are JavaScript object literals (unquoted keys, comments).
    return Function('"use strict"; return (' + source + '\n);')();
  }
}

const painters = {
  async mermaid(source, dark) {
    if (mermaidTheme !== dark) {
      mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme: dark ? 'dark' : 'default',
                           htmlLabels: false, flowchart: { htmlLabels: false } });
      mermaidTheme = dark;
    }
    const { svg } = await mermaid.render('tarvel-mermaid-' + (++drawingCount), source);
    return svg;
  },
  async graphviz(source, dark) {
    const viz = await Viz.instance();
    const ink = dark ? '#e6e6e6' : '#000000';
    return viz.renderString(source, {
      format: 'svg',
      graphAttributes: { bgcolor: 'transparent', color: ink, fontcolor: ink },
      nodeAttributes: { color: ink, fontcolor: ink },
      edgeAttributes: { color: ink, fontcolor: ink },
    });
  },
  async vega(source, dark) {
    return vegaSvg(parseObject(source), dark);
  },
  async 'vega-lite'(source, dark) {
    // compile() answers with the Vega chart it made (the value under a Vega schema)
    // beside the normalised Vega-Lite source.
    const compiled = Object.values(vegaLite.compile(parseObject(source)));
    return vegaSvg(compiled.find(isVegaChart), dark);
  },
  async wavedrom(source, dark) {
    const holder = document.createElement('div');
    const skins = dark && WaveSkin.dark ? Object.assign({}, WaveSkin, { default: WaveSkin.dark }) : WaveSkin;
    wavedrom.renderWaveElement(0, parseObject(source), holder, skins);
    return holder.innerHTML;
  },
  async nomnoml(source, dark) {
    const style = dark ? '#stroke: #e6e6e6\n#fill: #2b2b2b; #363636\n#background: transparent\n' : '#background: transparent\n';
    return nomnoml.renderSvg(style + source);
  },
  async d2(source, dark) {
    const { D2 } = await import(new URL('engines/d2/d2.js', location.href).href);
    const d2 = new D2();
    const result = await d2.compile(source);
    return d2.render(result.diagram, Object.assign({}, result.renderOptions, { themeID: dark ? 200 : 0, noXMLTag: true }));
  },
  async math(source, dark) {
    await loadStyle('katex/katex.min.css');
    const html = katex.renderToString(source, { displayMode: true, throwOnError: true, output: 'html' });
    return html;
  },
  // Diagram files are always drawn light.
  async drawio(source, dark, page) {
    // The last graph lives until the next one, since its page is printed after drawing.
    if (drawioGraph) {
      drawioGraph.destroy();
      drawioGraph = null;
    }
    const model = drawioModel(source, page);
    const holder = document.createElement('div');
    holder.style.position = 'relative';
    holder.style.overflow = 'hidden';
    document.getElementById('stage').appendChild(holder);
    const graph = drawioGraph = new mxGraph(holder);
    graph.setEnabled(false);
    graph.foldingEnabled = false;
    graph.isHtmlLabel = (cell) => graph.getCurrentCellStyle(cell)[mxConstants.STYLE_HTML] == '1';
    addDrawioStyles(graph.getStylesheet());
    new mxCodec(model.ownerDocument).decode(model, graph.getModel());
    const margin = 2;
    const bounds = graph.getGraphBounds();
    graph.view.setTranslate(margin - bounds.x, margin - bounds.y);
    holder.style.width = Math.ceil(bounds.width + 2 * margin) + 'px';
    holder.style.height = Math.ceil(bounds.height + 2 * margin) + 'px';
    return holder;
  },
  async bpmn(source, dark, page) {
    const holder = document.getElementById('bpmn');
    holder.innerHTML = '';
    const viewer = new BpmnJS({ container: holder });
    try {
      const definitions = await viewer.importXML(source);
      const diagrams = viewer.getDefinitions().diagrams || [];
      if (page > 0 && page < diagrams.length)
        await viewer.open(diagrams[page]);
      const { svg } = await viewer.saveSVG();
      return svg;
    } finally {
      viewer.destroy();
    }
  },
};

// The model of one page of a drawio document: a drawio file (<mxfile> whose <diagram>
// pages hold a model or its compressed text), a picture that carries such a file in
// its "content" attribute, or a bare <mxGraphModel>. A page past the last draws the first.
function drawioModel(source, page) {
  const parse = (text) => {
    // drawio never declares entities; expanding nested ones takes the parser minutes.
    if (/<!ENTITY/i.test(text))
      throw new Error('The drawio document declares entities');
    const document = new DOMParser().parseFromString(text, 'application/xml');
    if (document.getElementsByTagName('parsererror').length > 0)
      throw new Error('The drawio document is not well-formed XML');
    return document.documentElement;
  };
  let root = parse(source);
  if (root.localName === 'svg') {
    const content = root.getAttribute('content');
    if (!content)
      throw new Error('The picture carries no drawio document');
    root = parse(content);
  }
  if (root.localName === 'mxGraphModel')
    return root;
  if (root.localName !== 'mxfile')
    throw new Error('The file is not a drawio document');
  const pages = Array.from(root.children).filter((child) => child.localName === 'diagram');
  if (pages.length === 0)
    throw new Error('The drawio document has no pages');
  const diagram = pages[page >= 0 && page < pages.length ? page : 0];
  const model = Array.from(diagram.children).find((child) => child.localName === 'mxGraphModel');
  // In a document of its own: the codec looks cells up by id in the whole document,
  // and the pages of a file reuse the same ids.
  if (model)
    return parse(new XMLSerializer().serializeToString(model));
  // Compressed: Base64 of the raw DEFLATE of the percent-encoded model.
  const text = diagram.textContent.trim();
  if (!text)
    throw new Error('The drawio page is empty');
  const bytes = Uint8Array.from(atob(text), (character) => character.charCodeAt(0));
  return parse(decodeURIComponent(pako.inflateRaw(bytes, { to: 'string' })));
}

// Black on white by default, and the style names drawio documents use for the shapes
// mxGraph draws under other names.
function addDrawioStyles(stylesheet) {
  const ink = { fillColor: '#ffffff', strokeColor: '#000000', fontColor: '#000000', fontFamily: 'Helvetica,Arial,sans-serif', fontSize: '12' };
  Object.assign(stylesheet.getDefaultVertexStyle(), ink);
  Object.assign(stylesheet.getDefaultEdgeStyle(), ink, { fillColor: 'none', fontSize: '11', labelBackgroundColor: '#ffffff',
                                                          endArrow: 'classic', rounded: '0' });
  const named = {
    text: { fillColor: 'none', strokeColor: 'none', gradientColor: 'none' },
    edgeLabel: { labelBackgroundColor: '#ffffff', fillColor: 'none', strokeColor: 'none' },
    ellipse: { shape: 'ellipse', perimeter: 'ellipsePerimeter' },
    rhombus: { shape: 'rhombus', perimeter: 'rhombusPerimeter' },
    triangle: { shape: 'triangle', perimeter: 'trianglePerimeter' },
    swimlane: { shape: 'swimlane', startSize: '23', fontStyle: '1' },
    line: { shape: 'line', strokeWidth: '4', verticalAlign: 'bottom' },
  };
  for (const [name, style] of Object.entries(named))
    stylesheet.putCellStyle(name, style);
}

function isVegaChart(value) {
  return typeof value?.$schema === 'string' && value.$schema.includes('/schema/vega/');
}

async function vegaSvg(chart, dark) {
  const config = dark ? { background: null, axis: { labelColor: '#e6e6e6', titleColor: '#e6e6e6', domainColor: '#bbbbbb', tickColor: '#bbbbbb' },
                          legend: { labelColor: '#e6e6e6', titleColor: '#e6e6e6' }, title: { color: '#e6e6e6' } }
                      : { background: null };
  const view = new vega.View(vega.parse(chart, config), { renderer: 'none' });
  try {
    return await view.toSVG();
  } finally {
    view.finalize();
  }
}

// An SVG sized in percent (Mermaid's) shrinks to nothing in the stage; its view box
// gives the natural size.
function fixSvgSize(svg) {
  if (!svg || svg.tagName.toLowerCase() !== 'svg')
    return;
  const width = svg.getAttribute('width');
  const box = svg.viewBox && svg.viewBox.baseVal;
  if ((!width || width.endsWith('%')) && box && box.width > 0) {
    svg.setAttribute('width', box.width);
    svg.setAttribute('height', box.height);
    svg.style.maxWidth = '';
  }
}

async function draw(notation, source, dark, page) {
  const painter = painters[notation];
  if (!painter)
    return { error: 'There is no engine for ' + notation + ' diagrams' };
  const stage = document.getElementById('stage');
  stage.innerHTML = '';
  stage.className = dark ? 'dark' : '';
  document.getElementById('print').textContent = '';
  try {
    for (const path of engineScripts[notation] || [])
      await loadScript(path);
    // A painter answers with markup, or with a node it drew in place.
    const drawn = await painter(source, dark, page);
    if (typeof drawn === 'string')
      stage.innerHTML = drawn;
    else if (drawn && drawn.parentNode !== stage)
      stage.appendChild(drawn);
    fixSvgSize(stage.firstElementChild);
  } catch (error) {
    stage.innerHTML = '';
    return { error: String((error && error.message) || error) };
  }
  if (document.fonts)
    await document.fonts.ready;
  const box = stage.getBoundingClientRect();
  return { x: box.left, y: box.top, width: Math.ceil(box.width), height: Math.ceil(box.height) };
}

// Called by the application: answers through one console line.
async function tarvelRun(id, args) {
  let message;
  try {
    const reply = await draw(args.notation, args.source, args.dark, args.page);
    message = { id, reply: reply === undefined ? null : reply };
  } catch (error) {
    message = { id, failure: String((error && error.message) || error) };
  }
  console.log('\u0001tarvel-reply ' + JSON.stringify(message));
}

// Before printing: the rectangle moves to the page origin and one CSS pixel prints as
// one point, so the PDF page is exactly the rectangle.
function tarvelPrepareRectangle(x, y, width, height) {
  document.getElementById('print').textContent =
    '@page { size: ' + Math.max(width, 1) + 'pt ' + Math.max(height, 1) + 'pt; margin: 0; }' +
    '@media print { html, body { overflow: hidden; } body { zoom: 1.3333333; margin-left: ' + (-x) + 'px; margin-top: ' + (-y) + 'px; } }';
}
