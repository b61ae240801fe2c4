// The page in a real browser against the real program: the flows users
// live in, from the first start to filters and exports. Every test fails on
// a console error or a content-security-policy violation.

import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import {
  card,
  clickTwiceAtOnce,
  cardsOf,
  column,
  copyScenario,
  countRequests,
  browserPages,
  layoutFaults,
  lostConnection,
  scratch,
  screenshot,
  sessionWithOneStar,
  startSession,
  summaryText,
  waitForStatus,
  writeFixture,
} from "./harness.mjs";

const withPage = browserPages();

describe("start and sessions", () => {
  test("first start, a new session, a folder that fills while watched", async () => {
    const folder = scratch("demos");
    await withPage(async (page, program) => {
      await page.goto(program.address);

      // The key leaves the address bar and waits in the tab's storage.
      assert.equal(new URL(page.url()).hash, "");
      assert.equal(await page.evaluate(() => sessionStorage.getItem("kestrum-key")), program.key);

      // The sessions dialog is open and cannot be dismissed yet.
      await page.waitForSelector("#sessions[open]");
      assert.equal(await page.textContent("#last-session"), "Сохранённых сессий пока нет");
      assert.equal(await page.isDisabled("#session-resume"), true);
      assert.equal(await page.isDisabled("#session-list-button"), true);
      assert.equal(await page.isHidden("#session-close"), true, "the hidden attribute wins over display rules");
      assert.equal(await page.textContent("#board"), "CS2 Kestrum");
      for (const id of ["#folder-path", "#folder-save", "#folder-pick", "#session-switch", "#export"]) {
        assert.equal(await page.isDisabled(id), true, id + " before a session");
      }
      await page.keyboard.press("Escape");
      await page.waitForTimeout(200);
      assert.equal(await page.isVisible("#sessions"), true, "Escape closes nothing without a session");
      await screenshot(page, "01-sessions-dialog");

      await page.click("#session-new");
      await page.waitForSelector("#sessions", { state: "hidden" });
      assert.equal(await page.textContent("#session-switch"), "Сессия 0001");
      assert.equal(await page.textContent("#workspace-status"), "Выбери папку с демками");
      assert.equal(await page.textContent("#board"), "Выбери папку с демками");

      // A session without a folder waits for one: a path typed at once
      // lands in the folder field. A relative one is refused with the
      // program's own message.
      await page.keyboard.type("demos");
      assert.equal(await page.inputValue("#folder-path"), "demos");
      await page.keyboard.press("Enter");
      await waitForStatus(page, "Укажи полный путь к папке с демками.");
      assert.notEqual(await page.getAttribute("#workspace-status", "data-error"), null);

      // An empty folder, then a demo dropped into it shows up by itself.
      await page.fill("#folder-path", folder);
      await page.click("#folder-save");
      await page.waitForFunction(() => document.querySelector("#board").textContent === "В папке пока нет .dem");
      await waitForStatus(page, "Новые демки появятся здесь автоматически");
      assert.equal(await page.textContent("#folder-save"), "Сохранено");
      await page.waitForFunction(() => document.querySelector("#folder-save").textContent === "Сохранить");
      assert.deepEqual(program.sessions().folders, [folder]);

      copyScenario("full_match", folder, "match.dem");
      await waitForStatus(page, summaryText(1, 1, 48));
      const header = column(page, "match.dem").locator(".demo-header");
      assert.equal(await header.locator(".map-name").textContent(), "DUST2");
      assert.equal(await header.locator(".demo-stat").textContent(), "Раундов 24 · моментов 48");
      assert.equal(await header.locator("h2").getAttribute("class"), "demo-match");
      assert.equal(await header.locator("h2").textContent(), "Alpha vs Beta");

      copyScenario("multi_kill", folder, "second.dem");
      await waitForStatus(page, summaryText(2, 2, 49));
      assert.deepEqual(await cardsOf(page, "second.dem"), ["Anna-1"]);
      const tip = await card(page, "second.dem", "Anna", 1).locator(".frag").first().getAttribute("title");
      assert.equal(tip, "Тик 500 · Cleo · AK-47");
      assert.equal(await card(page, "second.dem", "Anna", 1).locator(".frag small").first().textContent(), "AK-47 · HS");

      // A file that is not a demo gets its error and a retry in a narrow
      // column of its own, beside full-width ones.
      fs.writeFileSync(path.join(folder, "broken.dem"), "not a demo");
      await page.waitForSelector("article.demo .column-empty button");
      const broken = column(page, "broken.dem");
      assert.equal(await broken.locator(".demo-stat").textContent(), "Ошибка разбора");
      assert.equal(await broken.locator(".demo-file").textContent(), "broken.dem");
      assert.notEqual(await broken.locator(".column-empty p").textContent(), "");
      assert.deepEqual(await broken.locator("button").allTextContents(), ["Скрыть", "Повторить"]);
      const width = (fileName) => column(page, fileName).evaluate((node) => node.getBoundingClientRect().width);
      assert.ok((await width("broken.dem")) <= 170, "a failed demo's column is narrow");
      assert.ok((await width("match.dem")) >= 285, "the others keep their width");
      await page.waitForFunction(() => document.querySelector("#workspace-status").textContent.startsWith("Демок 3"));
      fs.rmSync(path.join(folder, "broken.dem"));
      await waitForStatus(page, summaryText(2, 2, 49));

      for (const size of [
        { width: 1440, height: 900 },
        { width: 800, height: 600 },
      ]) {
        await page.setViewportSize(size);
        assert.deepEqual(await layoutFaults(page), [], `layout at ${size.width}x${size.height}`);
      }
      await page.setViewportSize({ width: 1440, height: 900 });
      await screenshot(page, "02-board");

      // Reloading without the fragment works from the stored key, and the
      // dialog now offers the session back.
      await page.goto(program.origin + "/");
      await page.waitForFunction(() => !document.querySelector("#session-resume").disabled);
      const line = await page.textContent("#last-session");
      assert.match(line, new RegExp(`^0001 · ${folder.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")} · ★ 0 · \\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d$`));
      await page.click("#session-list-button");
      assert.equal(await page.locator("#session-list button").count(), 1);
      await page.click("#session-resume");
      await waitForStatus(page, summaryText(2, 2, 49));
      assert.equal(await page.inputValue("#folder-path"), folder);

      // A second session starts in the saved folder; the list shows newest first.
      await page.click("#session-switch");
      assert.equal(await page.isVisible("#session-close"), true);
      await page.click("#session-new");
      await page.waitForFunction(() => document.querySelector("#session-switch").textContent === "Сессия 0002");
      await waitForStatus(page, summaryText(2, 2, 49));
      await page.click("#session-switch");
      await page.click("#session-list-button");
      assert.deepEqual(await page.locator("#session-list strong").allTextContents(), ["0002", "0001"]);
      await page.keyboard.press("Escape");
      await page.waitForSelector("#sessions", { state: "hidden" });
    });
  });

  test("a wrong or missing key ends in the lost-connection message", async () => {
    await withPage(
      async (page, program) => {
        await page.goto(program.origin + "/#" + "0".repeat(64));
        await page.waitForSelector("#session-error:not([hidden])");
        assert.equal(await page.textContent("#session-error"), lostConnection);

        await page.evaluate(() => sessionStorage.clear());
        await page.goto(program.origin + "/");
        await page.waitForSelector("#session-error:not([hidden])");
        assert.equal(await page.textContent("#session-error"), lostConnection);

        await page.click("#session-new");
        await page.waitForTimeout(300);
        assert.equal(await page.textContent("#session-error"), lostConnection);
        assert.equal(await page.isVisible("#sessions"), true);
      },
      { expectedStatus: [400, 403] },
    );
  });
});

