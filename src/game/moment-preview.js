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
  // kestrum-lines
  // kestrum-include camera-check.js

  const warn = (reason) => {
    mirv.warning(PREFIX + reason + '\n');
    mirv.exec('showconsole');
  };

  // A reload replaces the command of the earlier load and stops its seek.
  dropEarlierLoad(NAME);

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
        failWith(say('otherDemo'));
        return;
      }
      const step = stepCamera(run, Date.now());
      if (step.failed !== undefined) {
        failWith(step.failed);
      } else if (step.verified !== undefined) {
        stop();
        mirv.message(PREFIX + say('pov', step.verified, mirv.getDemoTick()) + '\n');
        mirv.exec('hideconsole; demo_resume');
      }
    };

    const play = (args) => {
      stop();
      const tick = Number(argument(args, 1));
      const steamId = argument(args, 2);
      const fallback = Number(argument(args, 3));
      const demo = normalise(argument(args, 4).replace(/^"(.*)"$/, '$1'));

      if (!isDemo(playingDemo(), demo)) {
        failWith(say('openThisDemo'));
        return;
      }
      if (!validTarget(tick, steamId, fallback)) {
        failWith(say('badTarget'));
        return;
      }
      const run = cameraRun(tick, steamId, fallback, Date.now());
      run.demo = demo;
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
    warn(say('previewNeedsHlae', HLAE_NEEDED));
  }
}
