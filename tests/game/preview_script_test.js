// The in-game preview script against the simulated HLAE.
// Usage: node --test preview_script_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('node:vm');

const { FIXED, IN_EYE, ROAMING, HLAE_VERSIONS, simulatedHLAE, scriptText } =
  require('./simulated_hlae.js');

const source = scriptText('moment-preview.js');
const Game = simulatedHLAE(source, 'moment-preview.js');

const STEAM_A = '76561198000000001';
const STEAM_B = '76561198000000002';
const DEMO_ARG = '"C:/Games/CS2/game/csgo/replays/Match One.dem"';

function matchGame(version, Simulation = Game) {
  const game = new Simulation(version);
  game.addPlayer(2, 'alpha', STEAM_A);
  game.addPlayer(5, 'bravo', STEAM_B);
  game.addPlayer(7, 'Bot Ivan', '0');
  game.addPlayer(8, 'Bot Olga', '0');
  game.load();
  return game;
}

const SEEK = 'demo_gototick 4000; demo_pause';
const RESUME = 'hideconsole; demo_resume';
const spectate = (slot) => `spec_mode 2; spec_player ${slot}`;
const OLD_HLAE = '[Kestrum] Эта версия HLAE слишком старая: для предпросмотра нужна HLAE 2.191.0 ' +
  'или новее. Обнови HLAE.\n';

test('registers kestrum_play under its name and description', () => {
  const game = matchGame();
  const command = game.commands.get('kestrum_play');
  assert.equal(command.description, 'Seek and verify a CS2 Kestrum POV');
  assert.equal(vm.runInContext('globalThis["cs2-kestrum/preview"]', game.context), command);
  assert.match(source, /^'use strict';\n/);
});

test('an HLAE without a function the script needs is told to update, naming the version', () => {
  for (const [version, lacks] of HLAE_VERSIONS) {
    const game = new Game(version);
    game.addPlayer(2, 'alpha', STEAM_A);
    assert.doesNotThrow(() => game.load(), version);
    if (lacks.length === 0) {
      assert.deepEqual(game.warnings, [], version);
      game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
      game.run(1000);
      assert.equal(game.exec.at(-1), RESUME, version);
    } else {
      assert.deepEqual(game.warnings, [OLD_HLAE], version);
      assert.deepEqual(game.exec, ['showconsole'], version);
      assert.equal(game.commands.has('kestrum_play'), false, version);
    }
  }
});

test('seeks, puts the camera in the player\'s eyes, verifies him and resumes', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 ${STEAM_B} 3 ${DEMO_ARG}`);
  assert.deepEqual(game.exec, [SEEK]);
  game.run(1000);
  // slot 5 holds the Steam ID; the fallback slot 3 is not used
  assert.deepEqual(game.exec, [SEEK, spectate(5), RESUME]);
  assert.deepEqual(game.messages, ['[Kestrum] POV bravo · тик 4000\n']);
  assert.deepEqual(game.warnings, []);
  assert.equal(game.handlers.size, 0);
  assert.equal(game.observerMode, IN_EYE);
  assert.equal(game.paused, false);
});

test('the right player seen from any camera but the first person one is not yet the moment', () => {
  for (const mode of [FIXED, 3, ROAMING]) {
    const game = matchGame();
    game.modeFollows = false;
    game.observerMode = mode;
    game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
    game.run(5000);
    assert.equal(game.observed, 2, `mode ${mode}`);
    assert.equal(game.exec.includes(RESUME), false, `mode ${mode}`);
    game.modeFollows = true;
    game.run(500);
    assert.equal(game.exec.at(-1), RESUME, `mode ${mode}`);
    assert.equal(game.observerMode, IN_EYE);
  }
  const stuck = matchGame();
  stuck.modeFollows = false;
  stuck.observerMode = FIXED;
  stuck.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  stuck.run(10500);
  assert.deepEqual(stuck.warnings, ['[Kestrum] CS2 не переключила камеру на выбранного игрока.\n']);
  assert.deepEqual(stuck.messages, []);
});

test('waits for the pause and keeps camera attempts 100 ms apart', () => {
  const game = matchGame();
  game.cameraFollows = false;
  game.pauseFollows = false;  // the seek has not settled yet
  game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  game.run(500);
  assert.deepEqual(game.exec, [SEEK]);
  game.paused = true;
  const start = game.now;
  const attempts = [];
  const exec = game.onExec.bind(game);
  game.onExec = (line) => {
    attempts.push(game.now - start);
    exec(line);
  };
  game.run(1000);
  assert.ok(attempts.length >= 8 && attempts.length <= 10, `${attempts.length} attempts`);
  for (let i = 1; i < attempts.length; i++) assert.ok(attempts[i] - attempts[i - 1] >= 100);
  game.cameraFollows = true;
  game.run(300);
  assert.equal(game.exec.at(-1), RESUME);
});

test('acts on the notification before any frame stage, never on one after', () => {
  for (const stages of [[3], [12], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]]) {
    const game = matchGame();
    game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
    game.run(1000, stages, true);
    assert.deepEqual(game.exec, [SEEK], `${stages}`);
    game.run(500, stages);
    assert.deepEqual(game.exec, [SEEK, spectate(2), RESUME], `${stages}`);
  }
});

test('a reload replaces the command: one seek, not two', () => {
  const game = matchGame();
  const first = game.commands.get('kestrum_play');
  game.load();
  assert.notEqual(game.commands.get('kestrum_play'), first);
  game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  game.run(500);
  assert.deepEqual(game.exec.filter((l) => l.startsWith('demo_gototick')), [SEEK]);
  assert.equal(game.messages.length, 1);
});

test('a reload stops a seek in progress', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  game.load();
  game.run(11000);
  assert.deepEqual(game.exec, [SEEK]);
  assert.deepEqual(game.warnings, []);
});

test('a second run replaces the first', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  game.console(`kestrum_play 9000 ${STEAM_B} 5 ${DEMO_ARG}`);
  assert.equal(game.handlers.size, 1);
  game.run(1000);
  assert.deepEqual(game.exec, [SEEK, 'demo_gototick 9000; demo_pause', spectate(5), RESUME]);
  assert.deepEqual(game.messages, ['[Kestrum] POV bravo · тик 9000\n']);
});

test('a bot without a Steam ID is matched by name through the fallback slot', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 0 8 ${DEMO_ARG}`);
  game.run(1000);
  assert.deepEqual(game.exec, [SEEK, spectate(8), RESUME]);
  assert.deepEqual(game.messages, ['[Kestrum] POV Bot Olga · тик 4000\n']);
});

