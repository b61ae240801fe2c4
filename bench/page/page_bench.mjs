// The page's cost on a big board in Chromium, from the browser's own clock
// and Chromium's counters: a folder of DEMOS copies (default 500) of the
// scripted full match (48 moments each), first analysed with an empty cache
// and then opened again with every analysis cached; then a kind filter
// ("Triple"), "Все" after it, a kill-context filter ("Открытие") pressed,
// a star clicked and taken back, the player list (built again after the
// last analysis, a keystroke in its search, a player picked), the stars of
// up to 500 shown moments in one request, the document's node count and
// the page's JavaScript heap.
//
// Run through bench/page/run.sh, which passes the program, the scenario
// demos and playwright-core through the environment as the page tests do,
// and runs the build before a change alternately with this one (BEFORE).

import fs from "node:fs";
import path from "node:path";

import { launchBrowser, openPage, scratch, startProgram } from "../../tests/web/harness.mjs";

const demos = Number(process.env.DEMOS || 500);
const runs = Number(process.env.RUNS || 7);
const label = process.env.LABEL || "this build";

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const folder = scratch("bench-demos");
const width = String(demos - 1).length;
for (let index = 0; index < demos; index++) {
  fs.copyFileSync(
    path.join(process.env.KESTRUM_SCENARIOS, "full_match.dem"),
    path.join(folder, `demo-${String(index).padStart(width, "0")}.dem`),
  );
}

// Records in the page, from its first script on: when the folder's listing
// arrived (the folder or sources answer), when the first card was added and
// when the summary line first counted every demo analysed.
function watchBoard() {
  window.__times = {};
  const mark = (name) => {
    if (!(name in window.__times)) window.__times[name] = performance.now();
  };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (/\/api\/(folder|sources)$/.test(entry.name)) {
        window.__times.listed ??= entry.responseEnd;
      }
    }
  }).observe({ type: "resource", buffered: true });
  new MutationObserver(() => {
    if (!("card" in window.__times) && document.querySelector("article.card")) mark("card");
    const line = document.querySelector("#workspace-status")?.textContent || "";
    const counts = /разобрано (\d+)\/(\d+)/.exec(line);
    if (counts && counts[1] === counts[2] && Number(counts[2]) > 0) mark("done");
  }).observe(document, { childList: true, subtree: true, characterData: true });
}

async function waitDone(page) {
  await page.waitForFunction(() => "done" in window.__times, null, { timeout: 600000, polling: 200 });
  return page.evaluate(() => window.__times);
}

// The peer of the page's first analysis: the program asked for every
// analysis of the same folder at once, from a fresh data folder, with no
// page in between.
async function catalogPace() {
  const program = await startProgram();
  try {
    const call = async (command, body) => {
      const response = await fetch(`${program.origin}/api/${command}`, {
        method: "POST",
        headers: { "X-Kestrum-Key": program.key, "Content-Type": "application/json" },
        body: JSON.stringify(body),
      });
      return response.json();
    };
    const session = (await call("session", { id: "" })).session.id;
    const listed = await call("folder", { session, folder, remember: false });
    const start = performance.now();
    // The bulk form, 16 demos a request: one request a demo would open more
    // connections at once than the server keeps (64), and it closes the rest.
    const ids = listed.sources.map((source) => source.id);
    const batches = [];
    for (let i = 0; i < ids.length; i += 16) batches.push(ids.slice(i, i + 16));
    await Promise.all(batches.map((demos) => call("analyze", { session, demos })));
    return (performance.now() - start) / 1000;
  } finally {
    program.stop();
  }
}
const step = (text) => process.stderr.write(`  ${label}: ${text}\n`);
const pace = await catalogPace();
step(`the program alone: ${pace.toFixed(2)} s`);

