// The player list: one entry per player over every shown demo, whatever
// names he played under; picking players narrows the board and the ranked
// list; the line above the board; the stars of what is shown, in one
// request.

import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import {
  browserPages,
  cardsOf,
  column,
  countRequests,
  scratch,
  startSession,
  summaryText,
  waitForStatus,
  writeFixture,
} from "./harness.mjs";

const withPage = browserPages();

// The entries the list shows, as "name|other names|moments".
function playerRows(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#player-filter-list .player-filter-option:not([hidden])")].map(
      (row) =>
        row.querySelector(".player-filter-name").textContent +
        "|" +
        (row.querySelector(".player-filter-others")?.textContent || "") +
        "|" +
        row.querySelector(".player-filter-moments").textContent,
    ),
  );
}

async function openList(page) {
  if ((await page.getAttribute("#player-filter", "open")) === null) await page.click("#player-filter-toggle");
}

// Ticks the entry of the player shown as `name`.
async function pick(page, name) {
  await openList(page);
  await page
    .locator("#player-filter-list .player-filter-option", {
      has: page.locator(".player-filter-name", { hasText: new RegExp(`^${name}$`) }),
    })
    .locator("input")
    .check();
}

// Each column's shown cards by round: the order is the board's business.
async function board(page) {
  const byRound = (cards) => cards.sort((x, y) => Number(x.split("-")[1]) - Number(y.split("-")[1]));
  return { a: byRound(await cardsOf(page, "a.dem")), p: byRound(await cardsOf(page, "p.dem")) };
}

// a.dem (tests/web/fixtures/page_filters), and p.dem (page_players) as the
// older demo.
function library() {
  const folder = scratch("demos");
  writeFixture("page_filters", path.join(folder, "a.dem"));
  writeFixture("page_players", path.join(folder, "p.dem"));
  const older = new Date("2026-01-01T00:00:00Z");
  fs.utimesSync(path.join(folder, "p.dem"), older, older);
  return folder;
}

