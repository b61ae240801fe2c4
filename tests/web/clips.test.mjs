// Recording clips from the page, against the real program and a stand-in
// game on a private X display: the refusal without HLAE with the report
// offered instead, and with HLAE the start line typed into the game, the
// progress line driven by take folders this test makes as HLAE would, the
// stop, and the summary. Every test fails on a console error or a
// content-security-policy violation.

import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { browserPages, column, copyScenario, scratch, screenshot, startSession, summaryText, waitForStatus } from "./harness.mjs";
import { gameStandInMissing, startDisplay, startGame } from "./stand-ins.mjs";

const withPage = browserPages();

async function waitForText(page, selector, text) {
  await page.waitForFunction(([where, wanted]) => document.querySelector(where)?.textContent === wanted, [selector, text], {
    timeout: 30000,
  });
}

// A session over two demos, every moment starred: one clip per demo.
async function starredSession(page, program) {
  const folder = scratch("demos");
  copyScenario("multi_kill", folder, "a.dem");
  copyScenario("teamkill_live", folder, "b.dem");
  await startSession(page, program, folder);
  await waitForStatus(page, summaryText(2, 2, 2));
  for (const name of ["a.dem", "b.dem"]) await column(page, name).locator(".star").first().click();
  await page.waitForFunction(() => document.querySelector("#favorite-count").textContent === "2");
  assert.equal(await page.isDisabled("#clips-open"), false);
}

async function openDialog(page, output) {
  await page.click("#clips-open");
  await page.waitForSelector("#clips-dialog[open]");
  await page.fill("#clips-folder", output);
}

// What HLAE makes when a clip's recording starts: its take folder with the
// stream's file.
function recordTake(output, clip) {
  const stream = path.join(output, clip, "take0000", "kestrum");
  fs.mkdirSync(stream, { recursive: true });
  fs.writeFileSync(path.join(stream, "video.mp4"), "frames");
}

// A take as a real HLAE leaves it: a video made by FFmpeg and the sound.
function recordVideoTake(output, clip, seconds) {
  const take = path.join(output, clip, "take0000");
  fs.mkdirSync(path.join(take, "kestrum"), { recursive: true });
  const ffmpeg = (...args) => execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", ...args]);
  ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", String(seconds), "-c:v", "libx264",
         "-pix_fmt", "yuv420p", path.join(take, "kestrum", "video.mp4"));
  ffmpeg("-f", "lavfi", "-i", "sine=frequency=440", "-t", String(seconds), path.join(take, "audio.wav"));
}

