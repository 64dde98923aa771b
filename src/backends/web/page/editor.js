// The stage editor: a stage file held as its bytes and read by the game's
// own reader in the editor's module, painted on a grid drawn by the game's
// own code, checked by kelpo-stage's check in a worker on every change,
// played in the game page, saved, opened and shared by a link. An edit
// rewrites only the lines the game reads for it; everything else in the
// file stays as it was, byte for byte.
'use strict';

(() => {
  const columns = 16;
  const rows = 10;
  const cell = 20;
  const rightmostX = 300;  // the hero's start on the screen: x 0 to 300, y 0 to 180
  const lowestY = 180;
  const undoSteps = 500;

  // ---- The editor's texts, one table a language; the check's own lines
  // stay kelpo-stage's.
  const texts = {
    fr: {
      title: 'Tromblevix Super kelpo : éditeur d\'étapes', game: 'le jeu', new: 'Nouveau', open: 'Ouvrir',
      file: 'Fichier', save: 'Enregistrer', play: 'Jouer', playCell: 'Jouer depuis une case', share: 'Partager',
      undo: 'Annuler', redo: 'Rétablir', help: 'Raccourcis', add: 'Ajouter', remove: 'Retirer',
      duplicate: 'Dupliquer', moveUp: 'Monter', moveDown: 'Descendre', name: 'Nom', stages: 'Étapes',
      check: 'Vérification', way: 'Un chemin à la main', steps: 'Étapes du chemin', shareTitle: 'Partager', showMe: '▶ Montre-moi',
      tools: 'Outils', paint: 'Pinceau', rect: 'Rectangle', pick: 'Pipette', select: 'Sélection',
      tile: n => (n === 0 ? 'Case 0 : vide' : `Case ${n} : pleine`), tileShort: n => (n === 0 ? 'vide' : 'pleine'),
      noName: '(sans nom)', start: (x, y) => `départ x=${x} y=${y}`, at: (c, r) => `colonne ${c}, ligne ${r}`,
      checking: 'vérification…', progress: (done, all) => `Vérification : ${done} étapes sur ${all}…`,
      loading: 'Chargement…', finishable: (keys, narrow) =>
        `Faisable à la main : ${keys} touche${keys === 1 ? '' : 's'}, fenêtre la plus étroite ${
          narrow === null ? 'aucune (chaque touche le héros arrêté)' : `${narrow} ms`}`,
      notHuman: 'Pas faisable à la main : chaque chemin demande des touches qu\'on ne peut pas doser',
      notFinishable: 'Pas faisable : aucun chemin jusqu\'au bord droit',
      unsearched: 'Pas cherché : la vérification signale d\'abord un défaut de cette étape',
      errors: n => `✗ ${n} erreur${n === 1 ? '' : 's'}`, clean: '✓ sans erreur',
      notStageFile: (name, why) => `pas un fichier d'étapes : ${name} (${why})`,
      noKey: 'aucune ligne ne commence par NSTG ni par [ STG', picture: 'c\'est une image PNG',
      askNew: 'Les changements non enregistrés seront perdus. Commencer un nouveau fichier ?',
      askOpen: 'Les changements non enregistrés seront perdus. Ouvrir un autre fichier ?',
      draft: name => `Brouillon repris de ce navigateur : ${name}.`, draftUnsaved: ' Il a des changements non enregistrés.',
      shipped: 'Ouvrir le fichier du jeu', stopped: why => `La lecture du jeu s'arrête avant la fin : ${why}`,
      playing: n => `Étape ${n} en jeu : Échap revient à l'éditeur.`, back: 'Retour à l\'éditeur',
      pickCell: 'Choisissez la case de départ sur la grille.', copied: 'Copié.', linkFrom: 'Ouvert depuis un lien.',
      linkWords: {
        tooBig: 'ce lien contient plus de 4 Mo d\'étapes : pas joué',
        notBase64: 'ce lien est abîmé : son texte n\'est pas du base64url',
        damaged: 'ce lien est abîmé ou tronqué : ses données ne se décompressent pas',
        empty: 'ce lien ne contient aucune donnée',
      },
      wait: 'attendre', right: 'droite', left: 'gauche', jump: 'sauter',
      steer: (dir, rise) => `diriger à ${dir} à la ${rise === 1 ? '1re' : `${rise}e`} montée`,
      then: ', puis ', twice: 'deux fois', times: n => `${n} fois`, again: dir => `et encore à ${dir}`,
      keysHelp: [
        ['Ctrl+S', 'enregistrer'], ['Ctrl+O', 'ouvrir'], ['Ctrl+Z', 'annuler'], ['Ctrl+Maj+Z, Ctrl+Y', 'rétablir'],
        ['Ctrl+C, Ctrl+V', 'copier, coller une sélection'], ['B, R, I, M', 'pinceau, rectangle, pipette, sélection'],
        ['0–9', 'choisir une case'], ['flèches', 'déplacer le curseur'], ['Espace, Suppr', 'peindre, vider'],
        ['H', 'départ au curseur'], ['P', 'jouer l\'étape'], ['clic droit', 'vider une case'],
        ['glisser le héros', 'déplacer son départ'], ['glisser une étape', 'la déplacer dans la liste'],
      ],
    },
    en: {
      title: 'Tromblevix Super kelpo: stage editor', game: 'the game', new: 'New', open: 'Open', file: 'File',
      save: 'Save', play: 'Play', playCell: 'Play from a cell', share: 'Share', undo: 'Undo', redo: 'Redo',
      help: 'Shortcuts', add: 'Add', remove: 'Remove', duplicate: 'Duplicate', moveUp: 'Move up',
      moveDown: 'Move down', name: 'Name', stages: 'Stages', check: 'Check', way: 'A way by hand',
      steps: 'The way, step by step', shareTitle: 'Share', showMe: '▶ Show me', tools: 'Tools', paint: 'Brush', rect: 'Rectangle',
      pick: 'Eyedropper', select: 'Select',
      tile: n => (n === 0 ? 'Tile 0: empty' : `Tile ${n}: solid`), tileShort: n => (n === 0 ? 'empty' : 'solid'),
      noName: '(no name)', start: (x, y) => `start x=${x} y=${y}`, at: (c, r) => `column ${c}, row ${r}`,
      checking: 'checking…', progress: (done, all) => `Checking: ${done} of ${all} stages…`, loading: 'Loading…',
      finishable: (keys, narrow) => `Finishable by hand: ${keys} key${keys === 1 ? '' : 's'}, narrowest window ${
        narrow === null ? 'none (every key with the hero at rest)' : `${narrow} ms`}`,
      notHuman: 'Not finishable by hand: every way needs keys no person can time',
      notFinishable: 'Not finishable: no way to the right-hand edge',
      unsearched: 'Not searched: the check finds a fault in this stage first',
      errors: n => `✗ ${n} error${n === 1 ? '' : 's'}`, clean: '✓ no error',
      notStageFile: (name, why) => `not a stage file: ${name} (${why})`,
      noKey: 'no line begins with NSTG or [ STG', picture: 'it is a PNG picture',
      askNew: 'Unsaved changes will be lost. Start a new file?',
      askOpen: 'Unsaved changes will be lost. Open another file?',
      draft: name => `Draft taken back from this browser: ${name}.`, draftUnsaved: ' It has unsaved changes.',
      shipped: 'Open the game\'s file', stopped: why => `The game's reading stops before the end: ${why}`,
      playing: n => `Playing stage ${n}: Esc comes back to the editor.`, back: 'Back to the editor',
      pickCell: 'Pick the start cell on the grid.', copied: 'Copied.', linkFrom: 'Opened from a link.',
      linkWords: {
        tooBig: 'this link holds more than 4 MB of stages: not played',
        notBase64: 'this link is damaged: its text is not base64url',
        damaged: 'this link is damaged or cut short: its data does not inflate',
        empty: 'this link holds no data',
      },
      wait: 'wait', right: 'right', left: 'left', jump: 'jump',
      steer: (dir, rise) => `steer ${dir} at the ${['1st', '2nd', '3rd'][rise - 1] ?? `${rise}th`} rise`,
      then: ', then ', twice: 'twice', times: n => `${n} times`, again: dir => `and ${dir} again`,
      keysHelp: [
        ['Ctrl+S', 'save'], ['Ctrl+O', 'open'], ['Ctrl+Z', 'undo'], ['Ctrl+Shift+Z, Ctrl+Y', 'redo'],
        ['Ctrl+C, Ctrl+V', 'copy, paste a selection'], ['B, R, I, M', 'brush, rectangle, eyedropper, select'],
        ['0–9', 'choose a tile'], ['arrows', 'move the cursor'], ['Space, Delete', 'paint, clear'],
        ['H', 'start at the cursor'], ['P', 'play the stage'], ['right click', 'clear a cell'],
        ['drag the hero', 'move his start'], ['drag a stage', 'move it in the list'],
      ],
    },
  };
  const language = (navigator.languages ?? [navigator.language]).map(l => String(l).slice(0, 2).toLowerCase())
    .find(l => l in texts) ?? 'fr';
  const words = texts[language];
  document.documentElement.lang = language;

  const $ = id => document.getElementById(id);
  for (const element of document.querySelectorAll('[data-t]')) element.textContent = words[element.dataset.t];
  for (const element of document.querySelectorAll('[data-t-title]')) {
    element.title = words[element.dataset.tTitle];
    element.setAttribute('aria-label', words[element.dataset.tTitle]);
  }
  document.title = words.title;
  $('help-list').replaceChildren(...words.keysHelp.map(([keys, what]) => {
    const item = document.createElement('li');
    const key = document.createElement('kbd');
    key.textContent = keys;
    item.append(key, ` ${what}`);
    return item;
  }));

  const grid = $('grid');
  const drawing = grid.getContext('2d', { alpha: false });
  const stageList = $('stages');
  const stageName = $('stage-name');
  const fileName = $('file-name');
  const checkOut = $('check');
  const solveOut = $('solve');
  const verdict = $('verdict');
  const where = $('where');
  const palette = $('palette');
  const note = $('note');

  // ---- Names: the stage file's bytes are the game's text screen's code
  // page 437; its accented letters (80h to A5h) as the page and the game show
  // them, any other byte as the page's list shows it.
  const cp437High = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑ';
  const shownName = bytes => Array.from(bytes, b => (b >= 32 && b < 127 ? String.fromCharCode(b)
    : b >= 128 && b - 128 < cp437High.length ? cp437High[b - 128] : '\uFFFD')).join('');
  const nameBytes = text => Array.from(text, c => {
    const code = c.codePointAt(0);
    if (code >= 32 && code < 127) return code;
    const high = cp437High.indexOf(c);
    return high >= 0 ? 128 + high : 63;  // "?"
  });

  // ---- The file's bytes and what the game reads of them.

  const ascii = text => Uint8Array.from(text, c => c.charCodeAt(0));
  const latin1 = bytes => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return text;
  };
  const eol = ascii('\r\n');
  const emptyRow = '|0000000000000000|\r\n';
  const floorRow = '|2222222222222222|\r\n';
  // A stage to start from: a floor along the bottom, the hero at the left on it.
  const newStageText = n => `[ STG ${n}]\r\nKELPOX=0\r\nKELPOY=160\r\n${emptyRow.repeat(rows - 1)}${floorRow}`;
  // The game reads one line past the last grid to find that no stage follows.
  const newFileBytes = () => ascii(`NSTG 1\r\n\r\n${newStageText(1)}\r\n`);

  let module = null;
  let bytes = new Uint8Array();
  let saved = new Uint8Array();  // as last opened or saved
  let layout = { header: null, stages: [], stop: '' };
  let current = 0;
  const stage = () => layout.stages[current];

  const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
  const dirty = () => !same(bytes, saved);

  function splice(data, at, count, insert) {
    const out = new Uint8Array(data.length - count + insert.length);
    out.set(data.subarray(0, at), 0);
    out.set(insert, at);
    out.set(data.subarray(at + count), at + insert.length);
    return out;
  }
  // A line as read_line takes it: up to its CR.
  function lineEnd(data, at) {
    let i = at;
    while (i < data.length && data[i] !== 13) ++i;
    return i;
  }
  const afterLineEnd = (data, end) => (data[end] === 13 ? end + (data[end + 1] === 10 ? 2 : 1) : end);

  function readLayout(data) {
    putStageFile(module, fileName.value || 'kelpo.stg', data);
    const read = JSON.parse(module.UTF8ToString(module._kelpo_editor_layout()));
    if (read.failed) return { header: null, stages: [], stop: read.failed };
    for (const s of read.stages) s.name = Array.from(s.name, c => c.charCodeAt(0));
    return read;
  }

  // The lines at those offsets rewritten, each by its own function of its
  // bytes; the rest of the file as it was.
  function withLines(data, edits) {
    let out = data;
    for (const { at, make } of [...edits].sort((a, b) => b.at - a.at)) {
      const end = lineEnd(out, at);
      out = splice(out, at, end - at, Uint8Array.from(make(Array.from(out.subarray(at, end)))));
    }
    return out;
  }

  // A grid row with cells set; a row too short is filled out with empty cells.
  function rowWith(line, cells) {
    const out = line.length > 0 ? line : [124];  // "|"
    for (const [column, tile] of cells) {
      while (out.length < column + 2) out.push(48);
      out[column + 1] = 48 + tile;
    }
    return out;
  }

  // A start line (or the header) with its number set, as the game reads it:
  // from the character after the key and its separator; what follows the
  // number stays.
  function numberLine(line, keyLength, value) {
    const text = latin1(Uint8Array.from(line));
    const head = text.length <= keyLength ? `${text.slice(0, keyLength)}=` : text.slice(0, keyLength + 1);
    const rest = text.slice(keyLength + 1);
    const number = /^([ \t\n]*)([+-]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][+-]?\d+)?)?/.exec(rest);
    return Array.from(ascii(`${head}${number[1]}${value}${rest.slice(number[0].length)}`));
  }

  function nameLine(line, name) {
    const text = latin1(Uint8Array.from(line));
    let end = text.indexOf(']') + 1;
    if (end === 0) {
      end = 5;
      while (end < text.length && ' 0123456789'.includes(text[end])) ++end;
    }
    const head = Array.from(ascii(text.slice(0, end).trimEnd()));
    return name.length > 0 ? [...head, 32, ...name] : head;
  }

  // A stage's lines, from its "[ STG" line through its grid's last line end.
  function block(s, data = bytes) {
    return { start: s.line, end: afterLineEnd(data, lineEnd(data, s.rows[rows - 1])) };
  }

  // Where a stage's text goes in after stage i (-1: before the first).
  function insertionPoint(i) {
    if (i >= 0) return block(layout.stages[i]).end;
    if (layout.stages.length > 0) return layout.stages[0].line;
    return layout.header === null ? 0 : afterLineEnd(bytes, lineEnd(bytes, layout.header));
  }

  function insertStage(data, at, text) {
    let insert = text;
    // A stage at the very end still needs the line after its grid.
    if (at === data.length) insert = Uint8Array.from([...(at > 0 && data[at - 1] !== 10 && data[at - 1] !== 13 ? eol : []),
                                                      ...text, ...eol]);
    return splice(data, at, 0, insert);
  }

  // After stages were added, removed or moved: stage lines numbered in
  // order stay in order, and a header that counted the stages still does.
  function renumbered(data, before) {
    const inOrder = before.stages.length > 0 && before.stages.every((s, n) =>
      Number(/^\[ STG *(\d+)/.exec(latin1(bytes.subarray(s.line, lineEnd(bytes, s.line))))?.[1]) === n + 1);
    const headerCounted = before.header !== null &&
      Number(/^NSTG.[ \t]*(\d+)/.exec(latin1(bytes.subarray(before.header, lineEnd(bytes, before.header))))?.[1]) ===
        before.stages.length;
    const after = readLayout(data);
    const edits = [];
    if (inOrder) {
      after.stages.forEach((s, n) => edits.push({ at: s.line, make: line => Array.from(ascii(
        latin1(Uint8Array.from(line)).replace(/^(\[ STG *)\d+/, (_, head) => `${head}${n + 1}`))) }));
    }
    if (headerCounted && after.header !== null) {
      edits.push({ at: after.header, make: line => numberLine(line, 4, after.stages.length) });
    }
    return withLines(data, edits);
  }

  // ---- Changes, and their undo.

  const undoList = [];
  const redoList = [];
  let group = null;  // a stroke's changes make one step

  function step(from, to) {
    let a = 0;
    while (a < from.length && a < to.length && from[a] === to[a]) ++a;
    let b = 0;
    while (b < from.length - a && b < to.length - a && from[from.length - 1 - b] === to[to.length - 1 - b]) ++b;
    return { at: a, before: from.slice(a, from.length - b), after: to.slice(a, to.length - b) };
  }
  const undone = (data, s) => splice(data, s.at, s.after.length, s.before);
  const redone = (data, s) => splice(data, s.at, s.before.length, s.after);

  function change(next, { select = current, stroke = null } = {}) {
    if (same(next, bytes)) return;
    const top = undoList[undoList.length - 1];
    if (stroke !== null && top && top.stroke === stroke) {
      const start = undone(bytes, top);
      undoList[undoList.length - 1] = { ...step(start, next), stroke, from: top.from, to: select };
    } else {
      undoList.push({ ...step(bytes, next), stroke, from: current, to: select });
      if (undoList.length > undoSteps) undoList.shift();
    }
    redoList.length = 0;
    setFile(next, select);
  }

  function undo() {
    const s = undoList.pop();
    if (!s) return;
    redoList.push(s);
    setFile(undone(bytes, s), s.from);
  }
  function redo() {
    const s = redoList.pop();
    if (!s) return;
    undoList.push(s);
    setFile(redone(bytes, s), s.to);
  }

  // ---- The draft: the file as it stands, in the browser, on every change.

  const draftKey = 'kelpo-editor-draft';
  function keepDraft() {
    try {
      localStorage.setItem(draftKey, JSON.stringify({ name: fileName.value, bytes: latin1(bytes), saved: latin1(saved),
                                                     stage: current }));
    } catch {
      // No room or no storage: the file is still here until the page goes.
    }
  }
  function takenDraft() {
    try {
      const draft = JSON.parse(localStorage.getItem(draftKey) ?? 'null');
      if (draft && typeof draft.bytes === 'string') return draft;
    } catch {
      // A draft not ours.
    }
    return null;
  }

  // ---- What is shown.

  function setFile(next, select) {
    bytes = next;
    layout = readLayout(bytes);
    current = Math.max(0, Math.min(layout.stages.length - 1, select));
    keepDraft();
    showList();
    showStage();
    ask();
    $('undo').disabled = undoList.length === 0;
    $('redo').disabled = redoList.length === 0;
    document.body.dataset.dirty = String(dirty());
  }

  let tiles = null;    // canvas: the ten tiles and the hero, 20 pixels each
  let picture = null;  // the stage as the game draws it
  let result = null;   // the worker's last answer for what is shown

  function rgbaCanvas(address, width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const pixels = new ImageData(new Uint8ClampedArray(module.HEAPU8.buffer, address, width * height * 4).slice(),
                                 width, height);
    canvas.getContext('2d').putImageData(pixels, 0, 0);
    return canvas;
  }

  // Where each pass of the way leaves the hero, marked at his middle as
  // kelpo-stage render --path marks it (green: the start), numbered.
  function mark(x, y, colour) {
    drawing.fillStyle = '#202020';
    drawing.fillRect(x - 2, y - 2, 5, 5);
    drawing.fillStyle = colour;
    drawing.fillRect(x - 1, y - 1, 3, 3);
  }

  let cursor = null;     // the keyboard's cell, once the keys are used
  let hover = null;      // the cell under the pointer
  let dragged = null;    // the hero's start while he is dragged
  let area = null;       // a rectangle being drawn or selected: { row0, column0, row1, column1 }
  let selection = null;  // the selected region
  let showing = null;    // the step of the way being shown

  const span = r => ({ top: Math.min(r.row0, r.row1), left: Math.min(r.column0, r.column1),
                       bottom: Math.max(r.row0, r.row1), right: Math.max(r.column0, r.column1) });

  function draw() {
    if (picture) {
      drawing.drawImage(picture, 0, 0);
    } else {
      drawing.fillStyle = '#000';
      drawing.fillRect(0, 0, grid.width, grid.height);
    }
    // The grid's lines, faint, over the picture.
    drawing.fillStyle = 'rgba(255,255,255,0.13)';
    for (let c = 1; c < columns; ++c) drawing.fillRect(c * cell, 0, 1, rows * cell);
    for (let r = 1; r < rows; ++r) drawing.fillRect(0, r * cell, columns * cell, 1);
    if (dragged && tiles) drawing.drawImage(tiles, 200, 0, cell, cell, dragged.x, dragged.y, cell, cell);
    const way = result?.check?.way?.stage === current + 1 && result.bytes === bytes ? result.check.way : null;
    if (way?.spots?.length > 0 && !dragged) {
      mark(way.start[0] + 10, way.start[1] + 10, '#40ff60');
      way.spots.forEach(([x, y], n) => {
        mark(x + 10, y + 10, n === showing ? '#ff60ff' : '#ffe040');
      });
      if (showing !== null && tiles) {
        const [x, y] = way.spots[showing];
        drawing.globalAlpha = 0.8;
        drawing.drawImage(tiles, 200, 0, cell, cell, x, y, cell, cell);
        drawing.globalAlpha = 1;
      }
    }
    for (const [box, colour] of [[area, '#fd4'], [selection, '#9cf']]) {
      if (!box) continue;
      const s = span(box);
      drawing.strokeStyle = colour;
      drawing.setLineDash([3, 2]);
      drawing.strokeRect(s.left * cell + 0.5, s.top * cell + 0.5, (s.right - s.left + 1) * cell - 1,
                         (s.bottom - s.top + 1) * cell - 1);
      drawing.setLineDash([]);
    }
    if (cursor) {
      drawing.strokeStyle = '#9cf';
      drawing.lineWidth = 1;
      drawing.strokeRect(cursor.column * cell + 0.5, cursor.row * cell + 0.5, cell - 1, cell - 1);
    }
  }

  function showWhere() {
    const s = stage();
    const start = s ? words.start(s.x, s.y) : '';
    const at = hover ?? cursor;
    where.textContent = at ? `${start} · ${words.at(at.column + 1, at.row + 1)}` : start;
  }

  function showStage() {
    const s = stage();
    stageName.value = s ? shownName(s.name) : '';
    stageName.disabled = !s;
    picture = null;
    if (s) {
      const address = module._kelpo_editor_render(current + 1);
      if (address) picture = rgbaCanvas(address, 320, 200);
    }
    $('stopped').textContent = layout.stop ? words.stopped(layout.stop) : '';
    showWhere();
    showWay();
    draw();
  }

  // ---- The stages' list, with a thumbnail of each.

  const thumbs = new Map();  // cells and start -> canvas
  function thumbnail(s) {
    const key = `${s.cells}:${s.x}:${s.y}`;
    let canvas = thumbs.get(key);
    if (!canvas) {
      canvas = document.createElement('canvas');
      canvas.width = columns * 3;
      canvas.height = rows * 3;
      const context = canvas.getContext('2d');
      context.imageSmoothingEnabled = true;
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      if (tiles) {
        for (let n = 0; n < s.cells.length; ++n) {
          const t = s.cells.charCodeAt(n) - 48;
          if (t > 0) context.drawImage(tiles, t * cell, 0, cell, cell, (n % columns) * 3, Math.floor(n / columns) * 3, 3, 3);
        }
      }
      context.fillStyle = '#40ff60';
      context.fillRect(Math.round(s.x * 3 / cell), Math.round(s.y * 3 / cell), 3, 3);
      if (thumbs.size > 4000) thumbs.clear();
      thumbs.set(key, canvas);
    }
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    copy.getContext('2d').drawImage(canvas, 0, 0);
    return copy;
  }

  let dragFrom = null;
  function showList() {
    stageList.replaceChildren(...layout.stages.map((s, n) => {
      const item = document.createElement('li');
      item.setAttribute('role', 'option');
      item.setAttribute('aria-selected', String(n === current));
      item.draggable = true;
      const label = document.createElement('span');
      label.textContent = `${n + 1}. ${s.name.length > 0 ? shownName(s.name) : words.noName}`;
      item.append(thumbnail(s), label);
      item.addEventListener('click', () => choose(n));
      item.addEventListener('dragstart', event => {
        dragFrom = n;
        event.dataTransfer.effectAllowed = 'move';
        event.dataTransfer.setData('text/plain', String(n));
      });
      item.addEventListener('dragover', event => event.preventDefault());
      item.addEventListener('drop', event => {
        event.preventDefault();
        if (dragFrom !== null && dragFrom !== n) moveStage(dragFrom, n);
        dragFrom = null;
      });
      return item;
    }));
    markStages();
  }

  function choose(n) {
    if (n < 0 || n >= layout.stages.length) return;
    current = n;
    selection = null;
    showing = null;
    stageList.querySelectorAll('li').forEach((item, i) => item.setAttribute('aria-selected', String(i === current)));
    stageList.children[current]?.scrollIntoView({ block: 'nearest' });
    keepDraft();
    showStage();
    ask();
  }

  function moveStage(from, to) {
    if (to < 0 || to >= layout.stages.length || from === to) return;
    const b = block(layout.stages[from]);
    const text = bytes.slice(b.start, b.end);
    let next;
    if (to < from) {
      next = splice(splice(bytes, b.start, b.end - b.start, []), layout.stages[to].line, 0, text);
    } else {
      next = splice(splice(bytes, block(layout.stages[to]).end, 0, text), b.start, b.end - b.start, []);
    }
    change(renumbered(next, layout), { select: to });
  }

  function addStage(text, after) {
    change(renumbered(insertStage(bytes, insertionPoint(after), text), layout), { select: after + 1 });
  }

  $('add').addEventListener('click', () => addStage(ascii(newStageText(current + 2)), current));
  $('duplicate').addEventListener('click', () => {
    if (!stage()) return;
    const b = block(stage());
    addStage(bytes.slice(b.start, b.end), current);
  });
  $('remove').addEventListener('click', () => {
    if (!stage()) return;
    const b = block(stage());
    let next = splice(bytes, b.start, b.end - b.start, []);
    // The last stage gone: a stage to start from in its place.
    if (layout.stages.length === 1) next = splice(next, b.start, 0, ascii(newStageText(1)));
    change(renumbered(next, layout), { select: Math.min(current, layout.stages.length - 2) });
  });
  $('up').addEventListener('click', () => moveStage(current, current - 1));
  $('down').addEventListener('click', () => moveStage(current, current + 1));
  stageName.addEventListener('input', () => {
    if (!stage()) return;
    const name = nameBytes(stageName.value.replace(/[\r\n]/g, ' '));
    change(withLines(bytes, [{ at: stage().line, make: line => nameLine(line, name) }]), { stroke: 'name' });
  });
  stageName.addEventListener('change', () => { group = null; });
  stageList.addEventListener('keydown', event => {
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      const by = event.key === 'ArrowUp' ? -1 : 1;
      if (event.altKey) moveStage(current, current + by); else choose(current + by);
    }
  });

  // ---- Painting.

  let tile = 2;
  let tool = 'paint';
  function chooseTile(t) {
    tile = t;
    palette.querySelectorAll('button').forEach(b => b.setAttribute('aria-pressed', String(Number(b.dataset.tile) === t)));
  }
  function chooseTool(t) {
    tool = t;
    area = null;
    document.querySelectorAll('#tool-buttons button').forEach(b => b.setAttribute('aria-pressed', String(b.dataset.tool === t)));
    draw();
  }
  document.querySelectorAll('#tool-buttons button').forEach(b => b.addEventListener('click', () => chooseTool(b.dataset.tool)));

  function buildPalette() {
    for (let t = 0; t <= 9; ++t) {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.tile = String(t);
      button.title = words.tile(t);
      button.setAttribute('aria-label', words.tile(t));
      const view = document.createElement('canvas');
      view.width = cell;
      view.height = cell;
      const context = view.getContext('2d');
      context.fillStyle = '#000';
      context.fillRect(0, 0, cell, cell);
      if (tiles) context.drawImage(tiles, t * cell, 0, cell, cell, 0, 0, cell, cell);
      const label = document.createElement('span');
      label.textContent = String(t);
      button.append(view, label);
      button.addEventListener('click', () => chooseTile(t));
      palette.append(button);
    }
    chooseTile(tile);
  }

  const tileAt = (s, row, column) => s.cells.charCodeAt(row * columns + column) - 48;

  // Cells set in one change (a stroke's cells make one step): only those
  // whose tile differs, only their rows rewritten.
  function paintCells(cells, stroke = null) {
    const s = stage();
    if (!s) return;
    const byRow = new Map();
    for (const { row, column, tile: t } of cells) {
      if (row < 0 || row >= rows || column < 0 || column >= columns || tileAt(s, row, column) === t) continue;
      if (!byRow.has(row)) byRow.set(row, []);
      byRow.get(row).push([column, t]);
    }
    if (byRow.size === 0) return;
    change(withLines(bytes, [...byRow].map(([row, set]) => ({ at: s.rows[row], make: line => rowWith(line, set) }))),
           { stroke });
  }
  const paint = (row, column, t, stroke = null) => paintCells([{ row, column, tile: t }], stroke);

  function fillArea(box, t) {
    const s = span(box);
    const cells = [];
    for (let row = s.top; row <= s.bottom; ++row) {
      for (let column = s.left; column <= s.right; ++column) cells.push({ row, column, tile: t });
    }
    paintCells(cells);
  }

  let clipboard = null;  // rows of tiles
  function copySelection() {
    if (!selection || !stage()) return;
    const s = span(selection);
    clipboard = [];
    for (let row = s.top; row <= s.bottom; ++row) {
      const line = [];
      for (let column = s.left; column <= s.right; ++column) line.push(tileAt(stage(), row, column));
      clipboard.push(line);
    }
    setNote(words.copied);
  }
  function pasteAt(at) {
    if (!clipboard || !at) return;
    const cells = [];
    clipboard.forEach((line, r) => line.forEach((t, c) => cells.push({ row: at.row + r, column: at.column + c, tile: t })));
    paintCells(cells);
  }

  // The hero's start snapped to whole cells, on the screen.
  function snapped(px, py) {
    const x = Math.max(0, Math.min(rightmostX, Math.round((px - cell / 2) / cell) * cell));
    const y = Math.max(0, Math.min(lowestY, Math.round((py - cell / 2) / cell) * cell));
    return { x, y };
  }

  function startLines(data, s, x, y) {
    return withLines(data, [{ at: s.x_line, make: line => numberLine(line, 6, x) },
                            { at: s.y_line, make: line => numberLine(line, 6, y) }]);
  }
  function placeHero(x, y) {
    const s = stage();
    if (!s || (s.x === x && s.y === y)) return;
    change(startLines(bytes, s, x, y));
  }

  // The canvas's pixel under the pointer, in the stage's 320x200.
  function at(event) {
    const box = grid.getBoundingClientRect();
    const px = (event.clientX - box.left) * grid.width / box.width;
    const py = (event.clientY - box.top) * grid.height / box.height;
    return { px, py, column: Math.floor(px / cell), row: Math.floor(py / cell) };
  }
  const onGrid = ({ row, column }) => row >= 0 && row < rows && column >= 0 && column < columns;

  let stroke = null;  // the tile a drag paints with
  let strokes = 0;
  let playFromCell = false;
  grid.addEventListener('contextmenu', event => event.preventDefault());
  grid.addEventListener('pointerdown', event => {
    event.preventDefault();
    grid.focus();
    grid.setPointerCapture(event.pointerId);
    const spot = at(event);
    const s = stage();
    if (!s || !onGrid(spot)) return;
    if (playFromCell) {
      playFromCell = false;
      setNote('');
      play({ x: Math.min(rightmostX, spot.column * cell), y: Math.min(lowestY, spot.row * cell) });
      return;
    }
    if (event.button === 0 && spot.px >= s.x && spot.px < s.x + cell && spot.py >= s.y && spot.py < s.y + cell &&
        tool !== 'pick' && tool !== 'select') {
      dragged = { x: s.x, y: s.y };
      draw();
      return;
    }
    if (tool === 'pick') {
      chooseTile(tileAt(s, spot.row, spot.column));
      chooseTool('paint');
    } else if (tool === 'rect' || tool === 'select') {
      area = { row0: spot.row, column0: spot.column, row1: spot.row, column1: spot.column, clear: event.button === 2 };
      if (tool === 'select') selection = null;
      draw();
    } else {
      stroke = event.button === 2 ? 0 : tile;
      paint(spot.row, spot.column, stroke, ++strokes);
    }
  });
  grid.addEventListener('pointermove', event => {
    const spot = at(event);
    const over = onGrid(spot) ? { row: spot.row, column: spot.column } : null;
    if (over?.row !== hover?.row || over?.column !== hover?.column) {
      hover = over;
      showWhere();
    }
    if (dragged) {
      const to = snapped(spot.px, spot.py);
      if (to.x !== dragged.x || to.y !== dragged.y) {
        dragged = to;
        where.textContent = words.start(to.x, to.y);
        draw();
      }
    } else if (area && over) {
      if (area.row1 !== over.row || area.column1 !== over.column) {
        area.row1 = over.row;
        area.column1 = over.column;
        draw();
      }
    } else if (stroke !== null && over) {
      paint(over.row, over.column, stroke, strokes);
    }
  });
  grid.addEventListener('pointerleave', () => {
    hover = null;
    showWhere();
  });
  const lift = () => {
    stroke = null;
    if (area) {
      const box = area;
      area = null;
      if (tool === 'rect') fillArea(box, box.clear ? 0 : tile); else selection = box;
      draw();
    }
    if (dragged) {
      const spot = dragged;
      dragged = null;
      if (spot.x === stage().x && spot.y === stage().y) draw(); else placeHero(spot.x, spot.y);
    }
  };
  grid.addEventListener('pointerup', lift);
  grid.addEventListener('pointercancel', lift);

  grid.addEventListener('keydown', event => {
    const steps = { ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0] };
    if (event.ctrlKey || event.metaKey || event.altKey || !stage()) return;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if (steps[key]) {
      event.preventDefault();
      cursor ??= { row: Math.floor(stage().y / cell), column: Math.floor(stage().x / cell) };
      cursor.row = Math.max(0, Math.min(rows - 1, cursor.row + steps[key][0]));
      cursor.column = Math.max(0, Math.min(columns - 1, cursor.column + steps[key][1]));
      showWhere();
      draw();
    } else if (/^[0-9]$/.test(key)) {
      chooseTile(Number(key));
    } else if (cursor && (key === ' ' || key === 'Enter')) {
      event.preventDefault();
      paint(cursor.row, cursor.column, tile);
    } else if (cursor && (key === 'Delete' || key === 'Backspace')) {
      event.preventDefault();
      paint(cursor.row, cursor.column, 0);
    } else if (cursor && key === 'h') {
      placeHero(Math.min(rightmostX, cursor.column * cell), Math.min(lowestY, cursor.row * cell));
    } else if (key === 'p') {
      play();
    } else if ({ b: 'paint', r: 'rect', i: 'pick', m: 'select' }[key]) {
      chooseTool({ b: 'paint', r: 'rect', i: 'pick', m: 'select' }[key]);
    } else if (key === 'Escape') {
      selection = null;
      draw();
    }
  });

  // ---- The check: in the worker, on the newest version of the file.

  const worker = new Worker('editor-worker.js');
  let serial = 0;
  const asked = new Map();  // serial -> { bytes, stage, at }

  function ask() {
    ++serial;
    asked.clear();
    asked.set(serial, { bytes, stage: current + 1, at: performance.now() });
    $('results').classList.add('stale');
    worker.postMessage({ serial, name: fileName.value || 'kelpo.stg', bytes, stage: current + 1 });
  }

  worker.onmessage = ({ data }) => {
    const question = asked.get(data.serial);
    if (!question) return;
    if (data.progress !== undefined) {
      $('progress').textContent = words.progress(data.progress, layout.stages.length);
      return;
    }
    $('progress').textContent = '';
    result = { check: data.check, bytes: question.bytes, ms: performance.now() - question.at };
    showCheck();
  };

  function showCheck() {
    const check = result.check;
    $('results').classList.remove('stale');
    checkOut.textContent = check.failed ?? check.lines.join('\n');
    checkOut.className = check.status === 0 ? 'good' : 'bad';
    const errors = (check.lines ?? []).filter(line => / error: /.test(line)).length;
    $('summary').textContent = check.failed ? '✗' : errors > 0 ? words.errors(errors) : words.clean;
    $('summary').className = errors > 0 || check.failed ? 'bad' : 'good';
    document.body.dataset.checked = String(serial);
    document.body.dataset.checkMs = String(Math.round(result.ms));
    markStages();
    showWay();
    draw();
  }

  function markStages() {
    const lines = result?.bytes === bytes ? result.check.lines ?? [] : [];
    const of = kind => new Set(lines.filter(line => line.includes(` ${kind}: `))
      .map(line => Number(/: stage (\d+):/.exec(line)?.[1])));
    const wrong = of('error');
    const warned = of('warning');
    stageList.querySelectorAll('li').forEach((item, n) => {
      item.classList.toggle('bad', wrong.has(n + 1));
      item.classList.toggle('warned', !wrong.has(n + 1) && warned.has(n + 1));
    });
  }

  // A pass in words, as a person would say it: "jump, steer right at the 3rd rise, then right".
  function passWords(pass) {
    if (pass === '.') return words.wait;
    if (pass === 'right' || pass === 'left') return words[pass];
    const [, ...keys] = pass.split('+');
    let said = words.jump;
    if (keys.length > 0) {
      const [, dir, rise] = /^(right|left)(\d?)$/.exec(keys[0]) ?? [];
      if (dir) said += `, ${words.steer(words[dir], Number(rise || 1))}`;
      for (const more of keys.slice(1)) said += ` ${words.again(words[more] ?? more)}`;
    }
    return said;
  }
  function wayWords(passes) {
    const said = [];
    for (let i = 0; i < passes.length;) {
      let n = 1;
      while (i + n < passes.length && passes[i + n] === passes[i]) ++n;
      said.push(passWords(passes[i]) + (n === 1 ? '' : ` ${n === 2 ? words.twice : words.times(n)}`));
      i += n;
    }
    return said.join(words.then);
  }

  function showWay() {
    const way = result?.check?.way?.stage === current + 1 && result.bytes === bytes ? result.check.way : null;
    const steps = $('steps');
    if (!way || !stage()) {
      if (!stage()) {
        verdict.textContent = '';
        solveOut.textContent = '';
        steps.replaceChildren();
      }
      return;
    }
    if (way.unsearched) {
      verdict.textContent = words.unsearched;
      verdict.className = 'bad';
      solveOut.textContent = '';
      $('words').textContent = '';
      steps.replaceChildren();
      return;
    }
    verdict.textContent = way.human ? words.finishable(way.keys, way.narrowest_ms)
      : way.finishable ? words.notHuman : words.notFinishable;
    verdict.className = way.human ? 'good' : 'bad';
    solveOut.textContent = way.lines.join('\n');
    $('words').textContent = way.human ? wayWords(way.passes) : '';
    steps.replaceChildren(...way.passes.map((pass, n) => {
      const item = document.createElement('li');
      item.textContent = `${passWords(pass)} (${pass})`;
      item.addEventListener('mouseenter', () => { showing = n; draw(); });
      item.addEventListener('mouseleave', () => { showing = null; draw(); });
      return item;
    }));
  }

  // "Show me": the hero at each step of the way in turn.
  let showTimer = null;
  $('show-me').addEventListener('click', () => {
    clearInterval(showTimer);
    const way = result?.check?.way;
    if (!way?.spots?.length) return;
    showing = 0;
    draw();
    showTimer = setInterval(() => {
      if (showing === null || ++showing >= way.spots.length) {
        clearInterval(showTimer);
        showing = null;
      }
      draw();
    }, 250);
  });

  // ---- Files: open, save, new, and what leaving would lose.

  function setNote(text, button = null) {
    note.replaceChildren(text);
    if (button) note.append(' ', button);
    note.hidden = text === '';
  }

  function isStageFile(data) {
    let at = 0;
    while (at < data.length) {
      const end = (() => {
        let i = at;
        while (i < data.length && data[i] !== 13 && data[i] !== 10) ++i;
        return i;
      })();
      const line = latin1(data.subarray(at, Math.min(end, at + 5)));
      if (line.startsWith('NSTG') || line.startsWith('[ STG')) return true;
      at = end + 1;
    }
    return false;
  }

  function load(data, name, { select = 0, keepSaved = null } = {}) {
    fileName.value = name;
    saved = keepSaved ?? data;
    undoList.length = 0;
    redoList.length = 0;
    setFile(data, select);
  }

  function openBytes(data, name) {
    if (!isStageFile(data)) {
      const png = data.length >= 8 && latin1(data.subarray(0, 8)) === '\x89PNG\r\n\x1a\n';
      setNote(words.notStageFile(name, png ? words.picture : words.noKey));
      $('note').classList.add('bad');
      return false;
    }
    $('note').classList.remove('bad');
    setNote('');
    load(data, name);
    return true;
  }

  $('new').addEventListener('click', () => {
    if (dirty() && !confirm(words.askNew)) return;
    setNote('');
    load(newFileBytes(), 'kelpo.stg');
  });
  const openInput = $('open');
  openInput.addEventListener('click', event => {
    if (dirty() && !confirm(words.askOpen)) event.preventDefault();
  });
  openInput.addEventListener('change', async event => {
    const chosen = event.target.files[0];
    if (!chosen) return;
    openBytes(new Uint8Array(await chosen.arrayBuffer()), chosen.name);
    event.target.value = '';
  });
  function save() {
    const blob = new Blob([bytes], { type: 'application/octet-stream' });
    const link = document.createElement('a');
    link.download = fileName.value || 'kelpo.stg';
    link.href = URL.createObjectURL(blob);
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    saved = bytes;
    keepDraft();
    document.body.dataset.dirty = 'false';
  }
  $('save').addEventListener('click', save);
  fileName.addEventListener('change', () => {
    keepDraft();
    layout = readLayout(bytes);
    ask();
  });
  window.addEventListener('beforeunload', event => {
    if (!dirty()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('help').addEventListener('click', () => { $('help-panel').hidden = !$('help-panel').hidden; });
  document.addEventListener('keydown', event => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || !module) return;
    const key = event.key.toLowerCase();
    const inField = event.target instanceof HTMLInputElement;
    if (key === 's') {
      event.preventDefault();
      save();
    } else if (key === 'o') {
      event.preventDefault();
      openInput.click();
    } else if ((key === 'z' && event.shiftKey) || key === 'y') {
      event.preventDefault();
      redo();
    } else if (key === 'z') {
      event.preventDefault();
      undo();
    } else if (key === 'c' && !inField && selection) {
      event.preventDefault();
      copySelection();
    } else if (key === 'v' && !inField && clipboard) {
      event.preventDefault();
      pasteAt(hover ?? cursor ?? (selection && { row: span(selection).top, column: span(selection).left }));
    }
  });

  // ---- Share: a link to the game page carrying the file.

  const gamePage = new URL('./', location.href);
  $('share').addEventListener('click', async () => {
    const data = await linkData(bytes);
    const link = `${gamePage.href}#stages=${data}${current > 0 ? `&stage=${current + 1}` : ''}`;
    $('shared').hidden = false;
    const field = $('share-link');
    field.value = link;
    field.select();
    navigator.clipboard?.writeText(link).catch(() => {});
  });

  // ---- Play: the game page in a frame, playing this file from this stage
  // (from its start, or from a cell picked on the grid).

  const playBox = $('play');
  const frame = $('game');
  async function play(from = null) {
    if (!stage()) return;
    const data = from ? startLines(bytes, stage(), from.x, from.y) : bytes;
    $('play-text').textContent = words.playing(current + 1);
    frame.src = `${gamePage.href}#back&straight&stage=${current + 1}&stages=${await linkData(data)}`;
    playBox.hidden = false;
    frame.addEventListener('load', () => frame.focus(), { once: true });
  }
  function back() {
    playBox.hidden = true;
    frame.src = 'about:blank';
    grid.focus();
  }
  $('play-button').addEventListener('click', () => play());
  $('play-cell').addEventListener('click', () => {
    playFromCell = true;
    setNote(words.pickCell);
  });
  $('stop').addEventListener('click', back);
  window.addEventListener('message', event => {
    if (event.origin === location.origin && event.source === frame.contentWindow && event.data?.kelpo === 'played') {
      back();
    }
  });

  // ---- Start: the module, the tiles, then the file: a link's (Remix), the
  // draft kept in this browser, or the game's own.

  function shippedBytes() {
    const size = module._malloc(4);
    const address = module._kelpo_editor_shipped(size);
    const length = new DataView(module.HEAPU8.buffer).getInt32(size, true);
    module._free(size);
    return length > 0 ? module.HEAPU8.slice(address, address + length) : newFileBytes();
  }

  async function firstFile() {
    const fragment = new URLSearchParams(location.hash.slice(1));
    const draft = takenDraft();
    const draftDirty = draft && draft.bytes !== draft.saved;
    if (fragment.has('stages')) {
      history.replaceState(null, '', location.pathname + location.search);
      try {
        const data = await linkFile(fragment.get('stages'), words.linkWords);
        if (!draftDirty || confirm(words.askOpen)) {
          load(data, 'kelpo.stg', { select: Math.max(0, (Number.parseInt(fragment.get('stage') ?? '1', 10) || 1) - 1) });
          setNote(words.linkFrom);
          return;
        }
      } catch (error) {
        setNote(error.message);
        note.classList.add('bad');
      }
    }
    if (draft) {
      load(ascii(draft.bytes), draft.name || 'kelpo.stg', { select: draft.stage ?? 0, keepSaved: ascii(draft.saved ?? '') });
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = words.shipped;
      button.addEventListener('click', () => {
        if (dirty() && !confirm(words.askOpen)) return;
        setNote('');
        load(shippedBytes(), 'kelpo.stg');
      });
      if (!note.textContent) setNote(words.draft(draft.name || 'kelpo.stg') + (draftDirty ? words.draftUnsaved : ''), button);
      return;
    }
    load(shippedBytes(), 'kelpo.stg');
  }

  checkOut.textContent = words.loading;
  KelpoEditor({ print: () => {}, printErr: () => {} }).then(ready => {
    module = ready;
    const address = module._kelpo_editor_tiles();
    if (address) tiles = rgbaCanvas(address, 220, 20);
    buildPalette();
    chooseTool('paint');
    return firstFile();
  }).catch(error => {
    checkOut.textContent = `${error}`;
  });
  // The file as Save writes it, one character a byte: for the page's tests.
  window.kelpoEditorFile = () => latin1(bytes);
})();
