// The in-game preview script against a simulated HLAE: frames, the demo's
// tick and pause state, entities, and the console commands the script runs.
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
const LOCAL_SLOT = 90;          // the spectator's own controller
const PAWN_BASE = 100;          // pawn of slot s is PAWN_BASE + s

// One simulated game with HLAE loaded and a demo playing.
class Game {
  constructor() {
    this.playing = true;
    this.demoPath = 'replays/Match One.dem';           // as the game names it
    this.resolved = 'C:\\Games\\CS2\\game\\csgo\\replays\\Match One.dem';
    this.tick = 1;
    this.paused = false;
    this.settle = 0;            // the seek lands this many ticks off target
    this.cameraFollows = true;  // spec_player takes effect
    this.observed = 0;          // slot the camera shows
    this.now = 50000;
    this.players = new Map();   // slot -> {name, steamId}
    this.handlers = new Map();
    this.commands = new Map();
    this.exec = [];
    this.messages = [];
    this.warnings = [];
    this.context = vm.createContext({
      mirv: this.mirv(),
      AdvancedfxConCommand: this.commandClass(),
      Date: { now: () => this.now },
    });
  }

  addPlayer(slot, name, steamId) {
    this.players.set(slot, { name, steamId });
  }

  load() {
    vm.runInContext(source, this.context, { filename: 'moment-preview.js' });
  }

  // Types a console line as CS2 splits it: blanks separate, quotes group.
  console(line) {
    const args = [...line.matchAll(/"([^"]*)"|(\S+)/g)].map((m) => m[1] ?? m[2]);
    const command = this.commands.get(args[0]);
    assert.ok(command, `unknown command ${args[0]}`);
    command.handler({ argV: (i) => args[i] });
  }

  // Runs frames until `ms` have passed; each frame notifies the given
  // stages before and after (or only after, with afterOnly).
  run(ms, stages = [0, 5, 12, 13], afterOnly = false) {
    for (let t = 0; t < ms; t += FRAME_MS) {
      for (const stage of stages) {
        for (const isBefore of afterOnly ? [false] : [true, false]) {
          for (const handler of [...this.handlers.values()]) handler({ isBefore, curStage: stage });
        }
      }
      this.now += FRAME_MS;
    }
  }

  entity(index) {
    if (index === LOCAL_SLOT) {
      return this.controller({ name: 'GOTV', steamId: 0n }, LOCAL_SLOT);
    }
    if (index === PAWN_BASE + LOCAL_SLOT) {
      return { getObserverTargetHandle: () => (this.observed ? PAWN_BASE + this.observed : -1) };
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
      getDemoFilePath: () => (game.playing ? game.demoPath : ''),
      resolveGamePath: (p) => (p === game.demoPath ? game.resolved : undefined),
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
    let m;
    if ((m = /^demo_gototick (\d+); demo_pause$/.exec(line))) {
      this.tick = Number(m[1]) + this.settle;
      this.paused = true;
    } else if ((m = /^spec_mode 1; spec_player (\d+)$/.exec(line))) {
      if (this.cameraFollows) this.observed = Number(m[1]);
    } else if (line === 'hideconsole; demo_resume') {
      this.paused = false;
    }
  }
}

const STEAM_A = '76561198000000001';
const STEAM_B = '76561198000000002';
const DEMO_ARG = '"C:/Games/CS2/game/csgo/replays/Match One.dem"';

function matchGame() {
  const game = new Game();
  game.addPlayer(2, 'alpha', STEAM_A);
  game.addPlayer(5, 'bravo', STEAM_B);
  game.addPlayer(7, 'Bot Ivan', '0');
  game.addPlayer(8, 'Bot Olga', '0');
  game.load();
  return game;
}

const SEEK = 'demo_gototick 4000; demo_pause';
const RESUME = 'hideconsole; demo_resume';

test('registers kestrum_play under its name and description', () => {
  const game = matchGame();
  const command = game.commands.get('kestrum_play');
  assert.equal(command.description, 'Seek and verify a CS2 Kestrum POV');
  assert.equal(vm.runInContext('globalThis["cs2-kestrum/preview"]', game.context), command);
  assert.match(source, /^'use strict';\n/);
});

test('seeks, points the camera, verifies the player and resumes', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 ${STEAM_B} 3 ${DEMO_ARG}`);
  assert.deepEqual(game.exec, [SEEK]);
  game.run(1000);
  // slot 5 holds the Steam ID; the fallback slot 3 is not used
  assert.deepEqual(game.exec, [SEEK, 'spec_mode 1; spec_player 5', RESUME]);
  assert.deepEqual(game.messages, ['[Kestrum] POV bravo · тик 4000\n']);
  assert.deepEqual(game.warnings, []);
  assert.equal(game.handlers.size, 0);
});

test('waits for the pause and keeps camera attempts 100 ms apart', () => {
  const game = matchGame();
  game.cameraFollows = false;
  game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  game.paused = false;  // the seek has not settled yet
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
  assert.deepEqual(game.exec, [SEEK, 'demo_gototick 9000; demo_pause',
                               'spec_mode 1; spec_player 5', RESUME]);
  assert.deepEqual(game.messages, ['[Kestrum] POV bravo · тик 9000\n']);
});

test('a bot without a Steam ID is matched by name through the fallback slot', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 0 8 ${DEMO_ARG}`);
  game.run(1000);
  assert.deepEqual(game.exec, [SEEK, 'spec_mode 1; spec_player 8', RESUME]);
  assert.deepEqual(game.messages, ['[Kestrum] POV Bot Olga · тик 4000\n']);
});

test('acts only on the notification before stage 12', () => {
  const game = matchGame();
  game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
  game.run(1000, [0, 5, 11, 13]);
  game.run(1000, [12], true);
  assert.deepEqual(game.exec, [SEEK]);
  game.run(500, [12]);
  assert.equal(game.exec.at(-1), RESUME);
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
  assert.ok(game.exec.includes('spec_mode 1; spec_player 2'));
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

test('closing or changing the demo stops the seek without a word', () => {
  for (const change of [(g) => { g.playing = false; }, (g) => {
    g.demoPath = 'replays/other.dem';
    g.resolved = 'C:\\Games\\CS2\\game\\csgo\\replays\\other.dem';
  }]) {
    const game = matchGame();
    game.console(`kestrum_play 4000 ${STEAM_A} 2 ${DEMO_ARG}`);
    change(game);
    game.run(11000);
    assert.deepEqual(game.exec, [SEEK]);
    assert.deepEqual(game.warnings, []);
    assert.deepEqual(game.messages, []);
    assert.equal(game.handlers.size, 0);
  }
});

test('the demo path matches with backslashes, another letter case, or unresolved', () => {
  const spellings = [
    '"c:\\games\\cs2\\GAME\\csgo\\replays\\MATCH ONE.DEM"',
    '"C:/Games/CS2/game/csgo/replays/Match One.dem"',
  ];
  for (const demo of spellings) {
    const game = matchGame();
    game.console(`kestrum_play 4000 ${STEAM_A} 2 ${demo}`);
    game.run(500);
    assert.equal(game.exec.at(-1), RESUME, demo);
  }
  const game = matchGame();
  game.resolved = undefined;  // HLAE cannot resolve: the game's own path counts
  game.console('kestrum_play 4000 0 7 "Replays\\match one.dem"');
  game.run(500);
  assert.equal(game.exec.at(-1), RESUME);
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