describe("players", () => {
  // a.dem is tests/web/fixtures/page_filters, the newer demo; p.dem is
  // page_players, older, where Anna plays as "Призрак" beside the bot Zed.
  const everyone = [
    "Anna|Призрак|3",
    "Bert||2",
    "Finn||2",
    "Cleo||1",
    "Dora||1",
    "Emil||1",
    "Ida||1",
    "Zed||1",
  ];
  const allCards = {
    a: ["Anna-1", "Finn-2", "Bert-3", "Cleo-4", "Dora-5", "Emil-6", "Bert-7", "Finn-8", "Ida-9"],
    p: ["Призрак-1", "Zed-2", "Призрак-3"],
  };
  const steps = [
    { name: "one entry per player, his latest name first, by moments then name", rows: everyone, cards: allCards, label: "Игроки" },
    {
      name: "search by part of an earlier name in other letter case",
      act: (page) => page.fill("#player-filter-search", "ризР"),
      rows: ["Anna|Призрак|3"],
    },
    {
      name: "Enter picks the first entry shown",
      act: (page) => page.press("#player-filter-search", "Enter"),
      cards: { a: ["Anna-1"], p: ["Призрак-1", "Призрак-3"] },
      label: "Игроки · Anna",
      summary: "Anna · демок 2 · моментов 3 · Ace 1 · Triple 1 · также: Призрак",
    },
    {
      name: "a player with a kind filter: and",
      act: (page) => page.click('#filters [data-filter="3"]'),
      cards: { a: [], p: ["Призрак-1"] },
      summary: "Anna · демок 2 · моментов 3 · Ace 1 · Triple 1 · также: Призрак",
    },
    {
      name: "Все clears the choice, the kind filter stays",
      act: async (page) => {
        await openList(page);
        await page.fill("#player-filter-search", "");
        await page.click("#player-filter-all");
      },
      rows: everyone,
      cards: { a: ["Bert-3"], p: ["Призрак-1"] },
      label: "Игроки",
      summary: null,
    },
    {
      name: "a bot, known by his name",
      act: async (page) => {
        await page.click('#filters [data-filter="all"]');
        await pick(page, "Zed");
      },
      cards: { a: [], p: ["Zed-2"] },
      label: "Игроки · Zed",
      summary: "Zed · демок 1 · моментов 1",
    },
    {
      name: "two players: or",
      act: (page) => pick(page, "Bert"),
      cards: { a: ["Bert-3", "Bert-7"], p: ["Zed-2"] },
      label: "Игроки · 2",
      summary: null,
    },
    {
      name: "a hidden demo's players leave the list",
      act: async (page) => {
        await openList(page);
        await page.click("#player-filter-all");
        await column(page, "p.dem").locator(".hide-demo").click();
        await page.waitForFunction(() => document.querySelector("#hidden-demo-count").textContent === "1");
      },
      rows: ["Bert||2", "Finn||2", "Anna||1", "Cleo||1", "Dora||1", "Emil||1", "Ida||1"],
      label: "Игроки",
    },
  ];

  test("the list, the search, picking and the summary line", async () => {
    const folder = library();
    await withPage(async (page, program) => {
      await startSession(page, program, folder);
      await waitForStatus(page, summaryText(2, 2, 12));
      await openList(page);
      for (const step of steps) {
        if (step.act) await step.act(page);
        if (step.rows) assert.deepEqual(await playerRows(page), step.rows, step.name);
        if (step.cards) assert.deepEqual(await board(page), step.cards, step.name);
        if (step.label) assert.equal(await page.textContent("#player-filter-toggle"), step.label + " ▾", step.name);
        if (step.summary !== undefined) {
          const line = (await page.isHidden("#player-summary")) ? null : await page.textContent("#player-summary");
          assert.equal(line, step.summary, step.name);
        }
      }
      // Escape closes the list and gives the focus back to its button.
      await openList(page);
      await page.focus("#player-filter-search");
      await page.keyboard.press("Escape");
      assert.equal(await page.getAttribute("#player-filter", "open"), null);
      assert.equal(await page.evaluate(() => document.activeElement.id), "player-filter-toggle");
    });
  });

  test("a player's best moments, starred in one request and taken off again", async () => {
    const folder = library();
    await withPage(async (page, program) => {
      await startSession(page, program, folder);
      await waitForStatus(page, summaryText(2, 2, 12));
      await pick(page, "Anna");
      await page.click("#best-moments");
      const ranked = () =>
        page.evaluate(() =>
          [...document.querySelectorAll("#best-list article.card")].map(
            (card) => card.querySelector(".card-player-name").textContent + "-" + card.querySelector(".round-tag").textContent,
          ),
        );
      assert.deepEqual(await ranked(), ["Anna-Раунд 1", "Призрак-Раунд 1", "Призрак-Раунд 3"]);

      const stars = countRequests(page, "/api/favorite");
      await page.click("#star-shown");
      await page.waitForFunction(() => document.querySelector("#favorite-count").textContent === "3");
      assert.equal(stars(), 1);
      const favorites = program.sessions().sessions[0].favorites;
      assert.deepEqual(Object.values(favorites).map((star) => star.moment.steamId), Array(3).fill("76561198000000001"));
      assert.equal(await page.locator("#best-list article.card.starred").count(), 3);

      // The board's cards show the stars too.
      await page.click("#best-moments");
      assert.equal(await page.locator("#board article.card.starred:not([hidden])").count(), 3);
      await page.click("#unstar-shown");
      await page.waitForFunction(() => document.querySelector("#favorite-count").textContent === "0");
      assert.equal(stars(), 2);
      assert.equal(await page.locator("#board article.card.starred").count(), 0);
    });
  });

  test("more than 20 shown asks first", async () => {
    const folder = scratch("demos");
    const first = path.join(folder, "d0.dem");
    writeFixture("page_filters", first);
    for (const name of ["d1", "d2"]) fs.copyFileSync(first, path.join(folder, name + ".dem"));
    await withPage(async (page, program) => {
      await startSession(page, program, folder);
      await waitForStatus(page, summaryText(3, 3, 27));
      const stars = countRequests(page, "/api/favorite");
      await page.click("#star-shown");
      await page.waitForSelector("#mark-shown-dialog[open]");
      assert.equal(await page.textContent("#mark-shown-question"), "Отметить звездой 27 моментов?");
      await page.click("#mark-shown-cancel");
      assert.equal(stars(), 0);
      await page.click("#star-shown");
      await page.click("#mark-shown-confirm");
      await page.waitForFunction(() => document.querySelector("#favorite-count").textContent === "27");
      assert.equal(stars(), 1);
      assert.equal(Object.keys(program.sessions().sessions[0].favorites).length, 27);
    });
  });
});
