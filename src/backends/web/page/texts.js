// The page's own words around the game, one table per language: French, as
// the game speaks, unless the browser asks for English. The game's own texts,
// on the canvas, are the same in every language.
'use strict';

window.kelpoTexts = (() => {
  const tables = {
    fr: {
      keys: 'Flèches : marcher, sauter, choisir · Entrée : continuer · Échap : quitter le niveau · F11 : plein écran',
      fullscreen: 'Plein écran',
      leaveFullscreen: 'Quitter le plein écran',
      screenshot: 'Capture d’écran',
      editor: 'Éditeur de niveaux',
      remix: 'Remixer',
      loading: 'Chargement…',
      enter: 'Entrée',
      esc: 'Échap',
      ended: 'La partie est finie. Rechargez la page pour rejouer.',
      stopped: 'Le jeu s’est arrêté. Rechargez la page pour réessayer.',
      couldNotStart: 'Le jeu ne peut pas démarrer : ',
      stoppedWith: 'Le jeu s’est arrêté : ',
      noModule: 'Le module du jeu ne se charge pas : ',
      noData: 'Les données du jeu ne se chargent pas : ',
      startAt: 'Commencer au ',
      stage: n => `Niveau ${n}`,
      stageNamed: (n, name) => `Niveau ${n} : ${name}`,
      pick: (n, name) => `Niveau ${n}, ${name}`,
      title: (n, name) => ` - niveau ${n}${name ? `, ${name}` : ''}`,
      // What is wrong with a share link (link-file.js).
      link: {
        tooBig: 'ce lien contient plus de 4 Mo de niveaux : partie non lancée',
        notBase64: 'ce lien est abîmé : son texte n’est pas du base64url',
        damaged: 'ce lien est abîmé ou coupé : ses données ne se décompressent pas',
        empty: 'ce lien ne contient aucune donnée',
      },
    },
    en: {
      keys: 'Arrow keys: walk, jump, choose · Enter: go on · Esc: leave the stage · F11: fullscreen',
      fullscreen: 'Fullscreen',
      leaveFullscreen: 'Leave fullscreen',
      screenshot: 'Screenshot',
      editor: 'Stage editor',
      remix: 'Remix',
      loading: 'Loading…',
      enter: 'Enter',
      esc: 'Esc',
      ended: 'The game has ended. Reload the page to play again.',
      stopped: 'The game has stopped. Reload the page to try again.',
      couldNotStart: 'The game could not start: ',
      stoppedWith: 'The game stopped: ',
      noModule: "The game's module cannot be fetched: ",
      noData: "The game's data cannot be fetched: ",
      startAt: 'Start at ',
      stage: n => `Stage ${n}`,
      stageNamed: (n, name) => `Stage ${n}: ${name}`,
      pick: (n, name) => `Stage ${n}, ${name}`,
      title: (n, name) => ` - stage ${n}${name ? `, ${name}` : ''}`,
      link: {
        tooBig: 'this link holds more than 4 MB of stages: not played',
        notBase64: 'this link is damaged: its text is not base64url',
        damaged: 'this link is damaged or cut short: its data does not inflate',
        empty: 'this link holds no data',
      },
    },
  };
  // The first of the browser's languages that kelpo speaks.
  const asked = [...(navigator.languages?.length ? navigator.languages : [navigator.language ?? ''])]
    .map(tag => String(tag).toLowerCase().split('-')[0]).find(code => Object.hasOwn(tables, code));
  const language = asked ?? 'fr';
  document.documentElement.lang = language;
  // The page's own elements say which words they show (data-text).
  const words = tables[language];
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = words[element.dataset.text];
  return { language, ...words };
})();