test('a name HLAE cannot read is no name: never "null", never the same as another', () => {
  const nameless = () => {
    const game = new Game();
    game.addPlayer(7, null, '0');
    game.addPlayer(8, null, '0');
    game.addPlayer(5, null, STEAM_B);
    game.load();
    return game;
  };
  // The camera stays on the other nameless bot: not the chosen one.
  const wrong = nameless();
  wrong.cameraFollows = false;
  wrong.observed = 7;
  wrong.observerMode = IN_EYE;
  wrong.console(`kestrum_play 4000 0 8 ${DEMO_ARG}`);
  wrong.run(10500);
  assert.deepEqual(wrong.messages, []);
  assert.deepEqual(wrong.warnings, ['[Kestrum] CS2 не переключила камеру на выбранного игрока.\n']);

  // The camera reaches the chosen controller itself: shown by its slot.
  for (const [line, message] of [
    [`kestrum_play 4000 0 8 ${DEMO_ARG}`, '[Kestrum] POV игрока в слоте 8 · тик 4000\n'],
    [`kestrum_play 4000 ${STEAM_B} 2 ${DEMO_ARG}`, '[Kestrum] POV игрока в слоте 5 · тик 4000\n'],
  ]) {
    const game = nameless();
    game.console(line);
    game.run(1000);
    assert.equal(game.exec.at(-1), RESUME, line);
    assert.deepEqual(game.messages, [message], line);
  }
});

test('a fallback slot without a player controller times out as not found', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 0 12 ${DEMO_ARG}`);
  game.run(9900);
  assert.deepEqual(game.warnings, []);
  game.run(300);
  assert.deepEqual(game.exec, [SEEK, 'showconsole']);
  assert.deepEqual(game.warnings, ['[Kestrum] Не удалось дождаться тика или найти игрока.\n']);
  assert.equal(game.handlers.size, 0);
});

test('a seek that settles 1 or 2 ticks away counts as reached, 3 does not', () => {
  for (const [settle, reached] of [[1, true], [-2, true], [2, true], [3, false], [-3, false]]) {
    const game = matchGame();
    game.settle = settle;
    game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
    game.run(10500);
    if (reached) {
      assert.equal(game.exec.at(-1), RESUME, `settle ${settle}`);
      assert.deepEqual(game.messages, [`[Kestrum] POV alpha · тик ${4000 + settle}\n`]);
    } else {
      assert.deepEqual(game.exec, [SEEK, 'showconsole'], `settle ${settle}`);
      assert.deepEqual(game.warnings, ['[Kestrum] Не удалось дождаться тика или найти игрока.\n']);
    }
  }
});

test('a camera that never shows the player times out with the camera warning', () => {
  const game = matchGame();
  game.cameraFollows = false;
  game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  game.run(10500);
  assert.equal(game.exec.at(-1), 'showconsole');
  assert.ok(game.exec.includes(spectate(2)));
  assert.deepEqual(game.warnings, ['[Kestrum] CS2 не переключила камеру на выбранного игрока.\n']);
  assert.deepEqual(game.messages, []);
});

test('a Steam ID nobody in the demo has times out as not found', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 76561198099999999 2 ${DEMO_ARG}`);
  game.run(10500);
  assert.deepEqual(game.exec, [SEEK, 'showconsole']);
  assert.deepEqual(game.warnings, ['[Kestrum] Не удалось дождаться тика или найти игрока.\n']);
});

