// The page's actions that reach beyond the board, against the real program:
// opening and playing in a stand-in game on a private X display, the
// cleanup of a stand-in CS2 demo folder, and the export's answers. Every
// test fails on a console error or a content-security-policy violation.

import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import {
  card,
  clickTwiceAtOnce,
  column,
  copyScenario,
  countRequests,
  browserPages,
  scratch,
  screenshot,
  sessionWithOneStar,
  startSession,
  summaryText,
  waitForStatus,
} from "./harness.mjs";
import { gameStandInMissing, standInSteam, startDisplay, startGame } from "./stand-ins.mjs";

const withPage = browserPages();

async function waitForText(page, selector, text) {
  await page.waitForFunction(([where, wanted]) => document.querySelector(where).textContent === wanted, [selector, text], {
    timeout: 20000,
  });
}

// Records everything the status line shows from now on: the next folder
// scan puts the summary back over an error, maybe before a poll reads it.
async function watchStatus(page) {
  await page.evaluate(() => {
    const line = document.querySelector("#workspace-status");
    window.__statusSeen = [];
    window.__statusWatch?.disconnect();
    window.__statusWatch = new MutationObserver(() =>
      window.__statusSeen.push({ text: line.textContent, error: "error" in line.dataset }),
    );
    window.__statusWatch.observe(line, { childList: true, characterData: true, subtree: true, attributes: true });
  });
}

function statusSeen(page) {
  return page.evaluate(() => window.__statusSeen);
}

// The command dialog's message and text; closed with its button.
async function commandDialog(page) {
  await page.waitForSelector("#command-dialog[open]");
  const shown = { error: await page.textContent("#command-error"), command: await page.inputValue("#command-text") };
  return shown;
}

async function closeCommandDialog(page) {
  await page.click('#command-dialog .dialog-actions button[type="submit"]');
  await page.waitForSelector("#command-dialog", { state: "hidden" });
}

describe("game", () => {
  const missing = gameStandInMissing();
  test("open and play in a stand-in game", { skip: missing || false }, async () => {
    const display = await startDisplay();
    const folder = scratch("demos");
    copyScenario("multi_kill", folder, "a.dem");
    copyScenario("teamkill_live", folder, "b.dem");
    const log = path.join(scratch("game"), "keys");
    let game;
    try {
      await withPage(
        async (page, program) => {
          await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: program.origin });
          const demos = new Map();
          page.on("response", async (response) => {
            if (!response.url().endsWith("/api/analyze") || !response.ok()) return;
            const { demo: id } = JSON.parse(response.request().postData());
            demos.set(id, (await response.json()).demo);
          });
          await startSession(page, program, folder);
          await waitForStatus(page, summaryText(2, 2, 2));
          const anna = card(page, "a.dem", "Anna", 1);
          const momentId = await anna.getAttribute("data-moment");
          const moment = [...demos.values()].flatMap((demo) => demo.moments).find((m) => m.id === momentId);
          const openLine = `hideconsole; playdemo "${folder}/a.dem"`;
          const playLines = [
            `demo_gototick ${moment.previewTick}; demo_pause`,
            `spec_mode 2; spec_player ${moment.observerSlot}; hideconsole; demo_resume`,
          ];

          // No game yet: the program's refusal with the open line to copy.
          await column(page, "a.dem").locator(".demo-actions [data-game]").click();
          assert.deepEqual(await commandDialog(page), {
            error: "Запусти CS2, включи консоль разработчика и повтори.",
            command: openLine,
          });
          await closeCommandDialog(page);
          assert.equal(await column(page, "a.dem").locator("[data-demo-state]").textContent(), "");

          // Playing before opening offers both plain lines, and copies them.
          game = await startGame(display, log);
          await anna.locator(".play").click();
          assert.deepEqual(await commandDialog(page), {
            error: "Сначала нажми «Открыть демку» в её колонке и дождись загрузки в CS2.",
            command: playLines.join("\n"),
          });
          await page.click("#command-copy");
          await waitForText(page, "#command-copy", "Скопировано");
          assert.equal(await page.evaluate(() => navigator.clipboard.readText()), playLines.join("\n"));
          await screenshot(page, "09-open-first");
          await page.keyboard.press("Escape");
          await page.waitForSelector("#command-dialog", { state: "hidden" });
          assert.deepEqual(game.typed(), [], "nothing reaches the game before the demo is opened");

          // Opening, then playing: the lines arrive in the game's console.
          await column(page, "a.dem").locator(".demo-actions [data-game]").click();
          await waitForStatus(page, "Команда открытия отправлена в CS2");
          assert.equal(await column(page, "a.dem").locator("[data-demo-state]").textContent(), "Открытие отправлено");
          assert.equal(await column(page, "b.dem").locator("[data-demo-state]").textContent(), "");
          assert.deepEqual(await game.typedAtLeast(2), ["[console]", openLine]);
          // The label outlives filter changes.
          await page.click('#filters [data-filter="teamkill"]');
          await page.click('#filters [data-filter="all"]');
          assert.equal(await column(page, "a.dem").locator("[data-demo-state]").textContent(), "Открытие отправлено");
          await anna.locator(".play").click();
          await waitForStatus(page, "Команды перехода отправлены в CS2");
          assert.deepEqual(await game.typedAtLeast(5), ["[console]", openLine, "[console]", ...playLines]);
          assert.equal(await page.locator("[data-game]:disabled").count(), 0);

          // Another game window: the demo must be opened again. (The new
          // game starts before the old one ends; the X server may hand a
          // later client the window number of one that has gone.)
          const old = game;
          game = await startGame(display, log + "-2");
          await old.stop();
          await anna.locator(".play").click();
          assert.deepEqual(await commandDialog(page), {
            error: "Окно CS2 изменилось. Снова открой демку из её колонки.",
            command: playLines.join("\n"),
          });
          await closeCommandDialog(page);
          assert.deepEqual(game.typed(), []);
          assert.equal(await column(page, "a.dem").locator("[data-demo-state]").textContent(), "Открытие отправлено");
        },
        { env: { DISPLAY: display.name } },
      );
    } finally {
      await game?.stop();
      display.stop();
    }
  });
});

