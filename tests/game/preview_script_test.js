// The in-game preview script against a simulated HLAE: frames, the demo's
// tick and pause state, entities, and the console commands the script runs.
// The simulation keeps what the real one does and a script may trip over:
// console commands run a few frames after mirv.exec, argV past the last
// argument gives "", resolveGamePath gives null when it cannot resolve,
// names may be null, and older HLAE versions lack functions.
// Usage: node --test preview_script_test.js [path of moment-preview.js]
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const scriptFile = process.env.KESTRUM_PREVIEW_SCRIPT ||
  path.join(__dirname, '..', '..', 'src', 'game', 'moment-preview.js');
const source = fs.readFileSync(scriptFile, 'utf8');

const FRAME_MS = 16;
const COMMAND_DELAY_FRAMES = 3; // the game runs queued console commands later
const LOCAL_SLOT = 90;          // the spectator's own controller
const PAWN_BASE = 100;          // pawn of slot s is PAWN_BASE + s
const FIXED = 1;                // observer modes of the game
const IN_EYE = 2;
const ROAMING = 4;

// What each HLAE version lacks of what the script uses, from the "Since
// HLAE" notes of HLAE's script interface.
const HLAE_VERSIONS = [
  ['2.169.0', ['AdvancedfxConCommand', 'isPlayingDemo', 'isDemoPaused', 'getDemoTick', 'events',
               'getDemoFilePath', 'resolveGamePath']],
  ['2.171.1', ['getDemoTick', 'events', 'getDemoFilePath', 'resolveGamePath']],
  ['2.183.0', ['events', 'getDemoFilePath', 'resolveGamePath']],
  ['2.190.0', ['getDemoFilePath', 'resolveGamePath']],
  ['2.190.2', ['getDemoFilePath', 'resolveGamePath']],
  ['2.191.0', []],
  ['2.191.1', []],
];
const CURRENT_HLAE = '2.191.1';

// One simulated game with HLAE loaded and a demo playing.
class Game {
  constructor(version = CURRENT_HLAE) {
    this.playing = true;
    this.demoPath = 'replays/Match One.dem';           // as the game names it
    this.resolved = 'C:\\Games\\CS2\\game\\csgo\\replays\\Match One.dem';
    this.tick = 1;
    this.paused = false;
    this.settle = 0;            // the seek lands this many ticks off target
    this.pauseFollows = true;   // demo_pause takes effect
    this.cameraFollows = true;  // spec_player takes effect
    this.modeFollows = true;    // spec_mode takes effect
    this.observed = 0;          // slot the camera shows
    this.observerMode = ROAMING;
    this.now = 50000;
    this.players = new Map();   // slot -> {name, steamId}
    this.handlers = new Map();
    this.commands = new Map();
    this.queue = [];            // [frame it runs in, command]
    this.frame = 0;
    this.exec = [];
    this.messages = [];
    this.warnings = [];
    const lacks = new Map(HLAE_VERSIONS).get(version);
    assert.ok(lacks, `unknown HLAE ${version}`);
    const mirv = this.mirv();
    for (const name of lacks) delete mirv[name];
    const globals = { mirv, Date: { now: () => this.now } };
    if (!lacks.includes('AdvancedfxConCommand')) globals.AdvancedfxConCommand = this.commandClass();
    this.context = vm.createContext(globals);
  }

  addPlayer(slot, name, steamId) {
    this.players.set(slot, { name, steamId });
  }

  load() {
    vm.runInContext(source, this.context, { filename: 'moment-preview.js' });
  }

  // Types a console line as CS2 splits it: blanks separate, quotes group,
  // and an argument past the last one reads as "".
  console(line) {
    const args = [...line.matchAll(/"([^"]*)"|(\S+)/g)].map((m) => m[1] ?? m[2]);
    const command = this.commands.get(args[0]);
    assert.ok(command, `unknown command ${args[0]}`);
    command.handler({ argC: () => args.length, argV: (i) => args[i] ?? '' });
  }