describe("marks", () => {
  test("stars, crosses and ratings persist across a reload and in sessions.json", async () => {
    const folder = scratch("demos");
    copyScenario("full_match", folder, "match.dem");
    await withPage(async (page, program) => {
      await startSession(page, program, folder);
      await waitForStatus(page, summaryText(1, 1, 48));
      const ida = card(page, "match.dem", "Ida", 8);
      const jon = card(page, "match.dem", "Jon", 4);

      // Two quick clicks on a star send one request.
      const favoriteRequests = countRequests(page, "/api/favorite");
      await clickTwiceAtOnce(ida.locator(".star"));
      await page.waitForFunction(() => document.querySelector("#favorite-count").textContent === "1");
      assert.equal(favoriteRequests(), 1);
      assert.equal(await page.isDisabled("#export"), false);
      // Without filters a starred moment leads its column.
      assert.deepEqual((await cardsOf(page, "match.dem"))[0], "Ida-8");

      await jon.locator(".reject").click();
      await page.waitForFunction(() => document.querySelectorAll("article.card.rejected").length === 1);
      await jon.locator(".moment-rating").selectOption("4");
      await page.waitForFunction(() => document.querySelector("select.moment-rating.rated")?.value === "4");

      const stored = program.sessions().sessions[0];
      const idaId = await card(page, "match.dem", "Ida", 8).getAttribute("data-moment");
      const jonId = await jon.getAttribute("data-moment");
      assert.deepEqual(Object.keys(stored.favorites), [idaId]);
      assert.equal(stored.favorites[idaId].moment.player, "Ida");
      assert.deepEqual(stored.rejected, { [jonId]: true });
      assert.deepEqual(stored.ratings, { [jonId]: 4 });

      await page.reload();
      await page.click("#session-resume");
      await waitForStatus(page, summaryText(1, 1, 48));
      assert.equal(await card(page, "match.dem", "Ida", 8).locator(".star").getAttribute("aria-pressed"), "true");
      assert.equal(await card(page, "match.dem", "Ida", 8).locator(".star").textContent(), "★");
      assert.equal(await jon.getAttribute("class"), "card rejected");
      assert.equal(await jon.locator(".reject").getAttribute("title"), "Снять отметку плохого момента");
      assert.equal(await jon.locator(".moment-rating").inputValue(), "4");
      assert.equal(await page.textContent("#favorite-count"), "1");

      // Clearing marks removes them from the file again.
      await card(page, "match.dem", "Ida", 8).locator(".star").click();
      await page.waitForFunction(() => document.querySelector("#favorite-count").textContent === "0");
      await jon.locator(".reject").click();
      await page.waitForFunction(() => document.querySelectorAll("article.card.rejected").length === 0);
      await screenshot(page, "03-marks");
      await jon.locator(".moment-rating").selectOption("0");
      await page.waitForFunction(() => document.querySelectorAll("select.moment-rating.rated").length === 0);
      const cleared = program.sessions().sessions[0];
      assert.deepEqual(cleared.favorites, {});
      assert.deepEqual(cleared.rejected ?? {}, {});
      assert.deepEqual(cleared.ratings ?? {}, {});
      assert.equal(await page.isDisabled("#export"), true);

      // A refused rating snaps back: the demo has gone from the folder.
      await jon.locator(".moment-rating").selectOption("3");
      await page.waitForFunction(() => document.querySelector("select.moment-rating.rated")?.value === "3");
      // Folder scans wait meanwhile: one would take the column away first.
      let releaseScans;
      const scansHeld = new Promise((resolve) => (releaseScans = resolve));
      await page.route("**/api/sources", async (route) => {
        await scansHeld;
        await route.continue().catch(() => {});
      });
      fs.rmSync(path.join(folder, "match.dem"));
      await jon.locator(".moment-rating").selectOption("5");
      await waitForStatus(page, "Демка изменилась или больше не в этой папке. Обнови список.");
      await page.waitForFunction(() => document.querySelector("select.moment-rating.rated")?.value === "3");
      releaseScans();
    });
  });

  // Entering a session draws the cards anew while a mark's request may
  // still be out; the control on the new card must come back with it.
  test("a mark in flight across entering a session leaves no control disabled", async () => {
    const folder = scratch("demos");
    copyScenario("multi_kill", folder, "a.dem");
    await withPage(async (page, program) => {
      // Two sessions on one folder, so both show the same moment.
      await startSession(page, program, folder);
      await waitForStatus(page, summaryText(1, 1, 1));
      await page.click("#session-switch");
      await page.click("#session-new");
      await page.waitForFunction(() => document.querySelector("#session-switch").textContent === "Сессия 0002");
      await waitForStatus(page, summaryText(1, 1, 1));

      async function enter(id) {
        await page.click("#session-switch");
        await page.click("#session-list-button");
        await page.locator("#session-list button", { has: page.locator("strong", { hasText: id }) }).click();
        await page.waitForFunction((wanted) => document.querySelector("#session-switch").textContent === wanted, "Сессия " + id);
        await waitForStatus(page, summaryText(1, 1, 1));
      }

      const anna = card(page, "a.dem", "Anna", 1);
      // Each mark's look: what the answered mark set when entered into the
      // same session again, what the other session holds otherwise.
      const pressed = (control) => control.getAttribute("aria-pressed");
      const marks = [
        { name: "star", command: "favorite", control: ".star", act: (control) => control.click(), shown: pressed, set: "true", unset: "false" },
        { name: "cross", command: "reject", control: ".reject", act: (control) => control.click(), shown: pressed, set: "true", unset: "false" },
        // Each row a rating the moment does not have yet, or nothing is sent.
        {
          name: "rating",
          command: "rate",
          control: ".moment-rating",
          act: (control, row) => control.selectOption(String(row + 1)),
          shown: (control) => control.inputValue(),
          set: "1",
          unset: "0",
        },
      ];
      for (const mark of marks) {
        for (const [index, [from, to]] of [
          ["0002", "0002"],
          ["0002", "0001"],
        ].entries()) {
          const row = `${mark.name} from ${from} into ${to}`;
          let release;
          const held = new Promise((resolve) => (release = resolve));
          await page.route("**/api/" + mark.command, async (route) => {
            await held;
            await route.continue();
          });
          if ((await page.textContent("#session-switch")) !== "Сессия " + from) await enter(from);
          await mark.act(anna.locator(mark.control), index);
          assert.equal(await anna.locator(mark.control).isDisabled(), true, row + ": disabled while sent");
          await enter(to);
          const answered = page.waitForResponse("**/api/" + mark.command);
          release();
          await answered;
          await page.unroute("**/api/" + mark.command);
          await page
            .waitForFunction((selector) => document.querySelector("article.card " + selector)?.disabled === false, mark.control, {
              timeout: 3000,
            })
            .catch(() => {});
          assert.equal(await anna.locator(mark.control).isDisabled(), false, row + ": enabled once answered");
          assert.equal(await mark.shown(anna.locator(mark.control)), from === to ? mark.set : mark.unset, row + ": the mark's state");
        }
      }
    });
  });

  test("hiding and restoring demos", async () => {
    const folder = scratch("demos");
    copyScenario("multi_kill", folder, "a.dem");
    copyScenario("teamkill_live", folder, "b.dem");
    await withPage(async (page, program) => {
      await startSession(page, program, folder);
      await waitForStatus(page, summaryText(2, 2, 2));
      assert.equal(await page.isHidden("#hidden-demos"), true);

      await column(page, "a.dem").locator(".hide-demo").click();
      await page.waitForSelector("#hidden-demos:not([hidden])");
      assert.equal(await page.textContent("#hidden-demo-count"), "1");
      assert.equal(await page.evaluate(() => document.activeElement.id), "hidden-demos-toggle");
      await column(page, "b.dem").locator(".hide-demo").click();
      await page.waitForFunction(() => document.querySelector("#hidden-demo-count").textContent === "2");
      await page.waitForFunction(() => document.querySelector(".board-message")?.textContent === "Все демки скрыты");
      const hidden = program.sessions().sessions[0].hiddenDemos;
      assert.equal(Object.keys(hidden).length, 2);

      await page.click("#hidden-demos-toggle");
      assert.deepEqual(await page.locator("#hidden-demo-list button").allTextContents(), ["+a", "+b"]);
      assert.equal(await page.locator("#hidden-demo-list button:disabled").count(), 0);
      assert.equal(await page.getAttribute("#hidden-demo-list button >> nth=0", "aria-label"), "Показать демку a.dem");
      await screenshot(page, "04-hidden-demos");

      // Restoring from the open menu keeps the focus in the menu.
      await page.click("#hidden-demo-list button >> nth=0");
      await page.waitForFunction(() => document.querySelector("#hidden-demo-count").textContent === "1");
      assert.equal(await page.locator(".board-message").count(), 0);
      assert.equal(await column(page, "a.dem").isVisible(), true);
      assert.equal(await page.evaluate(() => document.activeElement.textContent), "+b");

      // Escape closes the menu and returns to its summary.
      await page.keyboard.press("Escape");
      assert.equal(await page.getAttribute("#hidden-demos", "open"), null);
      assert.equal(await page.evaluate(() => document.activeElement.id), "hidden-demos-toggle");

      await page.reload();
      await page.click("#session-resume");
      await waitForStatus(page, summaryText(2, 2, 2));
      assert.equal(await column(page, "b.dem").isVisible(), false);
      assert.equal(await page.textContent("#hidden-demo-count"), "1");
      assert.equal(Object.keys(program.sessions().sessions[0].hiddenDemos).length, 1);
    });
  });
});

