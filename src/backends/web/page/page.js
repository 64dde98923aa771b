// The page around the game: the canvas's size, fullscreen, screenshots, the
// touch pad, and what the program shows beside the canvas.
'use strict';

(() => {
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const statusLine = document.getElementById('status');
  const report = document.getElementById('report');
  let picture = null;  // ImageData of the canvas's size
  let firstFrame = null;

  // The PC showed 320x200 and 720x400 alike on a 4:3 tube. Whole multiples
  // of 320x240 device pixels keep every pixel the same size; when the largest
  // one that fits would leave much of the page unused, the full fit serves better.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const most = Math.min(stage.clientWidth * ratio / 320, stage.clientHeight * ratio / 240);
    const whole = Math.floor(most);
    const scale = whole >= 1 && whole >= 0.85 * most ? whole : most;
    canvas.style.width = `${320 * scale / ratio}px`;
    canvas.style.height = `${240 * scale / ratio}px`;
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

  function saveScreenshot() {
    canvas.toBlob(blob => {
      const link = document.createElement('a');
      const stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\..*/, '').replace('T', '-');
      link.download = `kelpo-${stamp}.png`;
      link.href = URL.createObjectURL(blob);
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
    canvas.focus();
  }
  document.getElementById('screenshot').addEventListener('click', saveScreenshot);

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

  // The touch pad types into the canvas as the keyboard does.
  const pad = document.getElementById('pad');
  if (window.matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window) pad.classList.add('shown');
  const codes = { ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown', ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight',
                  Enter: 'Enter', Escape: 'Escape' };
  for (const button of pad.querySelectorAll('button')) {
    const key = button.dataset.key;
    let down = false;
    const send = type => canvas.dispatchEvent(new KeyboardEvent(type, { key, code: `Pad${codes[key]}`,
                                                                         bubbles: true, cancelable: true }));
    button.addEventListener('pointerdown', event => {
      event.preventDefault();
      button.setPointerCapture(event.pointerId);
      canvas.focus();
      if (!down) { down = true; send('keydown'); }
    });
    const up = () => { if (down) { down = false; send('keyup'); } };
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('lostpointercapture', up);
    button.addEventListener('contextmenu', event => event.preventDefault());
  }

  function showReport(text) {
    report.textContent = text;
    report.hidden = false;
  }

  window.Module = {
    print: text => console.log(text),           // the trace, a line each
    printErr: text => console.error(text),
    // The program's picture, RGBA bytes of the screen as shown.
    kelpoShow(pixels, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      if (!picture || picture.width !== width || picture.height !== height) {
        picture = context.createImageData(width, height);
      }
      picture.data.set(pixels);
      context.putImageData(picture, 0, 0);
      if (firstFrame === null) {
        firstFrame = performance.now();
        performance.mark('kelpo-first-frame');
        statusLine.textContent = '';
        canvas.focus();
      }
    },
    kelpoError: showReport,
    kelpoEnded(status) {
      statusLine.textContent = status === 0 ? 'The game has ended. Reload the page to play again.'
                                            : 'The game has stopped. Reload the page to try again.';
    },
    onAbort: what => showReport(`The game stopped: ${what}`),
  };
  window.addEventListener('error', event => {
    if (firstFrame === null) showReport(`The game could not start: ${event.message}`);
  });
})();