  // Runs frames until `ms` have passed. Each frame first runs the console
  // commands that are due, then notifies the given stages before and after
  // (or only after, with afterOnly).
  run(ms, stages = [0, 5, 12, 13], afterOnly = false) {
    for (let t = 0; t < ms; t += FRAME_MS) {
      const due = this.queue.filter(([frame]) => frame <= this.frame);
      this.queue = this.queue.filter(([frame]) => frame > this.frame);
      for (const [, command] of due) this.runCommand(command);
      for (const stage of stages) {
        for (const isBefore of afterOnly ? [false] : [true, false]) {
          for (const handler of [...this.handlers.values()]) handler({ isBefore, curStage: stage });
        }
      }
      this.frame += 1;
      this.now += FRAME_MS;
    }
  }

  entity(index) {
    if (index === LOCAL_SLOT) {
      return this.controller({ name: 'GOTV', steamId: 0n }, LOCAL_SLOT);
    }
    if (index === PAWN_BASE + LOCAL_SLOT) {
      return {
        getObserverMode: () => this.observerMode,
        getObserverTargetHandle: () => (this.observed ? PAWN_BASE + this.observed : -1),
      };
    }
    if (index > PAWN_BASE && this.players.has(index - PAWN_BASE)) {
      return { getPlayerControllerHandle: () => index - PAWN_BASE };
    }
    const player = this.players.get(index);
    return player ? this.controller(player, index) : null;
  }

  controller(player, slot) {
    return {
      isPlayerController: () => true,
      getSteamId: () => BigInt(player.steamId),
      getSanitizedPlayerName: () => player.name,
      getPlayerPawnHandle: () => PAWN_BASE + slot,
    };
  }

  mirv() {
    const game = this;
    return {
      events: {
        clientFrameStageNotify: {
          on: (name, handler) => game.handlers.set(name, handler),
          off: (name) => game.handlers.delete(name),
        },
      },
      isPlayingDemo: () => game.playing,
      getDemoFilePath: () => (game.playing ? game.demoPath : null),
      resolveGamePath: (p) => (p === game.demoPath && game.resolved !== undefined ? game.resolved : null),
      isDemoPaused: () => game.paused,
      getDemoTick: () => game.tick,
      getEntityFromSplitScreenPlayer: (slot) => (slot === 0 ? game.entity(LOCAL_SLOT) : null),
      getEntityFromIndex: (index) => game.entity(index),
      getHandleEntryIndex: (handle) => handle,
      exec: (line) => game.onExec(line),
      message: (text) => game.messages.push(text),
      warning: (text) => game.warnings.push(text),
    };
  }

  commandClass() {
    const game = this;
    return class {
      constructor(handler) {
        this.handler = handler;
      }
      register(name, description) {
        game.commands.set(name, this);
        this.name = name;
        this.description = description;
      }
      unregister() {
        if (game.commands.get(this.name) === this) game.commands.delete(this.name);
      }
    };
  }

  onExec(line) {
    this.exec.push(line);
    for (const command of line.split(';')) {
      this.queue.push([this.frame + COMMAND_DELAY_FRAMES, command.trim()]);
    }
  }

  runCommand(command) {
    const [name, value] = command.split(/\s+/);
    const number = Number(value);
    if (name === 'demo_gototick') this.tick = number + this.settle;
    else if (name === 'demo_pause' && this.pauseFollows) this.paused = true;
    else if (name === 'demo_resume') this.paused = false;
    else if (name === 'spec_player' && this.cameraFollows) this.observed = number;
    else if (name === 'spec_mode' && this.modeFollows) this.observerMode = number;
  }
}

const STEAM_A = '76561198000000001';
const STEAM_B = '76561198000000002';
const DEMO_ARG = '"C:/Games/CS2/game/csgo/replays/Match One.dem"';

function matchGame(version) {
  const game = new Game(version);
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
