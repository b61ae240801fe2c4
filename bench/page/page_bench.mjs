// The page's drawing cost in Chromium, from the browser's own clock and
// Chromium's layout counter: a board of 30 demos x 40 moments narrowed by a
// kind filter ("Triple", a quarter of the cards) and drawn whole again
// ("Все" after it, every card of every column shown).
// Side by side, the floor: the same finished board put back as a clone,
// which costs the DOM and layout work without any of the page's script.
//
// Run through bench/page/run.sh, which passes the program, the demo writer
// and playwright-core through the environment as the page tests do.

import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";

import { launchBrowser, openPage, scratch, startProgram } from "../../tests/web/harness.mjs";

const demos = 30;
const rounds = 20; // two multi-kills per round (every other one a triple): 40 moments per demo
const runs = Number(process.env.RUNS || 15);

function matchScript() {
  const ct = ["Anna", "Bert", "Cleo", "Dora", "Emil"];
  const t = ["Finn", "Gust", "Hugo", "Ida", "Jon"];
  const lines = ["map de_inferno", "tickrate 64", "maxrounds 24", 'clan CT "NAVI"', 'clan T "Vitality"'];
  ct.forEach((name, slot) => lines.push(`player ${slot} ${name} 7656119800000${100 + slot} CT`));
  t.forEach((name, slot) => lines.push(`player ${slot + 5} ${name} 7656119800000${105 + slot} T`));
  lines.push("0 match_start");
  for (let round = 0; round < rounds; round++) {
    const base = 100 + round * 2000;
    const money = round % 3 === 1 ? 1200 : round % 3 === 2 ? 2600 : 4500;
    const killer = ct[round % 5];
    const other = t[(round + 2) % 5];
    const values = [...ct, ...t].map((name) => `${name}=${t.includes(name) ? money : 4500}`).join(" ");
    lines.push(`${base} round_start`, `${base + 100} freeze_end ${values}`);
    lines.push(`${base + 200} kill ${killer} ${t[(round + 3) % 5]} ak47 headshot`);
    lines.push(`${base + 260} kill ${killer} ${t[(round + 4) % 5]} awp`);
    if (round % 2 === 0) lines.push(`${base + 300} kill ${killer} ${t[(round + 1) % 5]} awp`);
    lines.push(`${base + 400} kill ${other} ${ct[(round + 1) % 5]} ak47`);
    lines.push(`${base + 700} kill ${other} ${ct[(round + 2) % 5]} deagle`);
    lines.push(`${base + 1000} round_end CT 8`);
  }
  lines.push(`${100 + rounds * 2000} end`);
  return lines.join("\n") + "\n";
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const folder = scratch("bench-demos");
const script = path.join(folder, "board.match");
fs.writeFileSync(script, matchScript());
const first = path.join(folder, "demo-00.dem");
execFileSync(process.env.KESTRUM_DEMOWRITER, [script, first], { stdio: "ignore" });
fs.rmSync(script);
for (let index = 1; index < demos; index++) {
  fs.copyFileSync(first, path.join(folder, `demo-${String(index).padStart(2, "0")}.dem`));
}

const program = await startProgram();
const browser = await launchBrowser();
try {
  const page = await openPage(browser.context);
  await page.goto(program.address);
  await page.click("#session-new");
  await page.fill("#folder-path", folder);
  await page.click("#folder-save");
  const ready = `Демок ${demos} · разобрано ${demos}/${demos} · моментов ${demos * rounds * 2}`;
  await page.waitForFunction((text) => document.querySelector("#workspace-status").textContent === text, ready, {
    timeout: 120000,
  });
  // Every card list a little scrolled, so that keeping the positions
  // across a redraw is part of the cost.
  await page.evaluate(() => {
    for (const cards of document.querySelectorAll(".cards")) cards.scrollTop = 40;
  });

  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metric = async (name) =>
    (await cdp.send("Performance.getMetrics")).metrics.find((item) => item.name === name).value;
  const layouts = () => metric("LayoutCount");
  if (process.env.DETAIL) {
    const names = ["LayoutDuration", "RecalcStyleDuration", "ScriptDuration", "TaskDuration"];
    const before = await Promise.all(names.map(metric));
    await page.evaluate(`document.querySelector('#filters [data-filter="all"]').click()`);
    const after = await Promise.all(names.map(metric));
    console.log(names.map((name, index) => `${name} ${((after[index] - before[index]) * 1000).toFixed(0)} ms`).join(", "));
  }

  // One action: the script's time, then the time until the next frame has
  // been produced (style, layout and paint included), and the layouts.
  // ThreadTime is the renderer main thread's CPU time: on a busy machine
  // the wall-clock frame time grows with the load, this much less.
  // With DETAIL set, also the style and layout time of each action.
  const parts = ["RecalcStyleDuration", "LayoutDuration"];
  async function measure(action) {
    const before = await layouts();
    const cpuBefore = await metric("ThreadTime");
    const partsBefore = process.env.DETAIL ? await Promise.all(parts.map(metric)) : [];
    const time = await page.evaluate(action);
    const cpu = ((await metric("ThreadTime")) - cpuBefore) * 1000;
    const partsAfter = process.env.DETAIL ? await Promise.all(parts.map(metric)) : [];
    const spent = partsAfter.map((value, index) => (value - partsBefore[index]) * 1000);
    return { ...time, cpu, style: spent[0], layout: spent[1], layouts: (await layouts()) - before };
  }
  const click = (selector) => `(async () => {
    const start = performance.now();
    document.querySelector(${JSON.stringify(selector)}).click();
    const script = performance.now() - start;
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    return { script, frame: performance.now() - start };
  })()`;
  const floor = `(async () => {
    const board = document.querySelector("#board");
    const copy = board.cloneNode(true);
    const start = performance.now();
    board.replaceChildren(...copy.childNodes);
    for (const cards of board.querySelectorAll(".cards")) cards.scrollTop = 40;
    const script = performance.now() - start;
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    return { script, frame: performance.now() - start };
  })()`;

  const results = { full: [], filter: [], floor: [] };
  for (let run = 0; run < runs; run++) {
    results.filter.push(await measure(click('#filters [data-filter="3"]')));
    results.full.push(await measure(click('#filters [data-filter="all"]')));
  }
  // The floor last: the clone replaces the page's own elements.
  for (let run = 0; run < runs; run++) results.floor.push(await measure(floor));

  const cards = await page.locator("article.card").count();
  console.log(`board: ${demos} demos x ${rounds * 2} moments (${cards} cards after the clone), ${runs} runs, medians`);
  const row = (name, list, target) => {
    const frame = median(list.map((item) => item.frame));
    const script = median(list.map((item) => item.script));
    const layout = Math.max(...list.map((item) => item.layouts));
    const cpu = median(list.map((item) => item.cpu));
    const versus = median(results.floor.map((item) => item.frame));
    console.log(
      `${name.padEnd(22)} frame ${frame.toFixed(1).padStart(7)} ms  script ${script.toFixed(1).padStart(7)} ms  ` +
        `main-thread CPU ${cpu.toFixed(1).padStart(6)} ms  ` +
        `layouts <= ${layout}  ${(frame / versus).toFixed(2)}x the floor` +
        (process.env.DETAIL
          ? `  style ${median(list.map((item) => item.style)).toFixed(1)} ms` +
            `  layout ${median(list.map((item) => item.layout)).toFixed(1)} ms`
          : "") +
        (target ? `  (target ${target} ms)` : ""),
    );
  };
  row("full draw (Все)", results.full, 200);
  row("filter change (Triple)", results.filter, 50);
  row("floor (clone swap)", results.floor, 0);
  const problems = await page.problems();
  if (problems.length) console.log("console:", problems.join("\n"));
} finally {
  await browser.close();
  program.stop();
}
