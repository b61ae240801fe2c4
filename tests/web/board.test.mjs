// The page on big folders: the ranked list of the best moments across the
// folder's demos, the progress of the analyses, and a board of a few
// hundred demos of which only what is near the screen is built.

import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { browserPages, scratch, startSession, summaryText, waitForStatus, writeFixture } from "./harness.mjs";

const withPage = browserPages();

// The ranked list's cards as "Player-round-demo".
function rankedCards(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#best-list article.card")].map(
      (card) =>
        card.querySelector(".card-player-name").textContent +
        "-" +
        card.querySelector(".round-tag").textContent.replace("Раунд ", "") +
        "-" +
        card.querySelector(".card-demo-name").textContent,
    ),
  );
}

describe("best moments", () => {
  // a and c are the same demo (tests/web/fixtures/page_filters), b another
  // (page_teams): every moment of a has its equal in c, and a's comes first.
  // Scores by hand (web/app/score.js): Anna-1 six kills at 1 s against the
  // pistol round, a headshot through smoke, a wallbang and the opening:
  // (60 + 2 + 3 + 4) x 0.7 + 4 x 5 + 2 = 70.3; Bert-3 three kills in 3 s, a
  // no-scope and one in the air, the opening: 37 + 8 + 2 = 47; Finn-2 four
  // kills 10 s apart: 40 + 2 = 42; Bert-7 a clutch against six: 30; Cleo-4
  // two AWP kills on next ticks, one blind: 24 + 4 = 28; Dora-5, Ida-9
  // (a slow wallbang pair) and b's Cleo-2 26 each; b's Anna-1 in its pistol
  // round 20; Emil-6 a knife kill and the opening: 18; Finn-8 a team kill: 1.
  const all = [
    "Anna-1-a", "Anna-1-c", "Bert-3-a", "Bert-3-c", "Finn-2-a", "Finn-2-c", "Bert-7-a", "Bert-7-c",
    "Cleo-4-a", "Cleo-4-c", "Dora-5-a", "Ida-9-a", "Cleo-2-b", "Dora-5-c", "Ida-9-c", "Anna-1-b",
    "Emil-6-a", "Emil-6-c", "Finn-8-a", "Finn-8-c",
  ];
  const cases = [
    { name: "no filter: best first, equal scores in demo order", press: [], shown: all },
    { name: "triple", press: ["3"], shown: ["Bert-3-a", "Bert-3-c"] },
    {
      name: "double",
      press: ["2"],
      shown: ["Cleo-4-a", "Cleo-4-c", "Dora-5-a", "Ida-9-a", "Cleo-2-b", "Dora-5-c", "Ida-9-c", "Anna-1-b"],
    },
    { name: "kinds by or", press: ["knife", "clutch"], shown: ["Bert-7-a", "Bert-7-c", "Emil-6-a", "Emil-6-c"] },
    { name: "wallbang", press: ["context:wallbang"], shown: ["Anna-1-a", "Anna-1-c", "Ida-9-a", "Ida-9-c"] },
    { name: "a kind and a context by and", press: ["2", "context:wallbang"], shown: ["Ida-9-a", "Ida-9-c"] },
    { name: "fast kills", press: ["fast"], shown: ["Anna-1-a", "Anna-1-c", "Bert-3-a", "Bert-3-c", "Finn-2-a", "Finn-2-c", "Cleo-4-a", "Cleo-4-c", "Dora-5-a", "Cleo-2-b", "Dora-5-c", "Anna-1-b"] },
    { name: "team kills", press: ["teamkill"], shown: ["Finn-8-a", "Finn-8-c"] },
  ];

  test("the ranked list: filters, tooltips, actions", async () => {
    const folder = scratch("demos");
    writeFixture("page_filters", path.join(folder, "a.dem"));
    writeFixture("page_teams", path.join(folder, "b.dem"));
    fs.copyFileSync(path.join(folder, "a.dem"), path.join(folder, "c.dem"));
    await withPage(async (page, program) => {
      await startSession(page, program, folder);
      await waitForStatus(page, summaryText(3, 3, 20));
      await page.click("#best-moments");
      assert.equal(await page.getAttribute("#best-moments", "aria-pressed"), "true");
      assert.equal(await page.isHidden("#board"), true);

      for (const item of cases) {
        for (const control of item.press) {
          if (control === "fast") await page.click("#fast-kills");
          else if (control.startsWith("context:")) await page.click(`#context-filters [data-context="${control.slice(8)}"]`);
          else await page.click(`#filters [data-filter="${control}"]`);
        }
        assert.deepEqual(await rankedCards(page), item.shown, item.name);
        await page.click("#filters [data-filter=all]");
      }

      // Each card names its demo and map; its tooltip gives the score.
      const first = page.locator("#best-list article.card").first();
      assert.equal(await first.getAttribute("title"), "Оценка момента: 70,3");
      assert.equal(await first.locator(".card-demo-map").textContent(), "MIRAGE");
      assert.equal(await first.locator(".card-demo-name").getAttribute("title"), "a.dem");

      // A star from the list counts and takes favourites only.
      const bert = page.locator("#best-list article.card").nth(3);
      await bert.locator(".star").click();
      await page.waitForFunction(() => document.querySelector("#favorite-count").textContent === "1");
      await page.click("#favorites-only");
      assert.deepEqual(await rankedCards(page), ["Bert-3-c"]);
      await page.click("#favorites-only");
      assert.equal(Object.keys(program.sessions().sessions[0].favorites).length, 1);

      // Hiding a demo from its card takes its moments off the list.
      await page.locator("#best-list article.card").nth(1).locator(".hide-demo").click();
      await page.waitForFunction(() => document.querySelector("#hidden-demo-count").textContent === "1");
      assert.deepEqual(
        await rankedCards(page),
        all.filter((name) => !name.endsWith("-c")),
      );

      // Off again: the board, as it was.
      await page.click("#best-moments");
      assert.equal(await page.isHidden("#best-list"), true);
      assert.equal(await page.locator("article.demo:not([hidden])").count(), 2);
    });
  });
});