describe("filters", () => {
  // Demo 1 holds one moment of each kind and kills of each context
  // (tests/web/fixtures); demo 2 the team NAVI under its other name and a
  // third team.
  const all = ["Emil-6", "Anna-1", "Finn-2", "Bert-3", "Cleo-4", "Dora-5", "Ida-9", "Bert-7", "Finn-8"];
  const cases = [
    { name: "no filter", steps: [], shown: all, pressed: ["all"] },
    { name: "knife", steps: [["kind", "knife"]], shown: ["Emil-6"] },
    { name: "ace takes six kills", steps: [["kind", "5"]], shown: ["Anna-1"] },
    { name: "quadra", steps: [["kind", "4"]], shown: ["Finn-2"] },
    { name: "triple hides the quadra", steps: [["kind", "3"]], shown: ["Bert-3"] },
    { name: "double", steps: [["kind", "2"]], shown: ["Cleo-4", "Dora-5", "Ida-9"] },
    { name: "clutch", steps: [["kind", "clutch"]], shown: ["Bert-7"] },
    { name: "collateral: AWP kills on one tick only", steps: [["kind", "collateral"]], shown: ["Bert-3"] },
    { name: "team kill", steps: [["kind", "teamkill"]], shown: ["Finn-8"] },
    {
      name: "kinds combine by or",
      steps: [["kind", "3"], ["kind", "knife"]],
      shown: ["Emil-6", "Bert-3"],
      pressed: ["knife", "3"],
    },
    { name: "pressing a kind twice releases it", steps: [["kind", "3"], ["kind", "3"]], shown: all, pressed: ["all"] },
    {
      name: "fast kills at 15 s need two kills",
      steps: [["fast"]],
      shown: ["Anna-1", "Finn-2", "Bert-3", "Cleo-4", "Dora-5"],
    },
    { name: "a gap equal to the limit passes", steps: [["type", "10"]], shown: ["Anna-1", "Finn-2", "Bert-3", "Cleo-4", "Dora-5"] },
    {
      name: "typed 7,5 turns the filter on",
      steps: [["type", "7,5"]],
      shown: ["Anna-1", "Bert-3", "Cleo-4", "Dora-5"],
      pressed: ["fast-kills"],
    },
    { name: "limit 0 keeps kills on one tick", steps: [["type", "0"]], shown: ["Dora-5"] },
    {
      name: "fast and a kind combine by and",
      steps: [["kind", "2"], ["fast"]],
      shown: ["Cleo-4", "Dora-5"],
      pressed: ["2", "fast-kills"],
    },
    {
      name: "all clears kinds and fast kills",
      steps: [["kind", "2"], ["fast"], ["kind", "all"]],
      shown: all,
      pressed: ["all"],
    },
    { name: "favourites only", steps: [["star", "Ida-9"], ["favorites"]], shown: ["Ida-9"] },
    {
      name: "starred first without filters",
      steps: [["star", "Ida-9"]],
      shown: ["Ida-9", "Emil-6", "Anna-1", "Finn-2", "Bert-3", "Cleo-4", "Dora-5", "Bert-7", "Finn-8"],
    },
    { name: "starred keep their place under a filter", steps: [["star", "Ida-9"], ["kind", "2"]], shown: ["Cleo-4", "Dora-5", "Ida-9"] },
    { name: "a team unchecked", steps: [["team", "NAVI"]], shown: ["Finn-2", "Ida-9", "Finn-8"], second: ["Cleo-2"] },
    { name: "wallbang", steps: [["context", "wallbang"]], shown: ["Anna-1", "Ida-9"], pressed: ["wallbang"] },
    { name: "no-scope only with a scope", steps: [["context", "noscope"]], shown: ["Bert-3"] },
    { name: "through smoke", steps: [["context", "smoke"]], shown: ["Anna-1"] },
    { name: "blind", steps: [["context", "blind"]], shown: ["Cleo-4"] },
    { name: "in the air, a team kill too", steps: [["context", "air"]], shown: ["Bert-3", "Finn-8"] },
    { name: "opening", steps: [["context", "opening"]], shown: ["Emil-6", "Anna-1", "Finn-2", "Bert-3", "Dora-5", "Ida-9"] },
    {
      name: "contexts combine by or",
      steps: [["context", "wallbang"], ["context", "blind"]],
      shown: ["Anna-1", "Cleo-4", "Ida-9"],
      pressed: ["wallbang", "blind"],
    },
    { name: "a context and a kind combine by and", steps: [["kind", "2"], ["context", "wallbang"]], shown: ["Ida-9"], pressed: ["2", "wallbang"] },
    {
      name: "a context and favourites only combine by and",
      steps: [["star", "Anna-1"], ["star", "Cleo-4"], ["favorites"], ["context", "wallbang"]],
      shown: ["Anna-1"],
    },
    {
      name: "a pressed context leaves starred in their place",
      steps: [["star", "Ida-9"], ["context", "opening"]],
      shown: ["Emil-6", "Anna-1", "Finn-2", "Bert-3", "Dora-5", "Ida-9"],
    },
    {
      name: "all clears contexts too",
      steps: [["context", "air"], ["kind", "2"], ["kind", "all"]],
      shown: all,
      pressed: ["all"],
    },
    {
      name: "a weapon unchecked hides moments without a kept weapon",
      steps: [["weapon", "AK-47"]],
      shown: ["Emil-6", "Bert-3", "Cleo-4", "Finn-8"],
      second: [],
    },
    { name: "a weapon and a context combine by and", steps: [["weapon", "AWP"], ["context", "noscope"]], shown: ["Bert-3"] },
    {
      name: "all keeps favourites only and team exclusions",
      steps: [["star", "Ida-9"], ["star", "Emil-6"], ["favorites"], ["team", "FaZe Clan"], ["kind", "knife"], ["kind", "all"]],
      shown: ["Emil-6"],
      pressed: ["all", "favorites-only"],
    },
  ];

  test("every filter case", async () => {
    const folder = scratch("demos");
    writeFixture("page_filters", path.join(folder, "1-filters.dem"));
    writeFixture("page_teams", path.join(folder, "2-teams.dem"));
    await withPage(async (page, program) => {
      await startSession(page, program, folder);
      await waitForStatus(page, summaryText(2, 2, 11));

      // The team list: NAVI and Natus Vincere are one team, named as the
      // first column names it.
      await page.click("#team-filter-toggle");
      assert.deepEqual(await page.locator(".team-filter-option").allTextContents(), ["FaZe Clan", "NAVI", "Vitality"]);
      assert.equal(await page.locator(".team-filter-option img.team-logo").count(), 3);
      await page.click("#team-filter-toggle");

      // The weapon list: every weapon of the board's kills, with the number
      // of moments that used it.
      await page.click("#weapon-filter-toggle");
      const weapons = await page
        .locator(".weapon-filter-option")
        .evaluateAll((rows) => rows.map((row) => row.querySelector("span").textContent + " " + row.querySelector("small").textContent));
      assert.deepEqual(weapons, ["AK-47 7", "AWP 2", "Glock-18 1", "Knife 1"]);
      await page.click("#weapon-filter-toggle");

      // A card's kill context: tags after the weapon, the distance in the
      // row's tooltip (none past a kilometre), the moment's length (kills
      // one tick apart too quick for tenths) and its opening of the round.
      const cleo = card(page, "1-filters.dem", "Cleo", "4");
      assert.deepEqual(await cleo.locator(".frag small").allTextContents(), ["AWP", "AWP вслепую"]);
      assert.equal(await cleo.locator(".frag").nth(0).getAttribute("title"), "Тик 4500 · Finn · AWP");
      assert.equal(await cleo.locator(".frag").nth(1).getAttribute("title"), "Тик 4501 · Gust · AWP · 31,4 м");
      assert.deepEqual(await cleo.locator(".card-meta .tag").allTextContents(), ["2K", "за <0,1 с"]);
      assert.deepEqual(await card(page, "1-filters.dem", "Bert", "3").locator(".kill-tag").allTextContents(), ["без прицела", "в воздухе"]);
      const anna = card(page, "1-filters.dem", "Anna", "1");
      assert.deepEqual(await anna.locator(".kill-tag").allTextContents(), ["прострел", "сквозь дым"]);
      assert.deepEqual(await anna.locator(".card-meta .tag").allTextContents(), ["6K", "за 5,0 с", "Открытие"]);

      // Back to no filter at all, with nothing starred.
      const reset = async (starred) => {
        await page.fill("#fast-gap", "15");
        await page.click("#board");
        await page.click("#filters [data-filter=all]");
        if ((await page.getAttribute("#favorites-only", "aria-pressed")) === "true") await page.click("#favorites-only");
        for (const list of ["team", "weapon"]) {
          if (await page.isDisabled(`#${list}-filter-reset`)) continue;
          await page.click(`#${list}-filter-toggle`);
          await page.click(`#${list}-filter-reset`);
          await page.click(`#${list}-filter-toggle`);
        }
        for (const value of starred) {
          const [player, round] = value.split("-");
          await card(page, "1-filters.dem", player, round).locator(".star").click();
        }
        await page.waitForFunction(() => document.querySelector("#favorite-count").textContent === "0");
      };

      for (const item of cases) {
        for (const [action, value] of item.steps) {
          if (action === "kind") await page.click(`#filters [data-filter="${value}"]`);
          if (action === "context") await page.click(`#context-filters [data-context="${value}"]`);
          if (action === "fast") await page.click("#fast-kills");
          if (action === "favorites") await page.click("#favorites-only");
          if (action === "type") await page.fill("#fast-gap", value);
          if (action === "star") {
            const [player, round] = value.split("-");
            const count = Number(await page.textContent("#favorite-count"));
            await card(page, "1-filters.dem", player, round).locator(".star").click();
            await page.waitForFunction((n) => document.querySelector("#favorite-count").textContent === String(n), count + 1);
          }
          if (action === "team") {
            await page.click("#team-filter-toggle");
            await page.locator(".team-filter-option", { hasText: value }).locator("input").uncheck();
            await page.click("#team-filter-toggle");
          }
          if (action === "weapon") {
            await page.click("#weapon-filter-toggle");
            await page.locator("#weapon-filter-list input").and(page.locator(`[value="${value}"]`)).uncheck();
            await page.click("#weapon-filter-toggle");
          }
        }
        assert.deepEqual(await cardsOf(page, "1-filters.dem"), item.shown, item.name);
        if (item.second) assert.deepEqual(await cardsOf(page, "2-teams.dem"), item.second, item.name);
        if (item.pressed) {
          const pressed = await page
            .locator('.filter-row [aria-pressed="true"]')
            .evaluateAll((nodes) => nodes.map((node) => node.dataset.filter || node.dataset.context || node.id));
          assert.deepEqual(pressed, item.pressed, item.name + ": pressed buttons");
        }
        await reset(item.steps.filter(([action]) => action === "star").map(([, value]) => value));
      }

      // The filter with nothing to show says so.
      await page.click("#filters [data-filter=teamkill]");
      assert.equal(await column(page, "2-teams.dem").locator(".column-empty").textContent(), "Моментов по этому фильтру нет.");
      await page.click("#filters [data-filter=all]");

      // The team filter's count, reset and outside click.
      await page.click("#team-filter-toggle");
      await page.locator(".team-filter-option", { hasText: "Vitality" }).locator("input").uncheck();
      assert.equal(await page.textContent("#team-filter-count"), "2/3");
      assert.equal(await page.getAttribute("#team-filter", "class"), "team-filter filtered");
      await screenshot(page, "05-team-filter");
      await page.click("#team-filter-reset");
      assert.equal(await page.isHidden("#team-filter-count"), true);
      assert.equal(await page.isDisabled("#team-filter-reset"), true);
      await page.click("#board");
      assert.equal(await page.getAttribute("#team-filter", "open"), null);
    });
  });

  test("the seconds field and the wheel", async () => {
    const folder = scratch("demos");
    writeFixture("page_filters", path.join(folder, "1-filters.dem"));
    await withPage(async (page, program) => {
      await startSession(page, program, folder);
      await waitForStatus(page, summaryText(1, 1, 9));
      const fastShown = ["Anna-1", "Finn-2", "Bert-3", "Cleo-4", "Dora-5"];

      // Typing: a bad number is marked and changes nothing; leaving the
      // field shows the limit again.
      await page.fill("#fast-gap", "7.5");
      assert.deepEqual(await cardsOf(page, "1-filters.dem"), ["Anna-1", "Bert-3", "Cleo-4", "Dora-5"]);
      await page.fill("#fast-gap", "7.5.1");
      assert.equal(await page.getAttribute("#fast-gap", "aria-invalid"), "true");
      assert.deepEqual(await cardsOf(page, "1-filters.dem"), ["Anna-1", "Bert-3", "Cleo-4", "Dora-5"]);
      await page.click("#board");
      assert.equal(await page.inputValue("#fast-gap"), "7.5");
      assert.equal(await page.getAttribute("#fast-gap", "aria-invalid"), null);

      // The wheel opens on the nearest row but leaves the limit alone.
      await page.click("#fast-gap-toggle");
      assert.equal(await page.getAttribute("#fast-gap-toggle", "aria-expanded"), "true");
      assert.equal(await page.evaluate(() => document.activeElement.id), "fast-gap-wheel");
      assert.equal(await page.getAttribute("#fast-gap-wheel", "aria-activedescendant"), "fast-gap-8");
      assert.equal(await page.locator("#fast-gap-wheel [role=option]").count(), 121);
      await page.waitForTimeout(300);
      assert.equal(await page.inputValue("#fast-gap"), "7.5");
      await screenshot(page, "06-wheel");

      // Keys: Home, Up clamps at 0, Down, End.
      const selected = () => page.getAttribute("#fast-gap-wheel", "aria-activedescendant");
      await page.keyboard.press("Home");
      assert.equal(await page.inputValue("#fast-gap"), "0");
      assert.deepEqual(await cardsOf(page, "1-filters.dem"), ["Dora-5"]);
      await page.keyboard.press("ArrowUp");
      assert.equal(await selected(), "fast-gap-0");
      await page.keyboard.press("ArrowDown");
      assert.equal(await page.inputValue("#fast-gap"), "1");
      assert.deepEqual(await cardsOf(page, "1-filters.dem"), ["Anna-1", "Cleo-4", "Dora-5"]);
      await page.keyboard.press("End");
      assert.equal(await selected(), "fast-gap-120");
      assert.deepEqual(await cardsOf(page, "1-filters.dem"), [...fastShown, "Ida-9"]);

      // A click on a row chooses it.
      await page.keyboard.press("Home");
      await page.waitForTimeout(200);
      await page.click("#fast-gap-2");
      assert.equal(await page.inputValue("#fast-gap"), "2");

      // Scrolling settles on the row at the centre.
      const box = await page.locator("#fast-gap-wheel").boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.wheel(0, 28 * 10);
      await page.waitForFunction(() => document.querySelector("#fast-gap").value !== "2");
      await page.waitForTimeout(400);
      const settled = Number(await page.inputValue("#fast-gap"));
      assert.ok(settled > 2 && settled <= 13, `settled on ${settled}`);
      assert.equal(await selected(), "fast-gap-" + settled);

      // Dragging: below 4 px nothing moves; past that the wheel follows
      // the pointer and chooses the row at the centre on release.
      const start = Number(await page.inputValue("#fast-gap"));
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 2);
      assert.equal(await page.getAttribute("#fast-gap-wheel", "class"), "fast-gap-wheel");
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 30, { steps: 3 });
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 56, { steps: 3 });
      assert.equal(await page.getAttribute("#fast-gap-wheel", "class"), "fast-gap-wheel dragging");
      await page.mouse.up();
      assert.equal(await page.getAttribute("#fast-gap-wheel", "class"), "fast-gap-wheel");
      await page.waitForTimeout(300);
      assert.equal(await page.inputValue("#fast-gap"), String(start + 2));

      // Enter closes the panel and returns to the toggle; so does Escape.
      await page.focus("#fast-gap-wheel");
      await page.keyboard.press("Enter");
      assert.equal(await page.isHidden("#fast-gap-panel"), true);
      assert.equal(await page.evaluate(() => document.activeElement.id), "fast-gap-toggle");
      await page.click("#fast-gap-toggle");
      await page.keyboard.press("Escape");
      assert.equal(await page.isHidden("#fast-gap-panel"), true);
      assert.equal(await page.evaluate(() => document.activeElement.id), "fast-gap-toggle");
      await page.click("#fast-gap-toggle");
      await page.click("#board");
      assert.equal(await page.isHidden("#fast-gap-panel"), true);

      // Setting the limit always turns the filter on.
      await page.click("#fast-kills");
      assert.equal(await page.getAttribute("#fast-kills", "aria-pressed"), "false");
      await page.fill("#fast-gap", "15");
      assert.equal(await page.getAttribute("#fast-kills", "aria-pressed"), "true");
      assert.deepEqual(await cardsOf(page, "1-filters.dem"), fastShown);
    });
  });
});