// A stand-in xdg-open first on PATH that notes the folder it was asked to open.
function fileManagerStandIn() {
  const folder = scratch("opener");
  const log = path.join(folder, "opened");
  fs.writeFileSync(path.join(folder, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  return { path: `${folder}:${process.env.PATH}`, opened: () => (fs.existsSync(log) ? fs.readFileSync(log, "utf8") : "") };
}

function hasFfmpeg() {
  try {
    execFileSync("ffmpeg", ["-version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

function reelOf(dataDir) {
  const text = fs.readFileSync(path.join(dataDir, "clip-reel.js"), "utf8");
  return JSON.parse(text.slice(text.indexOf("{"), text.lastIndexOf("}") + 1));
}

describe("clips", () => {
  const missing = gameStandInMissing();

  test("without HLAE the recording is refused and the report offered", { skip: missing || false }, async () => {
    const display = await startDisplay();
    let game;
    try {
      await withPage(
        async (page, program) => {
          await starredSession(page, program);
          game = await startGame(display, path.join(scratch("game"), "keys"));
          await openDialog(page, scratch("clips"));
          assert.equal(await page.inputValue("#clips-fps"), "60");
          assert.equal(await page.inputValue("#clips-after"), "3");
          await page.click("#clips-start");
          await waitForText(
            page,
            "#clips-note",
            "Для записи клипов нужна HLAE: запусти CS2 через HLAE и повтори. Без неё можно выгрузить отчёт для монтажёра.",
          );
          assert.deepEqual(game.typed(), [], "nothing reaches a game without HLAE");
          await screenshot(page, "20-clips-no-hlae");
          const download = page.waitForEvent("download");
          await page.click("#clips-report");
          assert.equal((await download).suggestedFilename(), "CS2-moments-0001.txt");
          await page.waitForSelector("#clips-dialog", { state: "hidden" });
        },
        { env: { DISPLAY: display.name } },
      );
    } finally {
      await game?.stop();
      display.stop();
    }
  });

  test("records with HLAE: start line, progress from the folder, stop, summary", { skip: missing || false }, async () => {
    const display = await startDisplay();
    const dataDir = scratch("data");
    const output = scratch("clips");
    let game;
    try {
      await withPage(
        async (page, program) => {
          await starredSession(page, program);
          game = await startGame(display, path.join(scratch("game"), "keys"), { hlae: true });

          // A folder the console would split is refused before the game is touched.
          await openDialog(page, output + ";quit");
          await page.click("#clips-start");
          await waitForText(page, "#clips-note", "Путь к папке для клипов содержит символы, которые консоль CS2 воспринимает как команды.");

          await page.fill("#clips-folder", output);
          await page.selectOption("#clips-fps", "120");
          await page.selectOption("#clips-format", "tga");
          await page.click("#clips-start");
          // The reel is written before the game is typed into; the answer follows.
          await page.waitForFunction(() => document.querySelector("#clips-progress").textContent.startsWith("Запись 1 из 2"), null, {
            timeout: 30000,
          });
          const reel = reelOf(dataDir);
          assert.equal(reel.fps, 120);
          assert.equal(reel.format, "tga");
          const clips = reel.clips.map((clip) => path.basename(clip.folder));
          assert.match(clips[0], /^01 a R\d+ .+ \d+K$/);
          assert.match(clips[1], /^02 b R\d+ .+ \d+K$/);
          assert.deepEqual(await game.typedAtLeast(2), [
            "[console]",
            `mirv_script_load "${dataDir}/clip-reel.js"; mirv_script_load "${dataDir}/clip-recording.js"; kestrum_record`,
          ]);
          const [, round, player] = clips[0].match(/^01 a R(\d+) (.+) \d+K$/);
          await waitForText(page, "#clips-progress", `Запись 1 из 2 · a · раунд ${round} · ${player}`);
          await screenshot(page, "21-clips-recording");

          // The first clip's take appears; "Стоп" ends the recording after it,
          // once the script can no longer be loading the second demo.
          recordTake(output, clips[0]);
          const stopped = page.waitForResponse((response) => response.url().endsWith("/api/clips-stop"));
          await page.click("#clips-stop");
          assert.equal((await (await stopped).json()).stopping, true);
          await page.waitForFunction(() => document.querySelector("#clips-progress").textContent === "Записано клипов: 1 из 2",
            null, { timeout: 150000 });
          const left = await page.textContent("#clips-failed");
          assert.match(left, /^Клип 2 · b · раунд \d+ · .+ — запись остановлена$/);
          // Frames keep their take; the text goes beside it.
          assert.equal(await page.textContent("#clips-files"), "Клип 1 · take0000");
          assert.ok(fs.existsSync(path.join(output, clips[0] + ".txt")));
          assert.equal(await page.isVisible("#clips-reel"), false, "frames make no reel");
          await screenshot(page, "22-clips-summary");

          const sessions = JSON.parse(fs.readFileSync(path.join(dataDir, "sessions.json"), "utf8"));
          assert.equal(sessions.clipFolder, output);
        },
        { dataDir, env: { DISPLAY: display.name } },
      );
    } finally {
      await game?.stop();
      display.stop();
    }
  });

  test("video: one file per clip, the folder opened, the reel", { skip: missing || !hasFfmpeg() }, async () => {
    const display = await startDisplay();
    const dataDir = scratch("data");
    const output = scratch("clips");
    const opener = fileManagerStandIn();
    const gameFolder = scratch("game");
    let game;
    try {
      await withPage(
        async (page, program) => {
          await starredSession(page, program);
          game = await startGame(display, path.join(gameFolder, "keys"), { hlae: true });
          await openDialog(page, output);
          // The format's first choice is shown whole.
          const [width, needed] = await page.$eval("#clips-format", (select) => {
            const context = document.createElement("canvas").getContext("2d");
            context.font = getComputedStyle(select).font;
            return [select.clientWidth, context.measureText(select.options[0].text).width];
          });
          assert.ok(width > needed + 24, `the format list is ${width} px for ${needed} px of text`);

          // HLAE here has no FFmpeg: refused before anything is typed.
          await page.click("#clips-start");
          await page.waitForFunction(() => document.querySelector("#clips-note").textContent.startsWith("Для «Видео» HLAE нужен FFmpeg"));
          assert.deepEqual(game.typed(), []);
          fs.mkdirSync(path.join(gameFolder, "ffmpeg", "bin"), { recursive: true });
          fs.writeFileSync(path.join(gameFolder, "ffmpeg", "bin", "ffmpeg.exe"), "MZ");

          await page.click("#clips-start");
          await page.waitForFunction(() => document.querySelector("#clips-progress").textContent.startsWith("Запись 1 из 2"), null, {
            timeout: 30000,
          });
          const clips = reelOf(dataDir).clips.map((clip) => path.basename(clip.folder));
          recordVideoTake(output, clips[0], 1);
          recordVideoTake(output, clips[1], 2);
          await page.waitForFunction(() => document.querySelector("#clips-progress").textContent === "Записано клипов: 2 из 2",
            null, { timeout: 120000 });
          assert.equal(await page.textContent("#clips-files"), `Клип 1 · ${clips[0]}.mp4Клип 2 · ${clips[1]}.mp4`);
          for (const clip of clips) {
            assert.ok(fs.existsSync(path.join(output, clip + ".mp4")));
            assert.ok(fs.existsSync(path.join(output, clip + ".txt")));
            assert.equal(fs.existsSync(path.join(output, clip)), false, "the take is gone once its file is checked");
          }

          await page.click("#clips-folder-open");
          await page.waitForFunction(() => true);
          for (let waited = 0; opener.opened() === "" && waited < 10000; waited += 100) {
            await new Promise((resolve) => setTimeout(resolve, 100));
          }
          assert.equal(opener.opened(), output + "\n");

          await page.click("#clips-reel");
          await waitForText(page, "#clips-progress", "Ролик готов: Сессия 0001 — ролик.mp4");
          assert.ok(fs.existsSync(path.join(output, "Сессия 0001 — ролик.mp4")));
          await screenshot(page, "23-clips-files-and-reel");
        },
        { dataDir, env: { DISPLAY: display.name, PATH: opener.path } },
      );
    } finally {
      await game?.stop();
      display.stop();
    }
  });
});
