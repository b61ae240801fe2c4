// A simulated HLAE in CS2 for the in-game scripts: frames, the demo's tick
// and pause state, entities, the console commands the scripts run, demo
// loading and HLAE's recording streams. The simulation keeps what the real
// one does and a script may trip over: console commands run a few frames
// after mirv.exec (or at once, the other mode a game may be in), argV past
// the last argument gives "", resolveGamePath gives null when it cannot
// resolve, names may be null, older HLAE versions lack functions, an
// invalid entity handle reads as entry index 0x7FFF, a demo takes frames to
// load (the game names it before its local player exists and before its
// tick moves, and drops a seek meanwhile), the game may name the demo in
// other letter case and with '/', and recordStart / recordEnd fire inside
// the commands that start and end a recording. A take holds the game's
// sound ("audio.wav") and the stream's video only when FFmpeg is there; a
// take is made even without a stream. Recording settings and formats HLAE
// does not have are refused with its warning, as is editing a stream that
// is not there.
'use strict';
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const vm = require('node:vm');

const FRAME_MS = 16;
const COMMAND_DELAY_FRAMES = 3; // the game runs queued console commands later
const LOCAL_SLOT = 90;          // the spectator's own controller
const PAWN_BASE = 100;          // pawn of slot s is PAWN_BASE + s
const FIXED = 1;                // observer modes of the game
const IN_EYE = 2;
const ROAMING = 4;
const INVALID_ENTRY = 0x7FFF;   // the entry index of the invalid handle -1
// The recording settings HLAE has before the user adds any; it finds them
// by name in any letter case and refuses other names, keeping the stream's
// settings as they were.
const HLAE_SETTINGS = ['afxDefault', 'afxClassic', 'afxFfmpeg', 'afxFfmpegYuv420p',
  'afxFfmpegLosslessFast', 'afxFfmpegLosslessBest', 'afxFfmpegRaw', 'afxFfmpegHuffyuv',
  'afxSampler30'].map((name) => name.toLowerCase());

