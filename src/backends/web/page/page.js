// The page around the game: the layout on every screen, fullscreen,
// screenshots, the touch pad and gamepads, the offline copy of the site, and
// what the program shows beside the canvas.
'use strict';

(() => {
  const words = window.kelpoTexts;

  // The module compiles as its bytes come in, from the page's start rather
  // than once the runtime's script has run. A host that does not call it
  // application/wasm gets it compiled once it is all in.
  const compiled = WebAssembly.compileStreaming(fetch('kelpo.wasm')).catch(() =>
    fetch('kelpo.wasm').then(response => {
      if (!response.ok) throw new Error(`${words.noModule}${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    }).then(bytes => WebAssembly.compile(bytes)));

  // The game's files, one pack (see data_pack.h), asked for at once: it comes
  // in while the module compiles. The program starts without it and takes
  // it as it opens its first file, its first picture up by then.
  const data = fetch('kelpo.data').then(response => {
    if (!response.ok) throw new Error(`${words.noData}${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  }).then(buffer => new Uint8Array(buffer));

  const root = document.documentElement;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const statusLine = document.getElementById('status');
  const report = document.getElementById('report');
  const pad = document.getElementById('pad');
  let picture = null;  // ImageData over the program's memory
  let firstFrame = null;

  // A touch screen has the pad and no keyboard hint; a desktop shows the pad
  // when the address asks for it (?pad).
  const touch = window.matchMedia('(pointer: coarse)').matches ||
                ('ontouchstart' in window && !window.matchMedia('(pointer: fine)').matches);
  root.classList.toggle('touch', touch);
  root.classList.toggle('pad', touch || new URLSearchParams(location.search).has('pad'));

  // The PC showed 320x200 and 720x400 alike on a 4:3 tube. On a desktop, whole
  // multiples of 320x240 device pixels keep every pixel the same size; when the
  // largest one that fits would leave much of the page unused, the full fit
  // serves better. A phone gives the canvas all it can: the whole width held
  // upright, the whole height on its side with room for a thumb on each side.
  const thumbs = 3 * 48 + 16;  // a half of the pad, beside the canvas
  function fit() {
    let width;
    if (touch && !document.fullscreenElement?.isSameNode(stage)) {
      const across = window.innerWidth;
      const down = window.innerHeight;
      if (across > down) {
        width = Math.min(down * 4 / 3, across - 2 * thumbs);
        const side = (across - width) / 2;
        pad.style.setProperty('--cell', `${Math.floor(Math.min(72, (side - 16) / 3))}px`);
      } else {
        width = Math.min(across, down * 0.55 * 4 / 3);
        pad.style.setProperty('--cell', `${Math.floor(Math.min(80, across * 0.6 / 3))}px`);
      }
    } else {
      const ratio = window.devicePixelRatio || 1;
      const most = Math.min(stage.clientWidth * ratio / 320, stage.clientHeight * ratio / 240);
      const whole = Math.floor(most);
      const scale = whole >= 1 && whole >= 0.85 * most ? whole : most;
      width = 320 * scale / ratio;
    }
    canvas.style.width = `${width}px`;
    canvas.style.height = `${width * 3 / 4}px`;
  }

  // On a phone the whole page goes fullscreen, so that the pad stays.
  const fullscreenButton = document.getElementById('fullscreen');
  function toggleFullscreen() {
    const target = touch ? root : stage;
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (target.requestFullscreen) {
      target.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }

  // A screenshot as the window's F12 saves it: the smallest whole blocks that
  // blow the screen up to at least 640x480 and within 2% of 4:3
  // (320x200: 5x6, 1600x1200; 720x400: 3x4).
  function screenshotBlocks(width, height) {
    let best = [1, 1];
    let bestArea = -1;
    for (let across = 1; across <= 8; ++across) {
      for (let down = 1; down <= 8; ++down) {
        const w = width * across;
        const h = height * down;
        if (w < 640 || h < 480 || Math.abs(w / h / (4 / 3) - 1) > 0.02) continue;
        if (bestArea < 0 || w * h < bestArea) {
          best = [across, down];
          bestArea = w * h;
        }
      }
    }
    return best;
  }

  function saveScreenshot() {
    const [across, down] = screenshotBlocks(canvas.width, canvas.height);
    const shot = document.createElement('canvas');
    shot.width = canvas.width * across;
    shot.height = canvas.height * down;
    const drawing = shot.getContext('2d', { alpha: false });
    drawing.imageSmoothingEnabled = false;
    drawing.drawImage(canvas, 0, 0, shot.width, shot.height);
    shot.toBlob(blob => {
      const link = document.createElement('a');
      const stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\..*/, '').replace('T', '-');
      link.download = `kelpo-${stamp}.png`;
      link.href = URL.createObjectURL(blob);
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
    canvas.focus();
  }
  function listenToKeys() {
    document.addEventListener('keydown', event => {
      if (event.key === 'F11' || (event.altKey && event.key === 'Enter')) {
        event.preventDefault();
        toggleFullscreen();
      } else if (event.key === 'F12' && !event.ctrlKey && !event.shiftKey) {
        // F12 stays the browser's: its developer tools.
      } else if (event.target === document.body &&
                 ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' '].includes(event.key)) {
        // The game's keys never scroll the page, even before it has the focus.
        event.preventDefault();
        canvas.focus();
      }
    }, true);
    canvas.addEventListener('pointerdown', () => canvas.focus());
  }

  // The pad and the gamepads type into the canvas as the keyboard does; each
  // button is its own key (code), so that it goes up as it went down.
  const sendKey = (type, key, code) =>
    canvas.dispatchEvent(new KeyboardEvent(type, { key, code, bubbles: true, cancelable: true }));

  function listenToPad() {
    for (const button of pad.querySelectorAll('button')) {
      const key = button.dataset.key;
      let down = false;
      button.addEventListener('pointerdown', event => {
        event.preventDefault();
        button.setPointerCapture(event.pointerId);
        canvas.focus();
        if (!down) { down = true; sendKey('keydown', key, `Pad${key}`); }
      });
      const up = () => { if (down) { down = false; sendKey('keyup', key, `Pad${key}`); } };
      button.addEventListener('pointerup', up);
      button.addEventListener('pointercancel', up);
      button.addEventListener('lostpointercapture', up);
      button.addEventListener('contextmenu', event => event.preventDefault());
    }
  }

  // The window's default map of a gamepad's buttons (the standard layout):
  // the d-pad, A and Start for Enter, B and Back for Esc. Polled on the
  // browser's frames only while a pad is there.
  const gamepadKeys = new Map([[12, 'ArrowUp'], [13, 'ArrowDown'], [14, 'ArrowLeft'], [15, 'ArrowRight'],
                               [0, 'Enter'], [9, 'Enter'], [1, 'Escape'], [8, 'Escape']]);
  const gamepadHeld = new Map();  // code -> key
  let polling = false;
  function pollGamepads() {
    const pressed = new Map();
    let connected = false;
    for (const gamepad of navigator.getGamepads ? navigator.getGamepads() : []) {
      if (!gamepad || gamepad.connected === false || gamepad.mapping !== 'standard') continue;
      connected = true;
      for (const [index, key] of gamepadKeys) {
        if (gamepad.buttons[index]?.pressed) pressed.set(`Gamepad${gamepad.index}Button${index}`, key);
      }
    }
    for (const [code, key] of gamepadHeld) {
      if (!pressed.has(code)) { gamepadHeld.delete(code); sendKey('keyup', key, code); }
    }
    for (const [code, key] of pressed) {
      if (!gamepadHeld.has(code)) { gamepadHeld.set(code, key); sendKey('keydown', key, code); }
    }
    polling = connected;
    if (polling) requestAnimationFrame(pollGamepads);
  }
  const startPolling = () => {
    if (!polling) { polling = true; requestAnimationFrame(pollGamepads); }
  };

  // The layout, the buttons, the keys and the pads once the game's first
  // picture is up (or the game could not start): until then the page's
  // time goes to the game's start, and the canvas has the size the style
  // gives it.
  let settled = false;
  // The text beside the canvas once the first picture is on the screen, or
  // when the game is slow to come (the status says it is loading).
  const showText = () => {
    if (!root.classList.contains('starting')) return;
    root.classList.remove('starting');
    fit();
  };
  setTimeout(showText, 400);
  function settle() {
    if (settled) return;
    settled = true;
    requestAnimationFrame(() => setTimeout(showText, 0));
    fit();
    // Whatever changes the room around the canvas (the window, a stage's
    // name wrapping the bar onto another line, the fonts, the pad) fits it
    // again; the canvas's own size never changes the room it is given.
    const room = new ResizeObserver(fit);
    room.observe(root);
    room.observe(stage);
    fullscreenButton.addEventListener('click', toggleFullscreen);
    document.addEventListener('fullscreenchange', () => {
      fit();
      fullscreenButton.textContent = document.fullscreenElement ? words.leaveFullscreen : words.fullscreen;
    });
    document.getElementById('screenshot').addEventListener('click', saveScreenshot);
    listenToKeys();
    listenToPad();
    window.addEventListener('gamepadconnected', startPolling);
    window.addEventListener('gamepaddisconnected', startPolling);
  }

  function showReport(text) {
    settle();
    showText();
    statusLine.textContent = '';  // the report says what became of the loading
    report.textContent = text;
    report.hidden = false;
  }

  // Kept for play with no network once the game is up (its files are in by then).
  function keepOffline() {
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  }

  // A stage file in the address's fragment, from a share link or the
  // editor's Play: #stages=DATA[&stage=N][&back][&straight], DATA the file's bytes
  // deflated (raw) in base64url. The game then plays that file from stage N
  // at once: the page presses Enter at the intro and at the menu's first
  // entry, as a player would. With back, inside the editor, the page tells
  // it when the hero is lost, the last stage is won or the game ends.
  const fragment = new URLSearchParams(location.hash.slice(1));
  const shared = fragment.get('stages');
  // The game keeps it within its own stage range.
  const firstStage = Number.parseInt(fragment.get('stage') ?? '1', 10) || 1;
  const editor = fragment.has('back') && window.parent !== window ? window.parent : null;
  // straight: the program goes to the stage with no intro and no menu.
  const straight = shared !== null && fragment.has('straight');
  document.getElementById('editor-link')?.toggleAttribute('hidden', editor !== null);
  // The link's file in the editor, to change it.
  const remix = document.getElementById('remix');
  if (remix && shared !== null && editor === null) {
    remix.href = `editor.html#stages=${shared}&stage=${firstStage}`;
    remix.hidden = false;
  }

  const pressEnter = () => setTimeout(() => {
    sendKey('keydown', 'Enter', 'PageEnter');
    sendKey('keyup', 'Enter', 'PageEnter');
  }, 0);
  let intro = !straight;
  let menu = !straight;
  function follow(line) {
    const event = / (\S+)/.exec(line)?.[1];
    if (event === 'screen' && intro) {
      intro = false;
      pressEnter();
    } else if (event === 'menu' && menu) {
      menu = false;
      pressEnter();
    } else if (editor && ['defeat', 'victory', 'game-over', 'error'].includes(event)) {
      editor.postMessage({ kelpo: 'played', line }, location.origin);
    }
  }

  // The trace and the complaints go to the console in order once the
  // program has given the browser its turn: a console call from deep in the
  // program's stack costs a debugger that listens far more.
  const lines = [];
  const flushLines = () => {
    for (const [write, text] of lines) write(text);
    lines.length = 0;
  };
  const toConsole = (write, text) => {
    if (lines.push([write, text]) === 1) queueMicrotask(flushLines);
  };

  window.Module = {
    print: text => {
      toConsole(console.log, text);  // the trace, a line each
      if (shared !== null) follow(text);
    },
    printErr: text => toConsole(console.error, text),
    // The program's picture: RGBA bytes of the screen as shown, in its
    // memory, and the rows that changed. The canvas has the screen's own
    // size; the compositor blows it up.
    kelpoShow(memory, address, width, height, firstRow, rows) {
      // A canvas of a new size starts black: the rows left out are black.
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      if (!picture || picture.data.buffer !== memory || picture.data.byteOffset !== address ||
          picture.width !== width || picture.height !== height) {
        picture = new ImageData(new Uint8ClampedArray(memory, address, width * height * 4), width, height);
      }
      context.putImageData(picture, 0, 0, 0, firstRow, width, rows);
      if (firstFrame === null) {
        firstFrame = performance.now();
        performance.mark('kelpo-first-frame');
        statusLine.textContent = '';
        settle();
        canvas.focus();
        keepOffline();
      }
    },
    kelpoError: showReport,
    kelpoEnded(status) {
      settle();
      statusLine.textContent = status === 0 ? words.ended : words.stopped;
    },
    onAbort: what => showReport(`${words.stoppedWith}${what}`),
    instantiateWasm(imports, receive) {
      // At once from the compiled module: the module compiles lazily, so
      // there is little to wait for and no task to wait in.
      compiled.then(module => receive(new WebAssembly.Instance(module, imports), module))
        .catch(error => showReport(`${words.couldNotStart}${error.message}`));
      return {};
    },
    // The program starts once a link's stage file is in.
    preRun: [() => {
      if (shared === null) return;
      Module.addRunDependency('kelpo-stages');
      linkFile(shared, words.link).then(stages => {
        Module.kelpoStageFile = { bytes: stages, stage: firstStage, straight };
        Module.removeRunDependency('kelpo-stages');
      }, error => showReport(error.message));
    }],
  };
  data.then(pack => {
    Module.kelpoData = pack;
    if (Module.kelpoDataIn) Module.kelpoDataIn();
  }, error => showReport(error.message));
  window.addEventListener('error', event => {
    if (firstFrame === null) showReport(`${words.couldNotStart}${event.message}`);
  });
})();