test('closing the demo stops the seek without a word', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  game.playing = false;
  game.run(11000);
  assert.deepEqual(game.exec, [SEEK]);
  assert.deepEqual(game.warnings, []);
  assert.deepEqual(game.messages, []);
  assert.equal(game.handlers.size, 0);
});

test('another demo during the seek is told, with the console shown', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  game.run(100);
  game.demoPath = 'replays/other.dem';
  game.resolved = 'C:\\Games\\CS2\\game\\csgo\\replays\\other.dem';
  game.run(200);
  assert.deepEqual(game.warnings,
                   ['[Kestrum] В CS2 открыта другая демка. Открой демку этой карточки и повтори.\n']);
  assert.equal(game.exec.at(-1), 'showconsole');
  assert.deepEqual(game.messages, []);
  assert.equal(game.handlers.size, 0);
});

test('the demo matches by the game\'s own path or its resolved form, in any spelling', () => {
  const cases = [
    // [name, the game's path, HLAE's resolved path (undefined: cannot), argument]
    ['resolved, backslashes and another case', 'replays/Match One.dem',
     'C:\\Games\\CS2\\game\\csgo\\replays\\Match One.dem',
     '"c:\\games\\cs2\\GAME\\csgo\\replays\\MATCH ONE.DEM"'],
    ['resolved, forward slashes', 'replays/Match One.dem',
     'C:\\Games\\CS2\\game\\csgo\\replays\\Match One.dem', DEMO_ARG],
    ['unresolved: the game\'s path counts', 'replays/Match One.dem', undefined,
     '"Replays\\match one.dem"'],
    ['opened by full path, resolved elsewhere', 'D:/Demos/Final.dem',
     'C:\\Games\\CS2\\game\\csgo\\D:\\Demos\\Final.dem', '"D:/Demos/Final.dem"'],
    ['opened by full path, not resolved', 'D:\\Demos\\Final.dem', undefined, '"D:/Demos/final.dem"'],
  ];
  for (const [name, demoPath, resolved, argument] of cases) {
    const game = matchGame();
    game.demoPath = demoPath;
    game.resolved = resolved;
    game.console(`kestrum_play 4000 0 7 ${argument}`);
    game.run(1000);
    assert.deepEqual(game.warnings, [], name);
    assert.equal(game.exec.at(-1), RESUME, name);
  }
});

test('refuses another demo and bad arguments with a warning and the console shown', () => {
  const open = '[Kestrum] Открой демку этой карточки и дождись её загрузки.\n';
  const bad = '[Kestrum] Некорректные данные для перехода к игроку.\n';
  const cases = [
    [`kestrum_play 4000 ${STEAM_A} 2 "C:/Demos/other.dem"`, open],
    [`kestrum_play 4000 ${STEAM_A} 2 ""`, open],
    [`kestrum_play 4000 ${STEAM_A} 2`, open],
    [`kestrum_play 0 ${STEAM_A} 2 ${DEMO_ARG}`, bad],
    [`kestrum_play 12.5 ${STEAM_A} 2 ${DEMO_ARG}`, bad],
    [`kestrum_play 9007199254740993 ${STEAM_A} 2 ${DEMO_ARG}`, bad],
    [`kestrum_play x ${STEAM_A} 2 ${DEMO_ARG}`, bad],
    [`kestrum_play 4000 7656x 2 ${DEMO_ARG}`, bad],
    [`kestrum_play 4000 -1 2 ${DEMO_ARG}`, bad],
    [`kestrum_play 4000 ${STEAM_A} 0 ${DEMO_ARG}`, bad],
  ];
  for (const [line, warning] of cases) {
    const game = matchGame();
    game.console(line);
    assert.deepEqual(game.warnings, [warning], line);
    assert.deepEqual(game.exec, ['showconsole'], line);
    assert.equal(game.handlers.size, 0, line);
  }
  const closed = matchGame();
  closed.playing = false;
  closed.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  assert.deepEqual(closed.warnings, [open]);
});

test('speaks the language it was written in: the lines in English, values put in as they are', () => {
  const English = simulatedHLAE(scriptText('moment-preview.js', 'en'), 'moment-preview.js');
  const game = matchGame(undefined, English);
  game.addPlayer(9, '%s', '76561198000000009');
  game.console(`kestrum_play 4000 76561198000000009 9 ${DEMO_ARG}`);
  game.run(1000);
  assert.deepEqual(game.messages, ['[Kestrum] POV %s · tick 4000\n']);

  const elsewhere = matchGame(undefined, English);
  elsewhere.console(`kestrum_play 4000 ${STEAM_A} 2 "C:/Demos/other.dem"`);
  assert.deepEqual(elsewhere.warnings, ['[Kestrum] Open this card\'s demo and wait for it to load.\n']);

  const old = new English('2.190.2');
  old.load();
  assert.deepEqual(old.warnings,
    ['[Kestrum] This HLAE is too old: the preview needs HLAE 2.191.0 or newer. Update HLAE.\n']);
});