describe("cleanup", () => {
  async function openCleanup(page) {
    await page.click("#demo-cleanup-open");
    await page.waitForSelector("#demo-cleanup[open]");
    await page.waitForFunction(() => document.querySelector("#demo-cleanup-summary").textContent !== "Проверяю папку CS2…");
    await page.waitForFunction(() => !document.querySelector("#demo-cleanup-open").disabled);
  }

  async function closeCleanup(page) {
    await page.click("#demo-cleanup-close");
    await page.waitForSelector("#demo-cleanup", { state: "hidden" });
  }

  async function newSession(page, program) {
    await page.goto(program.address);
    await page.click("#session-new");
    await page.waitForSelector("#sessions", { state: "hidden" });
  }

  test("deletes exactly the listed demos of the CS2 folder", async () => {
    const root = scratch("steam");
    const { home, demoFolder } = standInSteam(root);
    const inFolder = (name) => path.join(demoFolder, name);
    fs.writeFileSync(inFolder("B.dem"), "b");
    fs.writeFileSync(inFolder("a.DEM"), "a");
    fs.writeFileSync(inFolder("c.dem.bak"), "kept");
    fs.mkdirSync(inFolder("x.dem"));
    fs.writeFileSync(inFolder("x.dem/inner.dem"), "kept");
    const outside = path.join(root, "outside.dem");
    fs.writeFileSync(outside, "kept");
    fs.symlinkSync(outside, inFolder("link.dem"));

    await withPage(
      async (page, program) => {
        await newSession(page, program);
        await openCleanup(page);
        assert.equal(await page.textContent("#demo-cleanup-summary"), "Будут удалены все .dem-файлы из папки CS2 (2).");
        assert.equal(await page.textContent("#demo-cleanup-folder"), demoFolder);
        await page.click("#demo-cleanup-details summary");
        assert.deepEqual(await page.locator("#demo-cleanup-list li").allTextContents(), ["B.dem", "a.DEM"]);
        assert.equal(await page.isVisible("#demo-cleanup-note"), true);
        assert.equal(await page.textContent("#demo-cleanup-close"), "Отмена");
        await screenshot(page, "10-cleanup-plan");

        // Two quick clicks send the token once.
        const deletions = countRequests(page, "/api/demo-cleanup");
        await clickTwiceAtOnce(page.locator("#demo-cleanup-confirm"));
        await waitForText(page, "#demo-cleanup-summary", "Удалено файлов: 2.");
        assert.equal(deletions(), 1);
        assert.equal(await page.isHidden("#demo-cleanup-error"), true);
        assert.equal(await page.isHidden("#demo-cleanup-details"), true);
        assert.equal(await page.textContent("#demo-cleanup-close"), "Закрыть");
        assert.equal(await page.evaluate(() => document.activeElement.id), "demo-cleanup-close");

        assert.deepEqual(fs.readdirSync(demoFolder).sort(), ["c.dem.bak", "gameinfo.gi", "link.dem", "x.dem"]);
        assert.equal(fs.lstatSync(inFolder("link.dem")).isSymbolicLink(), true);
        assert.equal(fs.readFileSync(inFolder("x.dem/inner.dem"), "utf8"), "kept");
        assert.equal(fs.readFileSync(outside, "utf8"), "kept");
        await closeCleanup(page);

        // Nothing left to delete.
        await openCleanup(page);
        assert.equal(await page.textContent("#demo-cleanup-summary"), "В папке CS2 уже нет .dem-файлов.");
        assert.equal(await page.textContent("#demo-cleanup-close"), "Закрыть");
        assert.equal(await page.isDisabled("#demo-cleanup-confirm"), true);
        assert.equal(await page.isHidden("#demo-cleanup-details"), true);
        await closeCleanup(page);

        // A demo added after the preview makes the plan stale: nothing goes.
        fs.writeFileSync(inFolder("new.dem"), "n");
        await openCleanup(page);
        assert.equal(await page.textContent("#demo-cleanup-summary"), "Будут удалены все .dem-файлы из папки CS2 (1).");
        fs.writeFileSync(inFolder("later.dem"), "l");
        await page.click("#demo-cleanup-confirm");
        await waitForText(
          page,
          "#demo-cleanup-summary",
          "Список демок изменился. Открой окно очистки заново и проверь новый список.",
        );
        assert.equal(await page.textContent("#demo-cleanup-close"), "Закрыть");
        assert.equal(await page.isDisabled("#demo-cleanup-confirm"), true);
        assert.deepEqual(fs.readdirSync(demoFolder).filter((name) => name.endsWith(".dem")).sort(), [
          "later.dem",
          "link.dem",
          "new.dem",
          "x.dem",
        ]);
        await closeCleanup(page);

        // Files the program could not delete are named under the summary.
        await openCleanup(page);
        await page.route("**/api/demo-cleanup", (route) =>
          route.fulfill({
            contentType: "application/json; charset=utf-8",
            body: JSON.stringify({ deleted: 0, failed: ["later.dem", "new.dem"] }),
          }),
        );
        await page.click("#demo-cleanup-confirm");
        await waitForText(page, "#demo-cleanup-summary", "Удалено файлов: 0.");
        assert.equal(await page.textContent("#demo-cleanup-error"), "Не удалось удалить (2): later.dem, new.dem");
        await closeCleanup(page);
      },
      { env: { HOME: home } },
    );
  });

  // The dialog shows the program's own message for a CS2 folder it cannot
  // find, and offers nothing to confirm.
  for (const [name, setUp, message] of [
    ["no Steam library", (root) => fs.mkdirSync(path.join(root, "home")), "Steam не сообщил путь к установленной CS2."],
    ["an installation without the game", (root) => standInSteam(root, { game: false }), "Папка установленной CS2 недоступна."],
  ]) {
    test(`a CS2 folder it cannot use: ${name}`, async () => {
      const root = scratch("steam");
      setUp(root);
      await withPage(
        async (page, program) => {
          await newSession(page, program);
          await openCleanup(page);
          assert.equal(await page.textContent("#demo-cleanup-summary"), message);
          assert.equal(await page.isDisabled("#demo-cleanup-confirm"), true);
          assert.equal(await page.isHidden("#demo-cleanup-folder"), true);
          assert.equal(await page.isHidden("#demo-cleanup-details"), true);
          await closeCleanup(page);
        },
        { env: { HOME: path.join(root, "home") } },
      );
    });
  }
});

