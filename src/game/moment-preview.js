'use strict';
// CS2 Kestrum's in-game preview, loaded by HLAE's mirv_script_load. It
// registers kestrum_play <tick> <steamid or 0> <fallback slot> "<demo path>",
// which seeks the demo to the tick, pauses, puts the spectator camera in the
// player's eyes, checks in the game's entities that the camera shows him
// first person, and only then hides the console and resumes.
//
// Everything lives in this one block so that loading the file again does
// not clash with the declarations of the earlier load.
{
  const NAME = 'cs2-kestrum/preview';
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

  const warn = (reason) => {
    mirv.warning(PREFIX + reason + '\n');
    mirv.exec('showconsole');
  };

  const isFunction = (value) => typeof value === 'function';
  const hlaeHasAllWeUse = () =>
    typeof AdvancedfxConCommand === 'function' &&
    typeof mirv.events === 'object' && mirv.events !== null &&
    typeof mirv.events.clientFrameStageNotify === 'object' &&
    mirv.events.clientFrameStageNotify !== null &&
    isFunction(mirv.events.clientFrameStageNotify.on) &&
    isFunction(mirv.getDemoFilePath) && isFunction(mirv.resolveGamePath);

  // A reload replaces the command of the earlier load and stops its seek.
  const earlier = globalThis[NAME];
  if (earlier !== undefined && earlier !== null) {
    try {
      earlier.unregister();
    } catch (e) {
      // Already gone with the earlier script engine.
    }
  }
  globalThis[NAME] = undefined;

  const text = (value) => (typeof value === 'string' ? value : '');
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

  const indexOf = (handle) => {
    if (handle === undefined || handle === null) return -1;
    const index = mirv.getHandleEntryIndex(handle);
    return typeof index === 'number' && index >= 0 ? index : -1;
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

  const setUp = () => {
    const frames = mirv.events.clientFrameStageNotify;
    frames.off(NAME);

    const stop = () => frames.off(NAME);

    const failWith = (reason) => {
      stop();
      warn(reason);
    };

    // Acts before any frame stage (their numbers change with game updates);
    // the attempt spacing keeps the pace, not the stage.
    const onFrame = (run, e) => {
      if (!e.isBefore) return;
      const playing = playingDemo();
      // The user closed the demo: nothing left to show, nothing paused.
      if (playing === null) {
        stop();
        return;
      }
      // A demo under another name: the user should not be left with it paused.
      if (playing.raw !== '' && !isDemo(playing, run.demo)) {
        failWith('В CS2 открыта другая демка. Открой демку этой карточки и повтори.');
        return;
      }
      const now = Date.now();
      if (now > run.deadline) {
        failWith(run.slot !== 0 ? 'CS2 не переключила камеру на выбранного игрока.'
                                : 'Не удалось дождаться тика или найти игрока.');
        return;
      }
      const reached = Math.abs(mirv.getDemoTick() - run.tick) <= TICK_TOLERANCE;
      if (!mirv.isDemoPaused() || !reached || now < run.next) return;

      if (run.slot !== 0) {
        const view = cameraView();
        const chosen = mirv.getEntityFromIndex(run.slot);
        if (view.mode === IN_EYE && view.controller && chosen && samePlayer(view, chosen, run)) {
          stop();
          const name = nameOf(view.controller);
          mirv.message(PREFIX + 'POV ' + (name !== '' ? name : 'игрока в слоте ' + view.index) +
                       ' · тик ' + mirv.getDemoTick() + '\n');
          mirv.exec('hideconsole; demo_resume');
          return;
        }
      }
      if (run.steamId === '0') {
        run.slot = isController(mirv.getEntityFromIndex(run.fallback)) ? run.fallback : 0;
      } else if (run.slot === 0) {
        run.slot = slotWithSteamId(run.steamId);
      }
      run.next = now + ATTEMPT_SPACING_MS;
      if (run.slot !== 0) mirv.exec('spec_mode ' + IN_EYE + '; spec_player ' + run.slot);
    };

    const play = (args) => {
      stop();
      const tick = Number(argument(args, 1));
      const steamId = argument(args, 2);
      const fallback = Number(argument(args, 3));
      const demo = normalise(argument(args, 4).replace(/^"(.*)"$/, '$1'));

      if (!isDemo(playingDemo(), demo)) {
        failWith('Открой демку этой карточки и дождись её загрузки.');
        return;
      }
      if (!Number.isSafeInteger(tick) || tick < 1 || !/^[0-9]+$/.test(steamId) ||
          !(fallback >= 1)) {
        failWith('Некорректные данные для перехода к игроку.');
        return;
      }
      const run = {
        tick, steamId, fallback, demo,
        deadline: Date.now() + DEADLINE_MS,
        slot: 0,
        next: 0,
      };
      mirv.exec('demo_gototick ' + tick + '; demo_pause');
      frames.on(NAME, (e) => onFrame(run, e));
    };

    const command = new AdvancedfxConCommand(play);
    globalThis[NAME] = command;
    command.register('kestrum_play', 'Seek and verify a CS2 Kestrum POV');
  };

  if (hlaeHasAllWeUse()) {
    setUp();
  } else {
    warn('Эта версия HLAE слишком старая: для предпросмотра нужна HLAE ' + HLAE_NEEDED +
         ' или новее. Обнови HLAE.');
  }
}
