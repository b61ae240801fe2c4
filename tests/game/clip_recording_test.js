// The clip recording script against the simulated HLAE: a table of reels
// against the exact console commands, the takes HLAE made and the lines the
// script printed.
// Usage: node --test clip_recording_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');

const { HLAE_VERSIONS, simulatedHLAE, scriptText } = require('./simulated_hlae.js');

const Game = simulatedHLAE(scriptText('clip-recording.js'), 'clip-recording.js');

const STEAM_A = '76561198000000001';
const STEAM_B = '76561198000000002';
const ONE = 'C:/Games/CS2/game/csgo/replays/Match One.dem';
const TWO = 'D:/Demos/Final.dem';
const BROKEN = 'D:/Demos/Broken.dem';
const STOP = 'C:/Users/u/AppData/Roaming/CS2 Kestrum/clips-stop';
const OUT = 'D:/Clips';

const clip = (demo, start, end, steamId, slot, name) =>
  ({ demo, start, end, steamId, slot, folder: OUT + '/' + name });

// The reel file as the program writes it.
const reelText = (clips, format = 'video', fps = 60) =>
  "globalThis['cs2-kestrum/reel'] = " + JSON.stringify({ format, fps, stop: STOP, clips }) + ';\n';

function studio(version, Simulation = Game) {
  const game = new Simulation(version);
  game.advancing = true;
  game.addPlayer(2, 'alpha', STEAM_A);
  game.addPlayer(5, 'bravo', STEAM_B);
  game.addPlayer(8, 'Bot Olga', '0');
  game.addDemo(TWO, 'D:/Demos/Final.dem', undefined);
  game.addDemo(BROKEN, 'D:/Demos/Broken.dem', undefined, { fails: true });
  game.load();
  return game;
}

function record(game, clips, format, fps) {
  game.load(reelText(clips, format, fps), 'clip-reel.js');
  game.console('kestrum_record');
}

const SET_UP = 'hideconsole; mirv_streams record end; mirv_streams remove kestrum; ' +
  'mirv_streams add normal kestrum; mirv_streams edit kestrum settings afxFfmpegYuv420p; ' +
  'mirv_streams record fps 60';
const SET_UP_TGA = SET_UP.replace('afxFfmpegYuv420p', 'afxClassic; mirv_streams record format tga')
  .replace('fps 60', 'fps 120');
const FINISH = 'mirv_streams record fps default; mirv_streams remove kestrum';
const seek = (tick) => `demo_gototick ${tick}; demo_pause`;
const spectate = (slot) => `spec_mode 2; spec_player ${slot}`;
const start = (name) =>
  `mirv_streams record name "${OUT}/${name}"; mirv_streams record start; hideconsole; demo_resume`;
