// The page in English and in Russian: the language the browser asks for,
// the main flows in both as a table of texts per state, the EN / RU switch
// kept across a reload, and the English layout at both window sizes.

import { describe, test } from "node:test";
import assert from "node:assert/strict";

import { browserPages, copyScenario, layoutFaults, scratch, screenshot, waitForStatus, writeFixture } from "./harness.mjs";

// The texts the page shows in each state, per language.
const languages = [
  {
    locale: "ru-RU",
    lang: "ru",
    dialog: { "#sessions-title": "Сессии", "#last-session": "Сохранённых сессий пока нет", "#session-new": "Новая сессия" },
    entered: { "#session-switch": "Сессия 0001", "#workspace-status": "Выбери папку с демками", "#folder-save": "Сохранить" },
    folderError: "Укажи полный путь к папке с демками.",
    summary: "Демок 1 · разобрано 1/1 · моментов 1",
    board: { ".demo-stat": "Раундов 1 · моментов 1", ".round-tag": "Раунд 1", ".tag.duration": "за 1,6 с", "#favorites-only": "☆ Избранное 1" },
    clips: {
      "#clips-title": "Записать клипы",
      "#clips-note": "Каждый момент со звездой — отдельный клип от лица игрока. Нужна CS2 с HLAE.",
      "#clips-start": "Начать",
      "label[for=clips-after]": "Секунд после последнего килла",
    },
  },
  {
    locale: "en-US",
    lang: "en",
    dialog: { "#sessions-title": "Sessions", "#last-session": "No saved sessions yet", "#session-new": "New session" },
    entered: { "#session-switch": "Session 0001", "#workspace-status": "Pick your demo folder", "#folder-save": "Save" },
    folderError: "Enter the full path of the demo folder.",
    summary: "Demos 1 · analyzed 1/1 · moments 1",
    board: { ".demo-stat": "Rounds 1 · moments 1", ".round-tag": "Round 1", ".tag.duration": "in 1.6 s", "#favorites-only": "☆ Favorites 1" },
    clips: {
      "#clips-title": "Record clips",
      "#clips-note": "Every starred moment becomes its own clip from the player's POV. Needs CS2 with HLAE.",
      "#clips-start": "Start",
      "label[for=clips-after]": "Seconds after the last kill",
    },
  },
];

async function assertTexts(page, texts, state) {
  for (const [selector, text] of Object.entries(texts)) {
    assert.equal(await page.locator(selector).first().textContent(), text, `${state}: ${selector}`);
  }
}

async function waitForLang(page, lang) {
  await page.waitForFunction((wanted) => document.documentElement.lang === wanted, lang);
}

