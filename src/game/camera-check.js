// The camera check shared by the in-game scripts: which demo plays, what the
// spectator camera shows, and one attempt at putting it in a player's eyes
// and verifying him in the game's entities; also how a reload takes over
// from the earlier load. The build puts this text inside
// each script's block, where the line naming this file stands, after the
// block's LINES: the console lines in the user's language, which the program
// puts in as a JSON object where the script's "// kestrum-lines" line stands.
const PREFIX = '[Kestrum] ';
const DEADLINE_MS = 10000;
const TICK_TOLERANCE = 2;
const ATTEMPT_SPACING_MS = 100;
const SLOTS = 64;
// The game's observer modes: 0 none, 1 fixed, 2 in-eye, 3 chase, 4 roaming.
const IN_EYE = 2;
// mirv.events came with HLAE 2.190.0, getDemoFilePath and resolveGamePath
// with 2.191.0; an older HLAE would throw on the first of them.
const HLAE_NEEDED = '2.191.0';

const isFunction = (value) => typeof value === 'function';
const isEventSource = (source) =>
  typeof source === 'object' && source !== null && isFunction(source.on) && isFunction(source.off);
const hlaeHasAllWeUse = () =>
  typeof AdvancedfxConCommand === 'function' &&
  typeof mirv.events === 'object' && mirv.events !== null &&
  isEventSource(mirv.events.clientFrameStageNotify) &&
  isFunction(mirv.getDemoFilePath) && isFunction(mirv.resolveGamePath);

// Unregisters the console command an earlier load of the script left under
// `name`, so that only the newest load answers it.
const dropEarlierLoad = (name) => {
  const earlier = globalThis[name];
  if (earlier !== undefined && earlier !== null) {
    try {
      earlier.unregister();
    } catch (e) {
      // Already gone with the earlier script engine.
    }
  }
  globalThis[name] = undefined;
};

const text = (value) => (typeof value === 'string' ? value : '');

// The console line `name` of LINES with its "%s" marks filled by `values` in
// order. A value is put in as it is, even one that holds "%s" itself.
const say = (name, ...values) => {
  const line = typeof LINES === 'object' && LINES !== null && typeof LINES[name] === 'string'
    ? LINES[name] : name;
  return line.split('%s').reduce((said, part, i) => said + String(values[i - 1]) + part);
};
const normalise = (path) => text(path).replace(/\\/g, '/').toLowerCase();

// The demo being played, as the game names it and as HLAE resolves that
// name to a full path (either may be ''), or null when none plays.
const playingDemo = () => {
  if (!mirv.isPlayingDemo()) return null;
  const raw = text(mirv.getDemoFilePath());
  let resolved = '';
  if (raw !== '') {
    try {
      resolved = text(mirv.resolveGamePath(raw));
    } catch (e) {
      resolved = '';
    }
  }
  return { raw: normalise(raw), resolved: normalise(resolved) };
};

// The game may name the demo by the path it was opened with or relative to
// its own folders: either form counts.
const isDemo = (playing, demo) =>
  playing !== null && demo !== '' && (playing.raw === demo || playing.resolved === demo);

// An invalid handle (-1) reads as entry index 0x7FFF, the entry mask: no
// entity.
const INVALID_INDEX = 0x7FFF;
const indexOf = (handle) => {
  if (handle === undefined || handle === null) return -1;
  const index = mirv.getHandleEntryIndex(handle);
  return typeof index === 'number' && index >= 0 && index < INVALID_INDEX ? index : -1;
};

const entityAt = (index) => {
  if (index < 0) return null;
  const entity = mirv.getEntityFromIndex(index);
  return entity === undefined ? null : entity;
};

// What the local spectator camera shows: its observer mode, and the index
// and entity of the player controller it follows (-1 and null for none).
const cameraView = () => {
  const view = { mode: -1, index: -1, controller: null };
  const local = mirv.getEntityFromSplitScreenPlayer(0);
  if (!local) return view;
  const pawn = entityAt(indexOf(local.getPlayerPawnHandle()));
  if (!pawn) return view;
  view.mode = pawn.getObserverMode();
  const target = entityAt(indexOf(pawn.getObserverTargetHandle()));
  if (!target) return view;
  view.index = indexOf(target.getPlayerControllerHandle());
  view.controller = entityAt(view.index);
  return view;
};

const steamIdOf = (controller) => String(controller.getSteamId());
// HLAE gives null for a name it cannot read: that is no name, and no name
// is never equal to another.
const nameOf = (controller) => text(controller.getSanitizedPlayerName());

// Bots and players without a Steam ID come as "0": the controller at the
// chosen slot itself, or one with the same name.
const samePlayer = (view, chosen, run) => {
  if (run.steamId !== '0') return steamIdOf(view.controller) === run.steamId;
  if (view.index === run.slot) return true;
  const name = nameOf(view.controller);
  return name !== '' && name === nameOf(chosen);
};

const isController = (entity) => !!entity && entity.isPlayerController();

const slotWithSteamId = (steamId) => {
  for (let index = 1; index <= SLOTS; index++) {
    const entity = mirv.getEntityFromIndex(index);
    if (isController(entity) && steamIdOf(entity) === steamId) return index;
  }
  return 0;
};

const argument = (args, index) => {
  let value;
  try {
    value = args.argV(index);
  } catch (e) {
    return '';
  }
  return text(value);
};

// Whether the tick, Steam ID text and fallback slot can name a player's view.
const validTarget = (tick, steamId, fallback) =>
  Number.isSafeInteger(tick) && tick >= 1 && /^[0-9]+$/.test(steamId) && fallback >= 1;

// A camera run for the player at the tick: the deadline starts now.
const cameraRun = (tick, steamId, fallback, now) =>
  ({ tick, steamId, fallback, deadline: now + DEADLINE_MS, slot: 0, next: 0 });

// One step of a camera run, on the notification before a frame stage, after
// "demo_gototick <tick>; demo_pause" was run. Answers { failed: reason } past
// the deadline, { verified: the player's name as shown } once the camera
// shows the player first person at the paused tick, else {} (wait for a
// later frame). Between two attempts it keeps the attempt spacing.
const stepCamera = (run, now) => {
  if (now > run.deadline) {
    return { failed: run.slot !== 0 ? say('cameraNotSwitched') : say('playerNotFound') };
  }
  const reached = Math.abs(mirv.getDemoTick() - run.tick) <= TICK_TOLERANCE;
  if (!mirv.isDemoPaused() || !reached || now < run.next) return {};

  if (run.slot !== 0) {
    const view = cameraView();
    const chosen = mirv.getEntityFromIndex(run.slot);
    if (view.mode === IN_EYE && view.controller && chosen && samePlayer(view, chosen, run)) {
      const name = nameOf(view.controller);
      return { verified: name !== '' ? name : say('playerInSlot', view.index) };
    }
  }
  if (run.steamId === '0') {
    run.slot = isController(mirv.getEntityFromIndex(run.fallback)) ? run.fallback : 0;
  } else if (run.slot === 0) {
    run.slot = slotWithSteamId(run.steamId);
  }
  run.next = now + ATTEMPT_SPACING_MS;
  if (run.slot !== 0) mirv.exec('spec_mode ' + IN_EYE + '; spec_player ' + run.slot);
  return {};
};
