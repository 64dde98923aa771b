// The stage editor: a stage file of several stages, painted on a grid drawn
// by the game's own code, checked and solved by kelpo-stage's code on every
// change, played in the game page, saved, opened and shared by a link.
'use strict';

(() => {
  const columns = 16;
  const rows = 10;
  const cell = 20;
  const rightmostX = 300;   // the hero's start on the screen: x 0 to 300, y 0 to 180
  const lowestY = 180;

  const $ = id => document.getElementById(id);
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

  // ---- The file: its lines before the first stage (the NSTG line among
  // them), its stages, the lines between them and after the last, and its
  // line ends, so that a file opened and saved comes back as it was.

  const emptyRows = () => Array.from({ length: rows }, () => '0'.repeat(columns));
  const newStage = () => ({ title: '', x: 0, y: 160, rows: emptyRows(), before: [''] });
  const newFile = () => ({ eol: '\r\n', endsWithEol: true, head: ['NSTG 1'], stages: [newStage()], tail: [''] });

  const begins = (line, key) => line.startsWith(key);
  // A key's number as the game reads it: from the eighth character on.
  const numberAfterKey = line => Number.parseInt(line.slice(7), 10) || 0;

  function parseFile(text) {
    const eol = /\r\n/.test(text) ? '\r\n' : '\n';
    const lines = text.split(/\r?\n/);
    const endsWithEol = lines.length > 1 && lines[lines.length - 1] === '';
    if (endsWithEol) lines.pop();
    let i = lines.findIndex(line => begins(line, 'NSTG'));
    const file = { eol, endsWithEol, head: [], stages: [], tail: [] };
    if (i < 0) {
      i = lines.findIndex(line => begins(line, '[ STG'));
      if (i < 0) i = lines.length;
      file.head = [...lines.slice(0, i), 'NSTG 1'];
    } else {
      file.head = lines.slice(0, ++i);
    }
    let before = [];
    while (i < lines.length) {
      const line = lines[i];
      if (!begins(line, '[ STG')) {
        before.push(line);
        ++i;
        continue;
      }
      const stage = { title: /^\[ STG[^\]]*\] ?(.*)$/.exec(line)?.[1] ?? '', x: 0, y: 160, rows: emptyRows(), before };
      let j = i + 1;
      while (j < lines.length && !begins(lines[j], 'KELPOX') && !begins(lines[j], '[ STG')) ++j;
      if (j < lines.length && begins(lines[j], 'KELPOX')) stage.x = numberAfterKey(lines[j]);
      while (j < lines.length && !begins(lines[j], 'KELPOY') && !begins(lines[j], '[ STG')) ++j;
      if (j < lines.length && begins(lines[j], 'KELPOY')) {
        stage.y = numberAfterKey(lines[j]);
        stage.rows = stage.rows.map((empty, r) => {
          const row = lines[j + 1 + r] ?? '';
          return Array.from(empty, (zero, c) => (/[0-9]/.test(row[c + 1] ?? '') ? row[c + 1] : '0')).join('');
        });
        j += 1 + rows;
      }
      file.stages.push(stage);
      before = [];
      i = Math.min(j, lines.length);
    }
    file.tail = before;
    if (file.stages.length === 0) file.stages.push(newStage());
    return file;
  }

  // The file's text, one character a byte.
  function fileText(file) {
    const lines = file.head.map(line => (begins(line, 'NSTG') ? `NSTG ${file.stages.length}` : line));
    file.stages.forEach((stage, n) => {
      lines.push(...stage.before, `[ STG ${n + 1}]${stage.title ? ` ${stage.title}` : ''}`, `KELPOX=${stage.x}`,
                 `KELPOY=${stage.y}`, ...stage.rows.map(row => `|${row}|`));
    });
    // The game reads one line past the last grid to find that no stage follows.
    lines.push(...(file.tail.length > 0 ? file.tail : ['']));
    return lines.join(file.eol) + (file.endsWithEol || file.tail.length === 0 ? file.eol : '');
  }

  // A character typed that no byte holds (a name's) is saved as "?".
  const bytesOf = text => Uint8Array.from(text, c => (c.charCodeAt(0) > 255 ? 63 : c.charCodeAt(0)));
  const textOf = bytes => Array.from(bytes, b => String.fromCharCode(b)).join('');

  let file = newFile();
  let current = 0;  // index of the stage shown
  const stage = () => file.stages[current];

  // ---- The module on this thread draws; the worker checks and solves.

  let module = null;
  let tiles = null;   // canvas: the ten tiles and the hero, 20 pixels each
  let picture = null; // the stage as the game draws it
  let result = null;  // the worker's last answer for what is shown

  function putFile(bytes) {
    putStageFile(module, fileName.value || 'kelpo.stg', bytes);
  }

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
  // kelpo-stage render --path marks it (green: the start).
  function mark(x, y, colour) {
    drawing.fillStyle = '#202020';
    drawing.fillRect(x - 2, y - 2, 5, 5);
    drawing.fillStyle = colour;
    drawing.fillRect(x - 1, y - 1, 3, 3);
  }

  let cursor = null;  // the keyboard's cell, once the keys are used
  let dragged = null; // the hero's start while he is dragged

  function draw() {
    if (picture) {
      drawing.drawImage(picture, 0, 0);
    } else {
      drawing.fillStyle = '#000';
      drawing.fillRect(0, 0, grid.width, grid.height);
    }
    if (dragged && tiles) drawing.drawImage(tiles, 200, 0, cell, cell, dragged.x, dragged.y, cell, cell);
    const way = result && result.solve.stage === current + 1 ? result.solve : null;
    if (way && way.spots.length > 0 && !dragged) {
      mark(way.start[0] + 10, way.start[1] + 10, '#40ff60');
      for (const [x, y] of way.spots) mark(x + 10, y + 10, '#ffe040');
    }
    if (cursor) {
      drawing.strokeStyle = '#9cf';
      drawing.lineWidth = 1;
      drawing.strokeRect(cursor.column * cell + 0.5, cursor.row * cell + 0.5, cell - 1, cell - 1);
    }
  }

  // ---- Every change: the picture at once, the check and the way when the
  // worker is free (the newest version only).

  const worker = new Worker('editor-worker.js');
  let serial = 0;
  let busy = false;
  let waiting = false;

  function ask() {
    if (busy) {
      waiting = true;
      return;
    }
    busy = true;
    waiting = false;
    worker.postMessage({ serial, name: fileName.value || 'kelpo.stg', bytes: bytesOf(fileText(file)), stage: current + 1 });
  }

  worker.onmessage = ({ data }) => {
    busy = false;
    if (data.serial === serial) show(data);
    if (waiting || data.serial !== serial) ask();
  };

  function show(data) {
    result = data;
    $('results').classList.remove('stale');
    const check = data.check;
    if (check.failed) {
      checkOut.textContent = check.failed;
    } else {
      checkOut.textContent = check.lines.join('\n');
    }
    checkOut.className = check.status === 0 ? 'good' : 'bad';
    document.body.dataset.checked = String(data.serial);
    const way = data.solve;
    if (way.failed || way.missing) {
      verdict.textContent = way.failed ?? 'No such stage';
      verdict.className = 'bad';
      solveOut.textContent = '';
    } else {
      verdict.textContent = way.human
        ? `Finishable by hand: ${way.keys} key${way.keys === 1 ? '' : 's'}, narrowest window ${
          way.narrowest_ms === null ? 'none (every key with the hero at rest)' : `${way.narrowest_ms} ms`}`
        : way.finishable ? 'Not finishable by hand: every way needs keys no person can time'
                         : 'Not finishable: no way to the right-hand edge';
      verdict.className = way.human ? 'good' : 'bad';
      solveOut.textContent = way.lines.join('\n');
    }
    const wrong = new Set(check.lines?.filter(line => / error: /.test(line))
      .map(line => Number(/: stage (\d+):/.exec(line)?.[1])));
    stageList.querySelectorAll('li').forEach((item, n) => item.classList.toggle('bad', wrong.has(n + 1)));
    draw();
  }

  function render() {
    if (!module) return;
    putFile(bytesOf(fileText(file)));
    const address = module._kelpo_editor_render(current + 1);
    picture = address ? rgbaCanvas(address, 320, 200) : null;
    draw();
  }

  function changed() {
    ++serial;
    // What is shown is of the file before this change until the new answer comes.
    $('results').classList.add('stale');
    where.textContent = `start x=${stage().x} y=${stage().y}`;
    render();
    ask();
  }

  // ---- The stages' list.

  function showList() {
    stageList.replaceChildren(...file.stages.map((s, n) => {
      const item = document.createElement('li');
      item.setAttribute('role', 'option');
      item.setAttribute('aria-selected', String(n === current));
      item.textContent = `${n + 1}. ${s.title || '(no name)'}`;
      item.addEventListener('click', () => choose(n));
      return item;
    }));
    stageName.value = stage().title;
  }

  function choose(n) {
    current = Math.max(0, Math.min(file.stages.length - 1, n));
    showList();
    changed();
  }

  function move(by) {
    const to = current + by;
    if (to < 0 || to >= file.stages.length) return;
    const [moved] = file.stages.splice(current, 1);
    file.stages.splice(to, 0, moved);
    choose(to);
  }

  $('add').addEventListener('click', () => {
    file.stages.splice(current + 1, 0, newStage());
    choose(current + 1);
  });
  $('remove').addEventListener('click', () => {
    if (file.stages.length === 1) {
      file.stages[0] = newStage();
    } else {
      const [gone] = file.stages.splice(current, 1);
      // What stood before the first stage stays before the first stage.
      if (current === 0) file.stages[0].before = gone.before;
    }
    choose(Math.min(current, file.stages.length - 1));
  });
  $('up').addEventListener('click', () => move(-1));
  $('down').addEventListener('click', () => move(1));
  stageName.addEventListener('input', () => {
    stage().title = stageName.value.replace(/[\r\n]/g, ' ');
    stageList.children[current].textContent = `${current + 1}. ${stage().title || '(no name)'}`;
    changed();
  });
  stageList.addEventListener('keydown', event => {
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      const by = event.key === 'ArrowUp' ? -1 : 1;
      if (event.altKey) move(by); else choose(current + by);
    }
  });

  // ---- Painting.

  let tile = '2';
  function chooseTile(t) {
    tile = t;
    palette.querySelectorAll('button').forEach(b => b.setAttribute('aria-pressed', String(b.dataset.tile === t)));
  }

  function buildPalette() {
    for (let t = 0; t <= 9; ++t) {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.tile = String(t);
      button.title = t === 0 ? '0: empty' : `${t}`;
      button.setAttribute('aria-label', t === 0 ? 'Tile 0, empty' : `Tile ${t}`);
      const view = document.createElement('canvas');
      view.width = cell;
      view.height = cell;
      const context = view.getContext('2d');
      context.fillStyle = '#000';
      context.fillRect(0, 0, cell, cell);
      if (tiles) context.drawImage(tiles, t * cell, 0, cell, cell, 0, 0, cell, cell);
      button.append(view);
      button.addEventListener('click', () => chooseTile(String(t)));
      palette.append(button);
    }
    chooseTile(tile);
  }

  function paint(row, column, t) {
    const line = stage().rows[row];
    if (line[column] === t) return;
    stage().rows[row] = line.slice(0, column) + t + line.slice(column + 1);
    changed();
  }

  // The hero's start snapped to whole cells, on the screen.
  function snapped(px, py) {
    const x = Math.max(0, Math.min(rightmostX, Math.round((px - cell / 2) / cell) * cell));
    const y = Math.max(0, Math.min(lowestY, Math.round((py - cell / 2) / cell) * cell));
    return { x, y };
  }

  function placeHero(x, y) {
    if (stage().x === x && stage().y === y) return;
    stage().x = x;
    stage().y = y;
    changed();
  }

  // The canvas's pixel under the pointer, in the stage's 320x200.
  function at(event) {
    const box = grid.getBoundingClientRect();
    const px = (event.clientX - box.left) * grid.width / box.width;
    const py = (event.clientY - box.top) * grid.height / box.height;
    return { px, py, column: Math.floor(px / cell), row: Math.floor(py / cell) };
  }

  let stroke = null;  // the tile a drag paints with
  grid.addEventListener('contextmenu', event => event.preventDefault());
  grid.addEventListener('pointerdown', event => {
    event.preventDefault();
    grid.focus();
    grid.setPointerCapture(event.pointerId);
    const { px, py, row, column } = at(event);
    const s = stage();
    if (event.button === 0 && px >= s.x && px < s.x + cell && py >= s.y && py < s.y + cell) {
      dragged = { x: s.x, y: s.y };
      draw();
      return;
    }
    stroke = event.button === 2 ? '0' : tile;
    if (row >= 0 && row < rows && column >= 0 && column < columns) paint(row, column, stroke);
  });
  grid.addEventListener('pointermove', event => {
    const { px, py, row, column } = at(event);
    if (dragged) {
      const spot = snapped(px, py);
      if (spot.x !== dragged.x || spot.y !== dragged.y) {
        dragged = spot;
        where.textContent = `start x=${spot.x} y=${spot.y}`;
        draw();
      }
    } else if (stroke !== null && row >= 0 && row < rows && column >= 0 && column < columns) {
      paint(row, column, stroke);
    }
  });
  const lift = () => {
    stroke = null;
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
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (steps[event.key]) {
      event.preventDefault();
      cursor ??= { row: Math.floor(stage().y / cell), column: Math.floor(stage().x / cell) };
      cursor.row = Math.max(0, Math.min(rows - 1, cursor.row + steps[event.key][0]));
      cursor.column = Math.max(0, Math.min(columns - 1, cursor.column + steps[event.key][1]));
      draw();
    } else if (/^[0-9]$/.test(event.key)) {
      chooseTile(event.key);
    } else if (cursor && (event.key === ' ' || event.key === 'Enter')) {
      event.preventDefault();
      paint(cursor.row, cursor.column, tile);
    } else if (cursor && (event.key === 'Delete' || event.key === 'Backspace')) {
      event.preventDefault();
      paint(cursor.row, cursor.column, '0');
    } else if (cursor && (event.key === 'h' || event.key === 'H')) {
      placeHero(Math.min(rightmostX, cursor.column * cell), Math.min(lowestY, cursor.row * cell));
    } else if (event.key === 'p' || event.key === 'P') {
      play();
    }
  });

  // ---- Files: open, save, new.

  function load(text, name) {
    file = parseFile(text);
    if (name) fileName.value = name;
    current = 0;
    showList();
    changed();
  }

  $('new').addEventListener('click', () => load(textOf(bytesOf(fileText(newFile()))), 'kelpo.stg'));
  $('open').addEventListener('change', async event => {
    const chosen = event.target.files[0];
    if (!chosen) return;
    load(textOf(new Uint8Array(await chosen.arrayBuffer())), chosen.name);
    event.target.value = '';
  });
  $('save').addEventListener('click', () => {
    const blob = new Blob([bytesOf(fileText(file))], { type: 'application/octet-stream' });
    const link = document.createElement('a');
    link.download = fileName.value || 'kelpo.stg';
    link.href = URL.createObjectURL(blob);
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });
  fileName.addEventListener('input', changed);

  // ---- The file in a link: its bytes deflated, in base64url.

  async function packed() {
    const stream = new Blob([bytesOf(fileText(file))]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  const gamePage = new URL('./', location.href);

  $('share').addEventListener('click', async () => {
    const link = `${gamePage.href}#stages=${await packed()}`;
    $('shared').hidden = false;
    const field = $('share-link');
    field.value = link;
    field.select();
    navigator.clipboard?.writeText(link).catch(() => {});
  });

  // ---- Play: the game page in a frame, playing this file from this stage.

  const playBox = $('play');
  const frame = $('game');
  async function play() {
    $('play-stage').textContent = String(current + 1);
    frame.src = `${gamePage.href}#back&stage=${current + 1}&stages=${await packed()}`;
    playBox.hidden = false;
    frame.addEventListener('load', () => frame.focus(), { once: true });
  }
  function back() {
    playBox.hidden = true;
    frame.src = 'about:blank';
    grid.focus();
  }
  $('play-button').addEventListener('click', play);
  $('stop').addEventListener('click', back);
  window.addEventListener('message', event => {
    if (event.origin === location.origin && event.source === frame.contentWindow && event.data?.kelpo === 'played') {
      back();
    }
  });

  // ---- Start: the module, the tiles, an empty stage.

  KelpoEditor({ print: () => {}, printErr: () => {} }).then(ready => {
    module = ready;
    const address = module._kelpo_editor_tiles();
    if (address) tiles = rgbaCanvas(address, 220, 20);
    buildPalette();
    showList();
    changed();
  }, error => {
    checkOut.textContent = `The editor could not start: ${error}`;
  });
  // The file as Save writes it, one character a byte: for the page's tests.
  window.kelpoEditorFile = () => fileText(file);
})();