// What each HLAE version lacks of what the script uses, from the "Since
// HLAE" notes of HLAE's script interface.
const HLAE_VERSIONS = [
  ['2.169.0', ['AdvancedfxConCommand', 'isPlayingDemo', 'isDemoPaused', 'getDemoTick', 'events',
               'getDemoFilePath', 'resolveGamePath', 'AdvancedfxPath']],
  ['2.171.1', ['getDemoTick', 'events', 'getDemoFilePath', 'resolveGamePath', 'AdvancedfxPath']],
  ['2.183.0', ['events', 'getDemoFilePath', 'resolveGamePath', 'AdvancedfxPath']],
  ['2.190.0', ['getDemoFilePath', 'resolveGamePath', 'AdvancedfxPath']],
  ['2.190.2', ['getDemoFilePath', 'resolveGamePath', 'AdvancedfxPath']],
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
    this.advancing = false;     // a playing, unpaused demo moves a tick a frame
    this.demos = new Map();     // playdemo path -> {demoPath, resolved, loadFrames, fails}
    this.loading = null;        // [frame it is loaded, demo]
    this.files = new Set();     // paths AdvancedfxPath finds as files
    this.streams = new Map();   // name -> its recording settings
    this.recordName = '';
    this.recording = false;
    this.recordStarts = true;   // mirv_streams record start succeeds
    this.takes = [];            // {folder, startTick, endTick, files}
    this.ffmpeg = true;         // FFmpeg where HLAE looks for it
    this.recordFormat = 'tga';  // mirv_streams record format
    this.commandDelay = COMMAND_DELAY_FRAMES;
    this.localAt = 0;           // the frame from which the local player exists
    this.frozenUntil = 0;       // the frame from which a loaded demo's tick moves
    this.dropSeeks = 0;         // seeks the game drops (besides those while loading)
    this.fps = 'default';
    this.streamSettings = new Map();  // the settings last given each stream, kept after it is removed
    const lacks = new Map(HLAE_VERSIONS).get(version);
    assert.ok(lacks, `unknown HLAE ${version}`);
    const mirv = this.mirv();
    for (const name of lacks) delete mirv[name];
    this.lacks = lacks;
    if (lacks.includes('events')) delete mirv.events;
    const globals = { mirv, Date: { now: () => this.now } };
    if (!lacks.includes('AdvancedfxConCommand')) globals.AdvancedfxConCommand = this.commandClass();
    if (!lacks.includes('AdvancedfxPath')) globals.AdvancedfxPath = this.pathClass();
    this.context = vm.createContext(globals);
  }

  addPlayer(slot, name, steamId) {
    this.players.set(slot, { name, steamId });
  }

  // A demo playdemo can open: as the game then names it, resolved by HLAE,
  // loaded after some frames, or never (fails).
  // localFrames and tickFrames: how long after loading the local player
  // appears and the tick starts to move.
  addDemo(path, demoPath, resolved, { loadFrames = 30, fails = false, localFrames = 0, tickFrames = 0 } = {}) {
    this.demos.set(path, { demoPath, resolved, loadFrames, fails, localFrames, tickFrames });
  }

  load(text = this.constructor.source, filename = this.constructor.filename) {
    vm.runInContext(text, this.context, { filename });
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
      if (this.loading && this.loading[0] <= this.frame) this.finishLoading();
      if (this.advancing && this.playing && !this.paused && this.frame >= this.frozenUntil) this.tick += 1;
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
      if (this.frame < this.localAt) return null;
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
        recordStart: game.eventSource('recordStart'),
        recordEnd: game.eventSource('recordEnd'),
      },
      isPlayingDemo: () => game.playing,
      getDemoFilePath: () => (game.playing ? game.demoPath : null),
      resolveGamePath: (p) => (p === game.demoPath && game.resolved !== undefined ? game.resolved : null),
      isDemoPaused: () => game.paused,
      getDemoTick: () => game.tick,
      getEntityFromSplitScreenPlayer: (slot) => (slot === 0 ? game.entity(LOCAL_SLOT) : null),
      getEntityFromIndex: (index) => game.entity(index),
      getHandleEntryIndex: (handle) => (handle === -1 ? INVALID_ENTRY : handle),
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

  eventSource(name) {
    this.eventHandlers = this.eventHandlers || { recordStart: new Map(), recordEnd: new Map() };
    const handlers = this.eventHandlers[name];
    return { on: (key, handler) => handlers.set(key, handler), off: (key) => handlers.delete(key) };
  }

  fire(name, event) {
    for (const handler of [...this.eventHandlers[name].values()]) handler(event);
  }

  pathClass() {
    const game = this;
    return class {
      constructor(path) {
        this.path = path;
      }
      isFile() {
        return game.files.has(this.path);
      }
    };
  }

  finishLoading() {
    const [, demo] = this.loading;
    this.loading = null;
    Object.assign(this, { playing: true, demoPath: demo.demoPath, resolved: demo.resolved,
                          tick: 1, paused: false, localAt: this.frame + demo.localFrames,
                          frozenUntil: this.frame + demo.tickFrames });
  }

  // HLAE's streams, as far as the scripts use them: the take folder is the
  // record name and "\\take" with four digits, one more than the last take.
  streamCommand(args) {
    const [, what, sub, value] = args;
    // A stream added anew has the default settings; one of that name stays
    // as it is, and a removed one takes its settings with it.
    if (what === 'add' && sub === 'normal') {
      if (!this.streams.has(value)) this.streams.set(value, 'afxDefault');
    } else if (what === 'remove') this.streams.delete(sub);
    else if (what === 'edit' && !this.streams.has(sub)) {
      this.warnings.push(`AFXERROR: No stream named "${sub}" exists.\n`);
    } else if (what === 'edit' && value === 'settings') {
      const settings = args[4];
      if (HLAE_SETTINGS.includes(String(settings).toLowerCase())) {
        this.streams.set(sub, settings);
        this.streamSettings.set(sub, settings);
      } else this.warnings.push(`AFXERROR: There is no recording setting named ${settings}\n`);
    } else if (what === 'record' && sub === 'name') this.recordName = value;
    else if (what === 'record' && sub === 'fps') this.fps = value;
    else if (what === 'record' && sub === 'format') {
      // Only these two; anything else is refused and the format stays.
      const format = String(value).toLowerCase();
      if (format === 'tga' || format === 'bmp') this.recordFormat = format;
      else this.warnings.push(`Error: Invalid format ${value}\n.`);
    } else if (what === 'record' && sub === 'start') {
      if (this.recording) this.endRecording();
      if (!this.recordStarts) return;
      const taken = this.takes.filter((take) => take.name === this.recordName).length;
      const folder = this.recordName.replace(/\//g, '\\') + '\\take' + String(taken).padStart(4, '0');
      this.recording = true;
      this.takes.push({ name: this.recordName, folder, startTick: this.tick, fps: this.fps, files: this.takeFiles() });
      this.fire('recordStart', { takeFolder: folder });
    } else if (what === 'record' && sub === 'end') this.endRecording();
  }

  // What HLAE writes into a take: the sound always (startMovieWav is on by
  // default), each stream's pictures only when they can be written.
  takeFiles() {
    const files = ['audio.wav'];
    for (const [stream, settings] of this.streams) {
      if (settings.toLowerCase().startsWith('afxffmpeg')) {
        if (this.ffmpeg) files.push(stream + '\\video.mp4');
      } else {
        files.push(stream + '\\00000.' + this.recordFormat);
      }
    }
    return files;
  }

  endRecording() {
    if (!this.recording) return;
    this.fire('recordEnd', {});
    this.recording = false;
    this.takes.at(-1).endTick = this.tick;
  }

  onExec(line) {
    this.exec.push(line);
    for (const command of line.split(';')) {
      if (this.commandDelay === 0) this.runCommand(command.trim());
      else this.queue.push([this.frame + this.commandDelay, command.trim()]);
    }
  }

  runCommand(command) {
    const args = [...command.matchAll(/"([^"]*)"|(\S+)/g)].map((m) => m[1] ?? m[2]);
    const [name, value] = args;
    const number = Number(value);
    if (name === 'mirv_streams') this.streamCommand(args);
    if (name === 'playdemo') {
      const demo = this.demos.get(value);
      this.playing = false;
      this.recording && this.endRecording();
      this.loading = demo && !demo.fails ? [this.frame + demo.loadFrames, demo] : null;
    }
    const loading = this.frame < this.localAt || this.frame < this.frozenUntil;
    if (name === 'demo_gototick' && (loading || this.dropSeeks > 0)) {
      if (!loading) this.dropSeeks -= 1;
    } else if (name === 'demo_gototick') this.tick = number + this.settle;
    else if (name === 'demo_pause' && this.pauseFollows) this.paused = true;
    else if (name === 'demo_resume') this.paused = false;
    else if (name === 'spec_player' && this.cameraFollows) this.observed = number;
    else if (name === 'spec_mode' && this.modeFollows) this.observerMode = number;
  }
}


// A script as the program writes it for the game: its shared parts put in
// and its console lines in `language` ('ru' or 'en'), printed by the
// build's game_script_print, which KESTRUM_SCRIPT_PRINT names (ctest sets
// it).
function scriptText(name, language = 'ru') {
  const print = process.env.KESTRUM_SCRIPT_PRINT;
  assert.ok(print, 'KESTRUM_SCRIPT_PRINT must name the built game_script_print');
  return execFileSync(print, [name, language], { encoding: 'utf8' });
}

// The simulation with `source` as the script load() runs.
function simulatedHLAE(source, filename) {
  return class extends Game {
    static source = source;
    static filename = filename;
  };
}

module.exports = { FRAME_MS, FIXED, IN_EYE, ROAMING, HLAE_VERSIONS, simulatedHLAE, scriptText };