const END = 'mirv_streams record end; demo_pause';
const takeOf = (name) => (OUT + '/' + name).replace(/\//g, '\\') + '\\take0000';

const A1 = clip(ONE, 4000, 4300, STEAM_A, 2, '01 Match One R3 alpha 2K');
const B1 = clip(ONE, 9000, 9200, STEAM_B, 9, '02 Match One R7 bravo 3K');
const F1 = clip(TWO, 2000, 2100, STEAM_A, 2, '03 Final R2 alpha 2K');
const BOT = clip(ONE, 6000, 6100, '0', 8, '02 Match One R5 Bot Olga 2K');
const X1 = clip(BROKEN, 3000, 3100, STEAM_B, 5, '02 Broken R1 bravo 2K');

const recordedOf = (game) => game.takes.map((take) => [take.folder, take.fps]);

test('records a table of reels: commands, takes and the lines printed', () => {
  const cases = [
    {
      name: 'one demo, two clips, the Steam ID found in its own slot',
      clips: [A1, B1],
      commands: [SET_UP, seek(4000), spectate(2), start(A1.folder.slice(OUT.length + 1)), END,
                 seek(9000), spectate(5), start(B1.folder.slice(OUT.length + 1)), END, FINISH, 'showconsole'],
      takes: [takeOf('01 Match One R3 alpha 2K'), takeOf('02 Match One R7 bravo 3K')],
      recorded: 2,
    },
    {
      name: 'two demos: the second is opened and waited for',
      clips: [A1, F1],
      commands: [SET_UP, seek(4000), spectate(2), start('01 Match One R3 alpha 2K'), END,
                 `playdemo "${TWO}"`, seek(2000), spectate(2), start('03 Final R2 alpha 2K'), END,
                 FINISH, 'showconsole'],
      takes: [takeOf('01 Match One R3 alpha 2K'), takeOf('03 Final R2 alpha 2K')],
      recorded: 2,
    },
    {
      name: 'a bot is followed through its slot and verified by name',
      clips: [BOT],
      commands: [SET_UP, seek(6000), spectate(8), start('02 Match One R5 Bot Olga 2K'), END,
                 FINISH, 'showconsole'],
      takes: [takeOf('02 Match One R5 Bot Olga 2K')],
      recorded: 1,
      messages: ['POV Bot Olga · тик 6000'],
    },
    {
      name: 'a demo that does not load is skipped, the next clip opens its own demo again',
      clips: [X1, A1],
      setUp: (game) => game.addDemo(ONE, 'replays/Match One.dem', 'C:\\Games\\CS2\\game\\csgo\\replays\\Match One.dem'),
      commands: [SET_UP, `playdemo "${BROKEN}"`, `playdemo "${ONE}"`, seek(4000), spectate(2),
                 start('01 Match One R3 alpha 2K'), END, FINISH, 'showconsole'],
      takes: [takeOf('01 Match One R3 alpha 2K')],
      recorded: 1,
      warnings: ['Клип 1 не записан: демку не удалось открыть.'],
    },
    {
      name: 'the game names the demo in other letter case and with slashes',
      clips: [A1, F1],
      setUp: (game) => game.addDemo(TWO, 'd:\\DEMOS\\final.DEM', undefined),
      commands: [SET_UP, seek(4000), spectate(2), start('01 Match One R3 alpha 2K'), END,
                 `playdemo "${TWO}"`, seek(2000), spectate(2), start('03 Final R2 alpha 2K'), END,
                 FINISH, 'showconsole'],
      takes: [takeOf('01 Match One R3 alpha 2K'), takeOf('03 Final R2 alpha 2K')],
      recorded: 2,
      messages: ['Демка в игре: d:\\DEMOS\\final.DEM'],
    },
    {
      name: 'a demo whose player and tick come late is sought only once it plays',
      clips: [F1],
      setUp: (game) => game.addDemo(TWO, 'D:/Demos/Final.dem', undefined, { localFrames: 40, tickFrames: 120 }),
      commands: [SET_UP, `playdemo "${TWO}"`, seek(2000), spectate(2), start('03 Final R2 alpha 2K'), END,
                 FINISH, 'showconsole'],
      takes: [takeOf('03 Final R2 alpha 2K')],
      recorded: 1,
    },
    {
      name: 'a seek the game dropped is sent again',
      clips: [A1],
      setUp: (game) => { game.dropSeeks = 1; },
      commands: [SET_UP, seek(4000), seek(4000), spectate(2), start('01 Match One R3 alpha 2K'), END,
                 FINISH, 'showconsole'],
      takes: [takeOf('01 Match One R3 alpha 2K')],
      recorded: 1,
    },
  ];
  // The game runs console commands a few frames late, or at once.
  for (const delay of [3, 0]) {
    for (const c of cases) {
      const name = `${c.name} (commands ${delay} frames late)`;
      const game = studio();
      game.commandDelay = delay;
      if (c.setUp) c.setUp(game);
      record(game, c.clips);
      game.run(120000);
      assert.deepEqual(game.exec, c.commands, name);
      assert.deepEqual(recordedOf(game), c.takes.map((take) => [take, '60']), name);
      const last = game.messages.at(-1);
      assert.equal(last, `[Kestrum] Запись закончена. Записано клипов: ${c.recorded} из ${c.clips.length}\n`, name);
      for (const message of c.messages || []) assert.ok(game.messages.includes(`[Kestrum] ${message}\n`), name);
      assert.deepEqual(game.warnings, (c.warnings || []).map((w) => `[Kestrum] ${w}\n`), name);
      assert.equal(game.recording, false, name);
      assert.equal(game.handlers.size, 0, name);
      assert.equal(game.streams.size, 0, name);
      for (const take of game.takes) assert.deepEqual(take.files, ['audio.wav', 'kestrum\\video.mp4'], name);
    }
  }
});

test('a stop while the next demo loads ends the reel before anything more is recorded', () => {
  const game = studio();
  game.addDemo(TWO, 'D:/Demos/Final.dem', undefined, { loadFrames: 3000 });
  record(game, [A1, F1]);
  game.run(20000);
  assert.equal(game.exec.at(-1), `playdemo "${TWO}"`);
  game.files.add(STOP);
  game.run(1000);
  assert.equal(game.messages.at(-1), '[Kestrum] Запись остановлена. Записано клипов: 1 из 2\n');
  game.run(120000);
  assert.deepEqual(recordedOf(game), [[takeOf('01 Match One R3 alpha 2K'), '60']]);
  assert.equal(game.handlers.size, 0);
});

test('the game naming no demo for a moment does not end the recording', () => {
  const game = studio();
  record(game, [A1]);
  game.run(1500);
  assert.equal(game.recording, true);
  game.playing = false;
  game.run(500);
  game.playing = true;
  game.run(20000);
  assert.equal(game.messages.at(-1), '[Kestrum] Запись закончена. Записано клипов: 1 из 1\n');
});

test("starting a recording switches off a preview's frame handler", () => {
  const game = studio();
  game.handlers.set('cs2-kestrum/preview', () => game.exec.push('showconsole'));
  record(game, [A1]);
  assert.equal(game.handlers.has('cs2-kestrum/preview'), false);
});

test('an invalid handle (entry 0x7FFF) is no entity: the camera is put in the eyes', () => {
  const game = studio();
  game.observed = 0;  // the pawn's target handle is -1
  record(game, [A1]);
  game.run(20000);
  assert.deepEqual(recordedOf(game), [[takeOf('01 Match One R3 alpha 2K'), '60']]);
});

test('without FFmpeg a take holds only the sound', () => {
  const game = studio();
  game.ffmpeg = false;
  record(game, [A1]);
  game.run(20000);
  assert.deepEqual(game.takes.map((take) => take.files), [['audio.wav']]);
});

test('a clip is recorded from its verified start tick to its end tick', () => {
  const game = studio();
  record(game, [A1]);
  game.run(20000);
  const [take] = game.takes;
  assert.ok(Math.abs(take.startTick - 4000) <= 2, `started at ${take.startTick}`);
  assert.ok(take.endTick >= 4300 && take.endTick <= 4305, `ended at ${take.endTick}`);
});

test('frames and format: TGA at 120 frames a second', () => {
  const game = studio();
  record(game, [A1], 'tga', 120);
  game.run(20000);
  assert.equal(game.exec[0], SET_UP_TGA);
  assert.deepEqual(recordedOf(game), [[takeOf('01 Match One R3 alpha 2K'), '120']]);
  // HLAE's own image settings, not the user's afxDefault.
  assert.deepEqual([...game.streamSettings], [['kestrum', 'afxClassic']]);
  assert.deepEqual(game.takes[0].files, ['audio.wav', 'kestrum\\00000.tga']);
});

test('a camera that never verifies leaves its clip out with the reason, and the reel goes on', () => {
  const game = studio();
  game.modeFollows = false;  // the camera stays roaming
  record(game, [A1, B1]);
  game.run(10500);
  assert.deepEqual(game.takes, []);
  assert.deepEqual(game.warnings, ['[Kestrum] Клип 1 не записан: CS2 не переключила камеру на выбранного игрока.\n']);
  game.modeFollows = true;
  game.run(20000);
  assert.deepEqual(recordedOf(game), [[takeOf('02 Match One R7 bravo 3K'), '60']]);
  assert.equal(game.messages.at(-1), '[Kestrum] Запись закончена. Записано клипов: 1 из 2\n');
});

test('the stop file ends the reel after the clip being recorded', () => {
  const game = studio();
  record(game, [A1, B1, F1]);
  game.run(1500);
  assert.equal(game.recording, true);
  game.files.add(STOP);
  game.run(30000);
  assert.deepEqual(recordedOf(game), [[takeOf('01 Match One R3 alpha 2K'), '60']]);
  assert.equal(game.messages.at(-1), '[Kestrum] Запись остановлена. Записано клипов: 1 из 3\n');
  assert.equal(game.exec.includes(seek(9000)), false);
});

test('a stop while a clip is prepared leaves that clip unrecorded', () => {
  const game = studio();
  record(game, [A1, B1]);
  game.run(50);  // seeking to the first clip
  game.files.add(STOP);
  game.run(20000);
  assert.deepEqual(game.takes, []);
  assert.equal(game.messages.at(-1), '[Kestrum] Запись остановлена. Записано клипов: 0 из 2\n');
  assert.equal(game.handlers.size, 0);
});

test('a demo changed by the user ends the recording a second later', () => {
  const game = studio();
  record(game, [A1, B1]);
  game.run(1500);
  assert.equal(game.recording, true);
  game.demoPath = 'replays/other.dem';
  game.resolved = 'C:\\Games\\CS2\\game\\csgo\\replays\\other.dem';
  game.run(500);
  assert.equal(game.recording, true);
  game.run(1000);
  assert.equal(game.recording, false);
  assert.equal(game.messages.at(-1),
               '[Kestrum] Демка в CS2 сменилась, запись прервана. Записано клипов: 0 из 2\n');
  assert.equal(game.handlers.size, 0);
});

test('HLAE that does not start the recording leaves the clip out', () => {
  const game = studio();
  game.recordStarts = false;
  record(game, [A1]);
  game.run(20000);
  assert.deepEqual(game.warnings, ['[Kestrum] Клип 1 не записан: HLAE не начала запись.\n']);
  assert.equal(game.messages.at(-1), '[Kestrum] Запись закончена. Записано клипов: 0 из 1\n');
});

test('a bad reel and an old HLAE are refused with the console shown', () => {
  const bad = [
    [],
    [{ ...A1, folder: 'D:/Clips/a"b' }],
    [{ ...A1, demo: 'D:/x.dem; quit' }],
    [{ ...A1, end: 3000 }],
    [{ ...A1, steamId: '7656x' }],
    [{ ...A1, slot: 0 }],
  ];
  for (const clips of bad) {
    const game = studio();
    record(game, clips);
    assert.deepEqual(game.warnings, ['[Kestrum] Некорректный список клипов для записи.\n'], JSON.stringify(clips));
    assert.deepEqual(game.exec, ['showconsole']);
  }
  const fps = studio();
  record(fps, [A1], 'video', 25);
  assert.deepEqual(fps.warnings, ['[Kestrum] Некорректный список клипов для записи.\n']);

  for (const [version, lacks] of HLAE_VERSIONS) {
    const game = new Game(version);
    game.load();
    assert.equal(game.commands.has('kestrum_record'), lacks.length === 0, version);
    assert.equal(game.warnings.length, lacks.length === 0 ? 0 : 1, version);
  }
});

test('a reload replaces the command and stops the reel under way', () => {
  const game = studio();
  record(game, [A1, B1]);
  game.run(50);  // seeking: nothing typed into the console yet but the seek
  game.load();
  game.run(20000);
  assert.deepEqual(game.takes, []);
  assert.equal(game.handlers.size, 0);
});

// The simulation refuses what HLAE refuses, so that a misspelt setting or
// format in the script shows up as HLAE's warning and a take without video.
test('the simulated HLAE takes only its own settings and formats, in any letter case', () => {
  const cases = [
    { line: 'mirv_streams add normal kestrum; mirv_streams edit kestrum settings afxffmpegyuv420p',
      streams: [['kestrum', 'afxffmpegyuv420p']], format: 'tga', files: ['audio.wav', 'kestrum\\video.mp4'] },
    { line: 'mirv_streams add normal kestrum; mirv_streams edit kestrum settings afxFfmpegYuv420',
      streams: [['kestrum', 'afxDefault']], format: 'tga', files: ['audio.wav', 'kestrum\\00000.tga'],
      warnings: ['AFXERROR: There is no recording setting named afxFfmpegYuv420\n'] },
    { line: 'mirv_streams edit kestrum settings afxClassic', streams: [], format: 'tga', files: ['audio.wav'],
      warnings: ['AFXERROR: No stream named "kestrum" exists.\n'] },
    { line: 'mirv_streams add normal kestrum; mirv_streams record format BMP',
      streams: [['kestrum', 'afxDefault']], format: 'bmp', files: ['audio.wav', 'kestrum\\00000.bmp'] },
    { line: 'mirv_streams add normal kestrum; mirv_streams record format png',
      streams: [['kestrum', 'afxDefault']], format: 'tga', files: ['audio.wav', 'kestrum\\00000.tga'],
      warnings: ['Error: Invalid format png\n.'] },
    // A stream removed and added again starts from the default settings.
    { line: 'mirv_streams add normal kestrum; mirv_streams edit kestrum settings afxFfmpeg; ' +
        'mirv_streams remove kestrum; mirv_streams add normal kestrum',
      streams: [['kestrum', 'afxDefault']], format: 'tga', files: ['audio.wav', 'kestrum\\00000.tga'] },
  ];
  for (const c of cases) {
    const game = new Game();
    game.commandDelay = 0;
    game.onExec(c.line + '; mirv_streams record name "D:/Clips/x"; mirv_streams record start');
    assert.deepEqual([...game.streams], c.streams, c.line);
    assert.equal(game.recordFormat, c.format, c.line);
    assert.deepEqual(game.takes.map((take) => take.files), [c.files], c.line);
    assert.deepEqual(game.warnings, c.warnings || [], c.line);
  }
});

test('speaks the language it was written in', () => {
  const English = simulatedHLAE(scriptText('clip-recording.js', 'en'), 'clip-recording.js');
  const game = studio(undefined, English);
  game.addDemo(ONE, 'replays/Match One.dem', 'C:\\Games\\CS2\\game\\csgo\\replays\\Match One.dem');
  record(game, [X1, A1]);
  game.run(120000);
  assert.deepEqual(game.warnings, ['[Kestrum] Clip 1 not recorded: the demo didn\'t open.\n']);
  assert.ok(game.messages.includes('[Kestrum] Clip 2 of 2\n'));
  assert.equal(game.messages.at(-1), '[Kestrum] Recording done. Clips recorded: 1 of 2\n');

  const old = new English('2.190.2');
  old.load();
  assert.deepEqual(old.warnings,
    ['[Kestrum] This HLAE is too old: recording clips needs HLAE 2.191.0 or newer. Update HLAE.\n']);
});
