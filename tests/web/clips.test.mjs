// Recording clips from the page, against the real program and a stand-in
// game on a private X display: the refusal without HLAE with the report
// offered instead, and with HLAE the start line typed into the game, the
// progress line driven by take folders this test makes as HLAE would, the
// stop, and the summary. Every test fails on a console error or a
// content-security-policy violation.

import { describe, test } from "node:test";
import assert from "node:assert/strict";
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

          // The first clip's take appears; "Стоп" ends the recording after it.
          recordTake(output, clips[0]);
          const stopped = page.waitForResponse((response) => response.url().endsWith("/api/clips-stop"));
          await page.click("#clips-stop");
          assert.equal((await (await stopped).json()).stopping, true);
          await waitForText(page, "#clips-progress", "Записано клипов: 1 из 2");
          const left = await page.textContent("#clips-failed");
          assert.match(left, /^Клип 2 · b · раунд \d+ · .+ — запись остановлена$/);
          assert.ok(fs.existsSync(path.join(output, clips[0], clips[0] + ".txt")));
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
});