describe("export", () => {
  test("the program's refusal reaches the status line as it is", async () => {
    await withPage(async (page, program, openTab) => {
      await sessionWithOneStar(page, program);

      // The star is taken away in another tab; this one still offers export.
      const other = await openTab();
      await other.goto(program.address);
      await other.click("#session-resume");
      await waitForStatus(other, summaryText(1, 1, 1));
      await card(other, "a.dem", "Anna", 1).locator(".star").click();
      await other.waitForFunction(() => document.querySelector("#favorite-count").textContent === "0");
      assert.deepEqual(await other.problems(), []);
      await other.close();

      await watchStatus(page);
      await page.click("#export");
      await page.waitForFunction(() => !document.querySelector("#export").disabled && window.__statusSeen.length > 0);
      const refusal = { text: "Отметь хотя бы один момент звездой.", error: true };
      const seen = await statusSeen(page);
      assert.ok(seen.some((shown) => shown.text === refusal.text && shown.error), JSON.stringify(seen));
    });
  });

  // The window's save dialog cannot be driven from the browser; these are
  // the answers the program gives in window mode, fed to the page.
  test("the answers of the window's save dialog", async () => {
    await withPage(async (page, program) => {
      await sessionWithOneStar(page, program);
      const summary = summaryText(1, 1, 1);
      const downloads = [];
      page.on("download", (download) => downloads.push(download));

      // A cancelled dialog leaves the status line as it was.
      for (const { answer, status, error } of [
        { answer: { path: "" }, status: summary },
        { answer: { path: "/home/player/CS2-moments-0001.txt" }, status: "Отчёт сохранён · /home/player/CS2-moments-0001.txt" },
        {
          answer: { error: "Не удалось сохранить отчёт: Отказано в доступе" },
          status: "Не удалось сохранить отчёт: Отказано в доступе",
          error: true,
        },
      ]) {
        await page.route("**/api/export", (route) =>
          route.fulfill({
            status: answer.error ? 400 : 200,
            contentType: "application/json; charset=utf-8",
            body: JSON.stringify(answer),
          }),
        );
        await watchStatus(page);
        await page.click("#export");
        await page.waitForFunction(() => !document.querySelector("#export").disabled);
        const seen = await statusSeen(page);
        const wanted = { text: status, error: Boolean(error) };
        if (answer.path === "") assert.ok(seen.every((shown) => shown.text === summary && !shown.error), JSON.stringify(seen));
        else assert.ok(seen.some((shown) => shown.text === wanted.text && shown.error === wanted.error), JSON.stringify(seen));
        assert.equal(downloads.length, 0, "nothing is downloaded in window mode");
        await page.unroute("**/api/export");
      }
    });
  });
});
