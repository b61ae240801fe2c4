'use strict';
// CS2 Kestrum's in-game preview, loaded by HLAE's mirv_script_load. It
// registers kestrum_play <tick> <steamid or 0> <fallback slot> "<demo path>",
// which seeks the demo to the tick, pauses, points the spectator camera at
// the player, checks in the game's entities that the camera shows him, and
// only then hides the console and resumes.
//
// Everything lives in this one block so that loading the file again does
// not clash with the declarations of the earlier load.
{
  const NAME = 'cs2-kestrum/preview';
  const PREFIX = '[Kestrum] ';
  const DEADLINE_MS = 10000;
  const STAGE = 12;
  const TICK_TOLERANCE = 2;
  const ATTEMPT_SPACING_MS = 100;
  const SLOTS = 64;

  const frames = mirv.events.clientFrameStageNotify;

  // A reload replaces the command of the earlier load and stops its seek.
  const earlier = globalThis[NAME];
  if (earlier !== undefined && earlier !== null) {
    try {
      earlier.unregister();
    } catch (e) {
      // Already gone with the earlier script engine.
    }
  }
  frames.off(NAME);

  const normalise = (path) => String(path).replace(/\\/g, '/').toLowerCase();

  const currentDemo = () => {
    if (!mirv.isPlayingDemo()) return '';
    const path = mirv.getDemoFilePath();
    if (typeof path !== 'string' || path === '') return '';
    let full = '';
    try {
      full = mirv.resolveGamePath(path);
    } catch (e) {
      full = '';
    }
    return normalise(typeof full === 'string' && full !== '' ? full : path);
  };

  const entityOf = (handle) => {
    if (handle === undefined || handle === null) return null;
    const index = mirv.getHandleEntryIndex(handle);
    if (typeof index !== 'number' || index < 0) return null;
    const entity = mirv.getEntityFromIndex(index);
    return entity === undefined ? null : entity;
  };

  // The controller of the player the local spectator camera follows.
  const observedController = () => {
    const local = mirv.getEntityFromSplitScreenPlayer(0);
    if (!local) return null;
    const pawn = entityOf(local.getPlayerPawnHandle());
    if (!pawn) return null;
    const target = entityOf(pawn.getObserverTargetHandle());
    if (!target) return null;
    return entityOf(target.getPlayerControllerHandle());
  };

  const steamIdOf = (controller) => String(controller.getSteamId());

  // Bots and players without a Steam ID come as "0" and are known by name.
  const samePlayer = (observed, chosen, steamId) =>
    steamId === '0'
      ? observed.getSanitizedPlayerName() === chosen.getSanitizedPlayerName()
      : steamIdOf(observed) === steamId;

  const isController = (entity) => !!entity && entity.isPlayerController();

  const slotWithSteamId = (steamId) => {
    for (let index = 1; index <= SLOTS; index++) {
      const entity = mirv.getEntityFromIndex(index);
      if (isController(entity) && steamIdOf(entity) === steamId) return index;
    }
    return 0;
  };

  const stop = () => frames.off(NAME);

  const failWith = (reason) => {
    stop();
    mirv.warning(PREFIX + reason + '\n');
    mirv.exec('showconsole');
  };

  const argument = (args, index) => {
    let value;
    try {
      value = args.argV(index);
    } catch (e) {
      return '';
    }
    return typeof value === 'string' ? value : '';
  };

  const onFrame = (run, e) => {
    if (!e.isBefore || e.curStage !== STAGE) return;
    // The user changed or closed the demo: nothing left to show.
    if (currentDemo() !== run.demo) {
      stop();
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
      const observed = observedController();
      const chosen = mirv.getEntityFromIndex(run.slot);
      if (observed && chosen && samePlayer(observed, chosen, run.steamId)) {
        stop();
        mirv.message(PREFIX + 'POV ' + observed.getSanitizedPlayerName() + ' · тик ' +
                     mirv.getDemoTick() + '\n');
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
    if (run.slot !== 0) mirv.exec('spec_mode 1; spec_player ' + run.slot);
  };

  const play = (args) => {
    stop();
    const tick = Number(argument(args, 1));
    const steamId = argument(args, 2);
    const fallback = Number(argument(args, 3));
    const demo = normalise(argument(args, 4).replace(/^"(.*)"$/, '$1'));

    if (demo === '' || demo !== currentDemo()) {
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
}