const program = await startProgram();
const browser = await launchBrowser();
try {
  const page = await openPage(browser.context);
  await page.addInitScript(watchBoard);
  await page.goto(program.address);
  await page.click("#session-new");
  await page.fill("#folder-path", folder);
  await page.click("#folder-save");
  const uncached = await waitDone(page);
  step("first analysis done");

  await page.reload();
  await page.waitForSelector("#session-resume:not([disabled])");
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metric = async (name) =>
    (await cdp.send("Performance.getMetrics")).metrics.find((item) => item.name === name).value;
  // The page's own share of the cached load: the main thread's CPU time.
  const loadCpuBefore = await metric("ThreadTime");
  await page.click("#session-resume");
  const cached = await waitDone(page);
  step("cached load done");
  const loadCpu = (await metric("ThreadTime")) - loadCpuBefore;
  await page.waitForTimeout(1000);

  // One action: the time until the next frame has been produced (script,
  // style, layout and paint), and the renderer main thread's CPU time over
  // it and the frame after, which depends less on the machine's load than
  // wall time.
  // With DETAIL set, also the script, style and layout times of each.
  const parts = process.env.DETAIL ? ["ScriptDuration", "RecalcStyleDuration", "LayoutDuration"] : [];
  async function measure(action) {
    const cpuBefore = await metric("ThreadTime");
    const partsBefore = await Promise.all(parts.map(metric));
    const frame = await page.evaluate(action);
    // The frame after it too, which may finish what the first left for later.
    await page.evaluate(settle);
    const cpu = ((await metric("ThreadTime")) - cpuBefore) * 1000;
    const partsAfter = await Promise.all(parts.map(metric));
    return { frame, cpu, parts: partsAfter.map((value, index) => (value - partsBefore[index]) * 1000) };
  }
  const nextFrame = "await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));";
  const settle = `(async () => { ${nextFrame} })()`;
  const click = (selector) => `(async () => {
    const start = performance.now();
    document.querySelector(${JSON.stringify(selector)}).click();
    ${nextFrame}
    return performance.now() - start;
  })()`;
  // A star: the click and, once the program has answered, the redraw the
  // answer causes, each to its next frame; the wait for the answer between
  // them is not the page's work. A quick answer can come before the click's
  // frame is out; its redraw is then counted from the end of that frame.
  const star = `(async () => {
    const button = document.querySelector("#board article.card .star");
    const count = document.querySelector("#favorite-count");
    const before = count.textContent;
    let answered = 0;
    const answer = new Promise((done) => {
      const watch = new MutationObserver(() => {
        if (count.textContent === before) return;
        watch.disconnect();
        answered = performance.now();
        done();
      });
      watch.observe(count, { childList: true, characterData: true, subtree: true });
    });
    const start = performance.now();
    button.click();
    ${nextFrame}
    const clicked = performance.now();
    await answer;
    const redraw = Math.max(answered, clicked);
    ${nextFrame}
    return clicked - start + performance.now() - redraw;
  })()`;

  const results = { filter: [], full: [], context: [], star: [] };
  const opening = '#context-filters [data-context="opening"]';
  for (let run = 0; run < runs; run++) {
    results.filter.push(await measure(click('#filters [data-filter="3"]')));
    results.full.push(await measure(click('#filters [data-filter="all"]')));
    // A kill-context filter pressed and released again.
    results.context.push(await measure(click(opening)));
    await measure(click(opening));
    results.star.push(await measure(star));
    await page.waitForTimeout(150);
  }

  // The player list. Its module is the page's own: importing it again gives
  // the same instance, so the list is built again as an analysis would.
  const listBuild = `(async () => {
    const players = await import("/app/players.js");
    const start = performance.now();
    players.renderPlayerFilter();
    ${nextFrame}
    return performance.now() - start;
  })()`;
  const typed = (text) => `(async () => {
    const field = document.querySelector("#player-filter-search");
    const start = performance.now();
    field.value = ${JSON.stringify(text)};
    field.dispatchEvent(new Event("input"));
    ${nextFrame}
    return performance.now() - start;
  })()`;
  const firstPlayer = "#player-filter-list .player-filter-option input";
  const openPlayers = async () => {
    if (!(await page.evaluate(() => document.querySelector("#player-filter").open))) await page.click("#player-filter-toggle");
  };
  const playerRuns = { list: [], key: [], pick: [] };
  await openPlayers();
  for (let run = 0; run < runs; run++) {
    playerRuns.list.push(await measure(listBuild));
    for (const text of ["a", "an", ""]) playerRuns.key.push(await measure(typed(text)));
    playerRuns.pick.push(await measure(click(firstPlayer)));
    await measure(click(firstPlayer));
  }
  const playerCount = await page.locator("#player-filter-list .player-filter-option").count();

  // The stars of what is shown, set and taken off: the first kind filter
  // (alone, or with the first player picked too) that shows between 100
  // and 500 moments, else the most below 500. From the confirmation (or
  // the click, when none is asked) to the frame after the answer's redraw.
  const shownCount = () =>
    page.evaluate(async () => {
      const { columns } = await import("/app/board-state.js");
      const { visibleMoments } = await import("/app/filters.js");
      let count = 0;
      for (const column of columns.values()) if (column.demo && !column.node.hidden) count += visibleMoments(column.demo).length;
      return count;
    });
  let best = null;
  for (const withPlayer of [false, true]) {
    if (withPlayer) {
      await openPlayers();
      await page.click(firstPlayer);
    }
    for (const kind of ["5", "4", "3", "clutch", "knife", "2"]) {
      await page.click(`#filters [data-filter="${kind}"]`);
      const count = await shownCount();
      await page.click(`#filters [data-filter="${kind}"]`);
      if (count > 0 && count <= 500 && (!best || (best.count < 100 && count > best.count))) best = { withPlayer, kind, count };
    }
    if (withPlayer) {
      await openPlayers();
      await page.click("#player-filter-all");
    }
  }
  if (best && best.withPlayer) {
    await openPlayers();
    await page.click(firstPlayer);
  }
  if (best) await page.click(`#filters [data-filter="${best.kind}"]`);
  const shown = best ? await shownCount() : 0;
  const markAll = (button) => `(async () => {
    const count = document.querySelector("#favorite-count");
    const before = count.textContent;
    const answered = new Promise((done) => {
      const watch = new MutationObserver(() => {
        if (count.textContent === before) return;
        watch.disconnect();
        done();
      });
      watch.observe(count, { childList: true, characterData: true, subtree: true });
    });
    document.querySelector(${JSON.stringify(button)}).click();
    await new Promise((done) => setTimeout(done, 0));
    const start = performance.now();
    if (document.querySelector("#mark-shown-dialog").open) document.querySelector("#mark-shown-confirm").click();
    await answered;
    ${nextFrame}
    return performance.now() - start;
  })()`;
  const bulk = { set: [], clear: [] };
  if (best) {
    for (let run = 0; run < runs; run++) {
      bulk.set.push(await measure(markAll("#star-shown")));
      bulk.clear.push(await measure(markAll("#unstar-shown")));
    }
  }

  await cdp.send("HeapProfiler.enable");
  await cdp.send("HeapProfiler.collectGarbage");
  const heap = (await metric("JSHeapUsedSize")) / 2 ** 20;
  const nodes = await page.evaluate(() => document.getElementsByTagName("*").length);
  const cards = await page.evaluate(() => document.querySelectorAll("article.card").length);

  const seconds = (times) => ((times.done - times.listed) / 1000).toFixed(2) + " s";
  console.log(`${label}: ${demos} demos x 48 moments, ${runs} runs, medians`);
  console.log(`  first card after the listing  ${(uncached.card - uncached.listed).toFixed(0)} ms (target 300)`);
  console.log(`  all analysed, empty cache     ${seconds(uncached)} (the program alone: ${pace.toFixed(2)} s)`);
  console.log(`  all analysed, cached          ${seconds(cached)}, main-thread CPU ${loadCpu.toFixed(2)} s`);
  const row = (name, list, target) => {
    const frame = median(list.map((item) => item.frame));
    const cpu = median(list.map((item) => item.cpu));
    console.log(
      `  ${name.padEnd(28)} frame ${frame.toFixed(1).padStart(7)} ms  main-thread CPU ${cpu.toFixed(1).padStart(7)} ms` +
        parts.map((name, index) => `  ${name} ${median(list.map((item) => item.parts[index])).toFixed(1)}`).join("") +
        (target ? `  (target ${target} ms)` : ""),
    );
  };
  row("filter change (Triple)", results.filter, 50);
  row("full draw (Все)", results.full, 50);
  row("context filter (Открытие)", results.context, 50);
  row("star click and its redraw", results.star, 30);
  console.log(`  player list: ${playerCount} players`);
  row("list built again", playerRuns.list, 50);
  row("keystroke in its search", playerRuns.key, 16);
  row("a player picked", playerRuns.pick, 50);
  if (bulk.set.length > 0) {
    console.log(`  stars of the ${shown} moments shown (${best.kind}${best.withPlayer ? " and a player" : ""}), one request each way:`);
    row("set, until answered", bulk.set, 200);
    row("taken off, until answered", bulk.clear, 200);
  } else {
    console.log("  stars of what is shown: no filter shows 1 to 500 moments; not measured");
  }
  console.log(`  nodes ${nodes}, cards built ${cards}, JS heap ${heap.toFixed(1)} MB (target 150)`);
  const problems = await page.problems();
  if (problems.length) console.log("console:", problems.join("\n"));
} finally {
  await browser.close();
  program.stop();
}
