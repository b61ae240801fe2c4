'use strict';
// CS2 Kestrum's clip recording, loaded by HLAE's mirv_script_load after the
// reel ("clip-reel.js", which sets globalThis['cs2-kestrum/reel']). It
// registers kestrum_record, which records every clip of the reel in turn:
// open its demo when another one plays, seek to the start tick paused, put
// the camera in the player's eyes and verify him as the preview does, record
// the stream "kestrum" into the clip's folder while the demo plays, and stop
// at the end tick. A clip that cannot be verified is not recorded. A demo
// counts as loaded only once the game names it, the local player exists and
// its tick has moved on for a while; the seek is sent again until the tick
// is reached.
//
// HLAE gives scripts no way to write files, so the program follows the
// output folder; the console lines here are for the user. Before it opens
// a clip's demo and again before it starts recording the clip, the script
// looks for the stop file the program creates.
//
// Everything lives in this one block so that loading the file again does
// not clash with the declarations of the earlier load.
{
  const NAME = 'cs2-kestrum/recording';
  const REEL = 'cs2-kestrum/reel';
  const STREAM = 'kestrum';
  // kestrum-lines
  // kestrum-include camera-check.js

  // How long a demo gets to load, and recording to begin after its command.
  const LOAD_DEADLINE_MS = 60000;
  const START_DEADLINE_MS = 5000;
  // A demo counts as loaded once its tick has been advancing this long.
  const SETTLE_MS = 500;
  // A seek the game dropped (it may while it loads) is sent again.
  const SEEK_AGAIN_MS = 2000;
  // The game may name no demo, or another, for a moment while it seeks.
  const MISMATCH_MS = 1000;
  // How often the stop file is looked for while a clip is prepared.
  const STOP_CHECK_MS = 500;
  const VIDEO_SETTINGS = 'afxFfmpegYuv420p';
  // HLAE's built-in image settings, whatever the user made of afxDefault.
  const FRAME_SETTINGS = 'afxClassic';
  // The preview's frame handler, which must not open the console mid-take.
  const PREVIEW = 'cs2-kestrum/preview';

  const hasRecordingEvents = () =>
    hlaeHasAllWeUse() && isEventSource(mirv.events.recordStart) &&
    isEventSource(mirv.events.recordEnd) && typeof AdvancedfxPath === 'function';

  // A reload replaces the command of the earlier load and ends its reel.
  dropEarlierLoad(NAME);

  const fileExists = (path) => {
    try {
      return new AdvancedfxPath(path).isFile();
    } catch (e) {
      return false;
    }
  };

  // A clip as the program wrote it, or null when a field is missing or bad.
  // Paths reach the console inside double quotes: they must not end them.
  const safePath = (path) => typeof path === 'string' && path !== '' && !/["\r\n;]/.test(path);
  const clipOf = (value) => {
    if (typeof value !== 'object' || value === null) return null;
    const { demo, start, end, steamId, slot, folder } = value;
    if (!safePath(demo) || !safePath(folder) || !validTarget(start, text(steamId), slot) ||
        !Number.isSafeInteger(end) || end <= start) {
      return null;
    }
    return { demo, start, end, steamId, slot, folder };
  };

  const reelOf = (value) => {
    if (typeof value !== 'object' || value === null || !Array.isArray(value.clips)) return null;
    const fps = value.fps;
    if (![30, 60, 120].includes(fps) || !['video', 'tga'].includes(value.format) ||
        !safePath(value.stop)) {
      return null;
    }
    const clips = value.clips.map(clipOf);
    if (clips.length === 0 || clips.includes(null)) return null;
    return { fps, format: value.format, stop: value.stop, clips };
  };

  const setUp = () => {
    const events = mirv.events;
    const off = () => {
      events.clientFrameStageNotify.off(NAME);
      events.recordStart.off(NAME);
      events.recordEnd.off(NAME);
    };
    off();

    const record = (reel) => {
      const total = reel.clips.length;
      let index = -1;
      let recorded = 0;
      let phase = null;  // what the current clip waits for
      let mismatchSince = null;  // when the game first named another demo
      let pathShown = false;     // the game's name of the demo, once per clip
      let stopLooked = 0;

      const finish = (why) => {
        off();
        mirv.exec('mirv_streams record fps default; mirv_streams remove ' + STREAM);
        mirv.message(PREFIX + say('finished', why, recorded, total) + '\n');
        mirv.exec('showconsole');
      };

      const skip = (reason) => {
        mirv.warning(PREFIX + say('clipSkipped', index + 1, reason) + '\n');
        next();
      };

      const showPath = () => {
        if (pathShown) return;
        pathShown = true;
        mirv.message(PREFIX + say('demoInGame', text(mirv.getDemoFilePath())) + '\n');
      };

      const seek = (clip) => {
        const now = Date.now();
        showPath();
        phase = { name: 'camera', run: cameraRun(clip.start, text(clip.steamId), clip.slot, now), seekAt: now };
        mirv.exec('demo_gototick ' + clip.start + '; demo_pause');
      };

      const next = () => {
        index += 1;
        if (index >= total) {
          finish(say('recordingDone'));
          return;
        }
        if (fileExists(reel.stop)) {
          finish(say('recordingStopped'));
          return;
        }
        const clip = reel.clips[index];
        mismatchSince = null;
        pathShown = false;
        mirv.message(PREFIX + say('clipOf', index + 1, total) + '\n');
        if (isDemo(playingDemo(), normalise(clip.demo))) {
          seek(clip);
          return;
        }
        phase = { name: 'loading', deadline: Date.now() + LOAD_DEADLINE_MS, tick: null, advancing: null };
        mirv.exec('playdemo "' + clip.demo + '"');
      };

      // Loaded: the game names the demo, the local player's entity exists,
      // and the tick has been advancing for SETTLE_MS. A seek sent earlier
      // may be dropped by a game still loading.
      const loaded = (ours, now) => {
        const tick = mirv.getDemoTick();
        if (!ours || !mirv.getEntityFromSplitScreenPlayer(0)) {
          phase.tick = null;
          phase.advancing = null;
          return false;
        }
        if (phase.tick === null || tick < phase.tick) {
          phase.advancing = null;
        } else if (tick > phase.tick && phase.advancing === null) {
          phase.advancing = now;
        }
        phase.tick = tick;
        return phase.advancing !== null && now - phase.advancing >= SETTLE_MS;
      };

      // Acts before any frame stage, as the preview does.
      const onFrame = (e) => {
        if (!e.isBefore || phase === null) return;
        const clip = reel.clips[index];
        const now = Date.now();
        const playing = playingDemo();
        const ours = isDemo(playing, normalise(clip.demo));
        // A stop while a clip is prepared ends the reel before it records.
        if ((phase.name === 'loading' || phase.name === 'camera') && now - stopLooked >= STOP_CHECK_MS) {
          stopLooked = now;
          if (fileExists(reel.stop)) {
            phase = null;
            finish(say('recordingStopped'));
            return;
          }
        }
        if (phase.name === 'loading') {
          if (loaded(ours, now)) seek(clip);
          else if (now > phase.deadline) skip(say('demoNotOpened'));
          return;
        }
        if (!ours) {
          if (mismatchSince === null) mismatchSince = now;
          if (now - mismatchSince < MISMATCH_MS) return;
          // The user changed or closed the demo: no clip can be trusted now.
          if (phase.name === 'recording') mirv.exec('mirv_streams record end');
          phase = null;
          finish(say('demoChanged'));
          return;
        }
        mismatchSince = null;
        if (phase.name === 'camera' && Math.abs(mirv.getDemoTick() - clip.start) > TICK_TOLERANCE &&
            now - phase.seekAt >= SEEK_AGAIN_MS) {
          phase.seekAt = now;
          mirv.exec('demo_gototick ' + clip.start + '; demo_pause');
        }
        if (phase.name === 'camera') {
          const step = stepCamera(phase.run, now);
          if (step.failed !== undefined) {
            skip(step.failed);
          } else if (step.verified !== undefined) {
            // A stop asked for while this clip was prepared: it is not begun.
            if (fileExists(reel.stop)) {
              phase = null;
              finish(say('recordingStopped'));
              return;
            }
            mirv.message(PREFIX + say('pov', step.verified, mirv.getDemoTick()) + '\n');
            phase = { name: 'starting', deadline: now + START_DEADLINE_MS };
            mirv.exec('mirv_streams record name "' + clip.folder + '"; mirv_streams record start; ' +
                      'hideconsole; demo_resume');
          }
        } else if (phase.name === 'starting') {
          if (now > phase.deadline) {
            mirv.exec('demo_pause');
            skip(say('notStarted'));
          }
        } else if (phase.name === 'recording') {
          if (mirv.getDemoTick() >= clip.end) {
            phase = { name: 'ending' };
            mirv.exec('mirv_streams record end; demo_pause');
          }
        }
      };

      events.recordStart.on(NAME, (e) => {
        if (phase === null || phase.name !== 'starting') return;
        phase = { name: 'recording' };
        mirv.message(PREFIX + say('recordingInto', text(e.takeFolder)) + '\n');
      });
      // Fires when stopping begins; the program waits for the files itself.
      events.recordEnd.on(NAME, () => {
        if (phase === null || (phase.name !== 'ending' && phase.name !== 'recording')) return;
        recorded += 1;
        next();
      });
      events.clientFrameStageNotify.on(NAME, onFrame);

      // A preview still waiting for its camera would show the console.
      events.clientFrameStageNotify.off(PREVIEW);
      const format = reel.format === 'video'
        ? 'mirv_streams edit ' + STREAM + ' settings ' + VIDEO_SETTINGS
        : 'mirv_streams edit ' + STREAM + ' settings ' + FRAME_SETTINGS + '; mirv_streams record format tga';
      mirv.exec('hideconsole; mirv_streams record end; mirv_streams remove ' + STREAM +
                '; mirv_streams add normal ' + STREAM + '; ' + format +
                '; mirv_streams record fps ' + reel.fps);
      next();
    };

    const start = () => {
      off();
      const reel = reelOf(globalThis[REEL]);
      if (reel === null) {
        mirv.warning(PREFIX + say('badReel') + '\n');
        mirv.exec('showconsole');
        return;
      }
      record(reel);
    };

    const command = new AdvancedfxConCommand(start);
    globalThis[NAME] = command;
    command.register('kestrum_record', 'Record the CS2 Kestrum clips');
  };

  if (hasRecordingEvents()) {
    setUp();
  } else {
    mirv.warning(PREFIX + say('recordingNeedsHlae', HLAE_NEEDED) + '\n');
    mirv.exec('showconsole');
  }
}
