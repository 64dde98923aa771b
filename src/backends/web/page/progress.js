// Beside the canvas: the stage played and its name (stressed for a while as
// it starts, the page's title card), and the list of the stages reached,
// from which the next game starts. The furthest stage is kept
// in the browser's local storage for each stage file (by its digest).
'use strict';

(() => {
  const words = window.kelpoTexts;
  const scenes = ['', 'intro', 'menu', 'stage', 'defeat', 'victory', 'picture'];
  const bar = document.getElementById('bar') || document.body;

  // Made here when the page has no place for them yet.
  function element(id, make) {
    let found = document.getElementById(id);
    if (!found) {
      found = make();
      found.id = id;
      bar.appendChild(found);
    }
    return found;
  }
  const playing = element('playing', () => {
    const p = document.createElement('p');
    p.setAttribute('aria-live', 'polite');
    return p;
  });
  // The list is made when the game gives the stage names, once its first
  // picture is up: a form control in the page as it loads costs the
  // browser a look for forms to fill as the page's parsing ends.
  let choice = null;
  let list = null;
  function makeList() {
    choice = element('start-choice', () => {
      const label = document.createElement('label');
      label.hidden = true;
      label.append(words.startAt, document.createElement('select'));
      return label;
    });
    list = choice.querySelector('select');
    list.id = 'start-stage';
    list.addEventListener('change', () => {
      const canvas = document.getElementById('screen');
      if (canvas) canvas.focus();
    });
  }

  const title = document.title;
  const cardMs = 2000;  // as long as the window's card
  let card = null;      // the timer that ends it
  let shownScene = '';
  let shownStage = 0;
  let names = [];
  let storageKey = null;  // null: nothing is kept (a script plays)
  let furthest = 1;

  function readFurthest() {
    try {
      const value = Number.parseInt(localStorage.getItem(storageKey) || '1', 10);
      return Number.isInteger(value) && value >= 1 ? value : 1;
    } catch (error) {
      return 1;  // storage refused: nothing kept, nothing lost
    }
  }

  function fillList() {
    if (!list) makeList();
    const reached = Math.min(furthest, names.length);
    const picked = list.value;
    list.replaceChildren();
    for (let n = 1; n <= reached; ++n) {
      const option = document.createElement('option');
      option.value = String(n);
      option.textContent = names[n - 1] ? words.pick(n, names[n - 1]) : words.stage(n);
      list.appendChild(option);
    }
    if (picked && Number(picked) <= reached) list.value = picked;
    choice.hidden = reached <= 1;
  }

  Object.assign(window.Module || (window.Module = {}), {
    kelpoStages(digest, text) {
      names = text.split('\n').slice(0, -1);
      storageKey = digest ? `kelpo-progress-${digest}` : null;
      furthest = storageKey ? readFurthest() : 1;
      fillList();
    },
    kelpoPlaying(scene, stage, name) {
      const what = scenes[scene] || '';
      playing.dataset.scene = what;
      const shown = (what === 'stage' || what === 'defeat') && stage > 0;
      playing.textContent = shown ? (name ? words.stageNamed(stage, name) : words.stage(stage)) : '';
      document.title = shown ? `${title}${words.title(stage, name)}` : title;
      // A stage starting: its card, for a while (not when it is played
      // again after a defeat, as in the window).
      if (what !== shownScene || stage !== shownStage) {
        const again = shownScene === 'defeat' && stage === shownStage;
        const starts = what === 'stage' && stage > 0 && !again;
        playing.classList.toggle('card', starts);
        clearTimeout(card);
        card = starts ? setTimeout(() => playing.classList.remove('card'), cardMs) : null;
      }
      shownScene = what;
      shownStage = stage;
      if (what === 'stage' && stage > furthest && storageKey) {
        furthest = stage;
        try { localStorage.setItem(storageKey, String(furthest)); } catch (error) { /* not kept */ }
        fillList();
      }
    },
    // Asked when Jouer is chosen: the stage picked in the list, 0 for none.
    kelpoPickedStage() {
      return !choice || choice.hidden ? 0 : Number.parseInt(list.value || '0', 10) || 0;
    },
  });
})();