async function waitForSaved(program, language) {
  for (let tries = 0; tries < 100 && program.sessions().language !== language; tries++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.equal(program.sessions().language, language);
}

for (const row of languages) {
  describe(`the page in a ${row.locale} browser`, () => {
    const withPage = browserPages({ locale: row.locale });

    test("sessions dialog, a new session, the folder error, the board and the clip dialog", async () => {
      const folder = scratch("demos");
      copyScenario("multi_kill", folder, "a.dem");
      await withPage(async (page, program) => {
        await page.goto(program.address);
        await page.waitForSelector("#sessions[open]");
        await waitForLang(page, row.lang);
        await assertTexts(page, row.dialog, "sessions dialog");
        await screenshot(page, `language-${row.lang}-sessions`);

        await page.click("#session-new");
        await page.waitForSelector("#sessions", { state: "hidden" });
        await assertTexts(page, row.entered, "new session");

        // A relative folder is refused by the program, in the page's language.
        await page.fill("#folder-path", "demos");
        await page.click("#folder-save");
        await waitForStatus(page, row.folderError);

        await page.fill("#folder-path", folder);
        await page.click("#folder-save");
        await waitForStatus(page, row.summary);
        await page.locator("article.card .star").first().click();
        await page.waitForFunction(() => document.querySelector("#favorite-count").textContent === "1");
        await assertTexts(page, row.board, "board");

        await page.click("#clips-open");
        await page.waitForSelector("#clips-dialog[open]");
        await assertTexts(page, row.clips, "clip dialog");
        await screenshot(page, `language-${row.lang}-clips`);
      });
    });
  });
}

describe("the language the browser asks for", () => {
  // The first of the browser's languages decides: Russian for any "ru".
  for (const [locale, lang] of [
    ["ru", "ru"],
    ["de-DE", "en"],
  ]) {
    describe(locale, () => {
      const withPage = browserPages({ locale });
      test(`gives ${lang}`, async () => {
        await withPage(async (page, program) => {
          await page.goto(program.address);
          await page.waitForSelector("#sessions[open]");
          await waitForLang(page, lang);
          const row = languages.find((entry) => entry.lang === lang);
          await assertTexts(page, row.dialog, "sessions dialog");
        });
      });
    });
  }
});

describe("the EN / RU switch", () => {
  const withPage = browserPages({ locale: "en-US" });

  test("changes the page at once, is saved, and is kept across a reload", async () => {
    const folder = scratch("demos");
    copyScenario("multi_kill", folder, "a.dem");
    await withPage(async (page, program) => {
      await page.goto(program.address);
      await page.click("#session-new");
      await page.fill("#folder-path", folder);
      await page.click("#folder-save");
      await waitForStatus(page, languages[1].summary);

      const sent = [];
      page.on("request", (request) => {
        if (request.url().includes("/api/")) sent.push(request.headers()["x-kestrum-language"]);
      });
      await page.click(".app-bar .language-switch [data-language=ru]");
      // No reload and no answer awaited: every shown text changes at once.
      const entered = { ...languages[0].entered };
      delete entered["#folder-save"]; // the save's notice may still show on it
      await assertTexts(page, { ...entered, "#workspace-status": languages[0].summary }, "after RU");
      await assertTexts(page, { ...languages[0].board, "#favorites-only": "☆ Избранное 0" }, "board after RU");
      assert.equal(await page.getAttribute("html", "lang"), "ru");
      assert.equal(await page.getAttribute(".app-bar [data-language=ru]", "aria-pressed"), "true");
      await waitForSaved(program, "ru");

      // The program's messages follow the page's language.
      await page.fill("#folder-path", "demos");
      await page.click("#folder-save");
      await waitForStatus(page, languages[0].folderError);
      assert.ok(sent.length > 0 && sent.every((language) => language === "ru"), sent.join(" "));

      // The choice wins over the browser's English after a reload, from the
      // first moment the page shows; the sessions dialog has its own switch,
      // as it keeps the header out of reach.
      await page.reload();
      await page.waitForSelector("#sessions[open]");
      assert.equal(await page.getAttribute("html", "lang"), "ru");
      assert.equal(await page.textContent("#sessions-title"), "Сессии");
      await page.click("#sessions .language-switch [data-language=en]");
      assert.equal(await page.textContent("#sessions-title"), "Sessions");
      assert.match(await page.textContent("#last-session"), /^0001 · .* · ★ 0 · /);
      await waitForSaved(program, "en");
      await page.reload();
      await page.waitForSelector("#sessions[open]");
      await waitForLang(page, "en");
      assert.equal(await page.textContent("#session-new"), "New session");
    });
  });
});

// Every shown box that its text overflows, and the header's actions on more
// than one line. Boxes that cut their text with an ellipsis on purpose, and
// scrolling lists, do not count.
async function textFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const selector = "button, summary, label, h2, h3, p, .tag, .round-tag, .kill-tag, .demo-stat, dialog";
    for (const node of document.querySelectorAll(selector)) {
      if (node.getClientRects().length === 0 || node.closest("[hidden]")) continue;
      const style = getComputedStyle(node);
      if (style.display === "inline" || style.textOverflow === "ellipsis" || /auto|scroll/.test(style.overflowX)) continue;
      if (node.scrollWidth > node.clientWidth + 1) {
        faults.push(`${node.tagName.toLowerCase()}#${node.id}.${node.className} "${node.textContent.trim().slice(0, 40)}"`);
      }
    }
    const tops = new Set();
    for (const node of document.querySelector(".actions").children) {
      if (node.getClientRects().length > 0) tops.add(Math.round(node.getBoundingClientRect().top));
    }
    if (tops.size > 1) faults.push("the header's actions take more than one line");
    return faults;
  });
}

describe("the English layout", () => {
  const withPage = browserPages({ locale: "en-US" });

  test("holds at 800×600 and 1440×900", async () => {
    const folder = scratch("demos");
    writeFixture("page_filters", folder + "/filters.dem");
    copyScenario("multi_kill", folder, "a.dem");
    copyScenario("full_match", folder, "match.dem");
    await withPage(async (page, program) => {
      await page.goto(program.address);
      await page.click("#session-new");
      await page.fill("#folder-path", folder);
      await page.click("#folder-save");
      await waitForStatus(page, "Demos 3 · analyzed 3/3 · moments 58");
      await page.locator("article.card .star").first().click();
      await page.waitForFunction(() => !document.querySelector("#clips-open").disabled);
      // The longest states: a hidden demo's menu, one player's summary line,
      // the update button.
      await page.locator("article.demo", { hasText: "a.dem" }).locator(".hide-demo").click();
      await page.waitForSelector("#hidden-demos:not([hidden])");
      await page.click("#player-filter-toggle");
      await page.locator("#player-filter-list input").first().check();
      await page.waitForSelector("#player-summary:not([hidden])");
      await page.click("#player-filter-toggle");

      for (const [width, height] of [
        [800, 600],
        [1440, 900],
      ]) {
        await page.setViewportSize({ width, height });
        await page.waitForTimeout(100);
        assert.deepEqual([...(await layoutFaults(page)), ...(await textFaults(page))], [], `board at ${width}×${height}`);
        for (const dialog of ["#session-switch", "#clips-open", "#demo-cleanup-open"]) {
          await page.click(dialog);
          await page.waitForSelector("dialog[open]");
          await page.waitForTimeout(100);
          assert.deepEqual(await textFaults(page), [], `${dialog} at ${width}×${height}`);
          await page.keyboard.press("Escape");
          await page.waitForSelector("dialog[open]", { state: "detached" });
        }
      }
      await screenshot(page, "language-en-board");
    });
  });
});