describe("a board of a few hundred demos", () => {
  test("on-screen columns first, the progress line, scrolled end to end", async () => {
    const demos = 200;
    const folder = scratch("demos");
    const first = path.join(folder, "d000.dem");
    writeFixture("page_filters", first);
    for (let index = 1; index < demos; index++) {
      fs.copyFileSync(first, path.join(folder, `d${String(index).padStart(3, "0")}.dem`));
    }
    await withPage(async (page, program) => {
      const requested = [];
      page.on("request", (request) => {
        if (!request.url().endsWith("/api/analyze")) return;
        const body = JSON.parse(request.postData());
        requested.push(...(body.demos || [body.demo]));
      });
      await startSession(page, program, folder);

      // While analyses run, the progress line counts them.
      await page.waitForFunction(() => !document.querySelector("#analysis-progress").hidden);
      const line = await page.textContent("#analysis-progress-text");
      assert.match(line, /^Разбор \d+ из 200( · осталось ~\d+ (с|мин))?$/);

      // Jumped to the end at once, the last columns are asked for before
      // those in the middle.
      await page.evaluate(() => {
        const board = document.querySelector("#board");
        board.scrollLeft = board.scrollWidth;
      });
      await waitForStatus(page, summaryText(demos, demos, demos * 9));
      assert.equal(await page.isHidden("#analysis-progress"), true);
      const order = await page.evaluate(() => [...document.querySelectorAll("article.demo")].map((node) => node.dataset.demo));
      const asked = (index) => requested.indexOf(order[index]);
      assert.ok(asked(demos - 1) < asked(demos / 2), "the last column before the middle one");

      // Back to the start and across, a screen at a time: every column on
      // screen shows its analysis, and the document holds only what is near.
      await page.evaluate(() => {
        document.querySelector("#board").scrollLeft = 0;
      });
      let seen = 0;
      for (;;) {
        await page.waitForFunction(() => {
          const board = document.querySelector("#board");
          const view = board.getBoundingClientRect();
          return [...board.querySelectorAll("article.demo")]
            .filter((node) => {
              const box = node.getBoundingClientRect();
              return box.right > view.left && box.left < view.right;
            })
            .every((node) => node.querySelector(".demo-stat")?.textContent === "Раундов 9 · моментов 9");
        });
        const step = await page.evaluate(() => {
          const board = document.querySelector("#board");
          const view = board.getBoundingClientRect();
          const onScreen = [...board.querySelectorAll("article.demo")].filter((node) => {
            const box = node.getBoundingClientRect();
            return box.right > view.left && box.left < view.right;
          });
          const last = [...board.querySelectorAll("article.demo")].indexOf(onScreen.at(-1));
          const atEnd = board.scrollLeft + board.clientWidth >= board.scrollWidth - 1;
          board.scrollLeft += board.clientWidth;
          return { last, atEnd, elements: document.getElementsByTagName("*").length };
        });
        seen = Math.max(seen, step.last + 1);
        assert.ok(step.elements < 8000, `${step.elements} elements in the document`);
        if (step.atEnd) break;
      }
      assert.equal(seen, demos);
    });
  });
});