describe("actions", () => {
  test("export downloads the exact report", async () => {
    await withPage(async (page, program) => {
      await sessionWithOneStar(page, program);

      // The program's own answer, asked for directly (an export changes
      // nothing); the page must save exactly this text, or show the refusal.
      const answer = await fetch(program.origin + "/api/export", {
        method: "POST",
        headers: { "X-Kestrum-Key": program.key, "Content-Type": "application/json" },
        body: JSON.stringify({ session: "0001" }),
      }).then((response) => response.json());
      if (answer.error) {
        await page.click("#export");
        await waitForStatus(page, answer.error);
      } else {
        const [download] = await Promise.all([page.waitForEvent("download"), page.click("#export")]);
        assert.equal(answer.filename, "CS2-moments-0001.txt");
        assert.equal(download.suggestedFilename(), answer.filename);
        assert.equal(fs.readFileSync(await download.path(), "utf8"), answer.text);
        assert.ok(answer.text.includes("Anna"), "the report names the starred player");
      }
      assert.equal(await page.isDisabled("#export"), false);
    });
  });

  test("a refused game command: status line or the command dialog", async () => {
    const folder = scratch("demos");
    copyScenario("multi_kill", folder, "a.dem");
    await withPage(async (page, program) => {
      await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: program.origin });
      await startSession(page, program, folder);
      await waitForStatus(page, summaryText(1, 1, 1));

      // The program's own refusal, whatever it is today, reaches the status
      // line as an error, and every game button comes back.
      await card(page, "a.dem", "Anna", 1).locator(".play").click();
      await page.waitForFunction(
        () => "error" in document.querySelector("#workspace-status").dataset || document.querySelector("#command-dialog").open,
      );
      if (await page.isVisible("#command-dialog")) await page.keyboard.press("Escape");
      else assert.ok((await page.textContent("#workspace-status")).length > 0);
      assert.equal(await page.locator("[data-game]:disabled").count(), 0);

      // A refusal that carries the console text opens the command dialog.
      const lines = 'playdemo "a.dem"\ndemo_gototick 180';
      let release;
      const held = new Promise((resolve) => (release = resolve));
      await page.route("**/api/play", async (route) => {
        await held;
        await route.fulfill({
          status: 400,
          contentType: "application/json; charset=utf-8",
          body: JSON.stringify({ command: lines, error: "Сначала открой демку." }),
        });
      });
      await card(page, "a.dem", "Anna", 1).locator(".play").click();
      // While the command is in flight every game control waits.
      await page.waitForFunction(() => [...document.querySelectorAll("[data-game]")].every((node) => node.disabled));
      release();
      await page.waitForSelector("#command-dialog[open]");
      assert.equal(await page.textContent("#command-error"), "Сначала открой демку.");
      assert.equal(await page.inputValue("#command-text"), lines);
      await page.click("#command-copy");
      await page.waitForFunction(() => document.querySelector("#command-copy").textContent === "Скопировано");
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), lines);
      await screenshot(page, "07-command-dialog");
      await page.keyboard.press("Escape");
      await page.waitForSelector("#command-dialog", { state: "hidden" });
      assert.equal(await page.locator("[data-game]:disabled").count(), 0);
    });
  });

  test("the cleanup and update dialogs show the program's answers", async () => {
    await withPage(async (page, program) => {
      await page.goto(program.address);
      await page.click("#session-new");
      await page.waitForSelector("#sessions", { state: "hidden" });

      // Whatever the program answers about the CS2 folder reaches the
      // dialog's summary; nothing can be confirmed without a plan.
      const answer = await fetch(program.origin + "/api/demo-cleanup-preview", {
        method: "POST",
        headers: { "X-Kestrum-Key": program.key, "Content-Type": "application/json" },
        body: "{}",
      }).then((response) => response.json());
      await page.click("#demo-cleanup-open");
      await page.waitForSelector("#demo-cleanup[open]");
      await page.waitForFunction(() => document.querySelector("#demo-cleanup-summary").textContent !== "Проверяю папку CS2…");
      if (answer.error) {
        assert.equal(await page.textContent("#demo-cleanup-summary"), answer.error);
        assert.equal(await page.isDisabled("#demo-cleanup-confirm"), true);
      }
      assert.equal(await page.evaluate(() => document.activeElement.id), "demo-cleanup-close");
      await screenshot(page, "08-cleanup-dialog");
      await page.click("#demo-cleanup-close");
      await page.waitForSelector("#demo-cleanup", { state: "hidden" });

      // The update check at start-up: without an update source the button
      // stays hidden; a failed check shows it with the reason inside.
      const update = await fetch(program.origin + "/api/check-update", {
        method: "POST",
        headers: { "X-Kestrum-Key": program.key, "Content-Type": "application/json" },
        body: "{}",
      }).then((response) => response.json());
      if (update.error) {
        await page.waitForSelector("#update-open:not([hidden])");
        assert.equal(await page.textContent("#update-open"), "Обновления");
        await page.click("#update-open");
        await page.waitForSelector("#update-dialog[open]");
        await page.waitForFunction((text) => document.querySelector("#update-status").textContent === text, update.error);
        assert.equal(await page.isHidden("#update-install"), true);
        await page.click("#update-close");
      } else if (!update.enabled) {
        assert.equal(await page.isHidden("#update-open"), true);
      }
    });
  });
});
