// What the page's browser tests share: the program in browser mode with a
// temporary data folder, Debian's Chromium driven by playwright-core, and a
// watch on the console that fails a test on any error or policy violation.
//
// The run script passes, through the environment:
//   KESTRUM_EXE        the program
//   KESTRUM_DEMOWRITER the demo writer (scripted demos for the fixtures)
//   KESTRUM_SCENARIOS  the folder of the build's scenario demos
//   KESTRUM_ARTIFACTS  where screenshots go (in the build folder)
//   KESTRUM_PLAYWRIGHT the node_modules folder that holds playwright-core

import { spawn, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import assert from "node:assert/strict";
import { after, before } from "node:test";

const require = createRequire(path.join(process.env.KESTRUM_PLAYWRIGHT, "noop.js"));
const { chromium } = require("playwright-core");

export const exe = process.env.KESTRUM_EXE;
export const scenarios = process.env.KESTRUM_SCENARIOS;
export const artifacts = process.env.KESTRUM_ARTIFACTS;
const here = path.dirname(new URL(import.meta.url).pathname);

export const lostConnection = "Связь с Kestrum потеряна. Открой программу заново.";

export function scratch(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `kestrum-page-${prefix}-`));
}

// Writes tests/web/fixtures/<name>.match as a demo at target.
export function writeFixture(name, target) {
  execFileSync(process.env.KESTRUM_DEMOWRITER, [path.join(here, "fixtures", name + ".match"), target], {
    stdio: "ignore",
  });
}

export function copyScenario(name, folder, as = name + ".dem") {
  fs.copyFileSync(path.join(scenarios, name + ".dem"), path.join(folder, as));
}

// The program in browser mode; the first line it prints is the page's
// address with the key in the fragment. `env` adds to (or, with undefined
// values, removes from) the program's environment.
export async function startProgram(dataDir = scratch("data"), { env } = {}) {
  const childEnv = { ...process.env };
  for (const [name, value] of Object.entries(env ?? {})) {
    if (value === undefined) delete childEnv[name];
    else childEnv[name] = value;
  }
  const child = spawn(exe, ["-serve", "-data", dataDir], { stdio: ["ignore", "pipe", "inherit"], env: childEnv });
  const lines = readline.createInterface({ input: child.stdout });
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the program printed no address")), 15000);
    child.once("exit", (code) => reject(new Error(`the program ended with ${code}`)));
    lines.once("line", (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
  });
  const url = new URL(address);
  return {
    child,
    dataDir,
    address,
    origin: url.origin,
    key: url.hash.slice(1),
    sessions: () => JSON.parse(fs.readFileSync(path.join(dataDir, "sessions.json"), "utf8")),
    stop: () => child.kill(),
  };
}

// `locale` is the browser's language, as navigator.languages and
// Accept-Language give it: the page's texts follow it until a language is
// picked with its switch.
export async function launchBrowser({ locale = "ru-RU" } = {}) {
  const profile = scratch("profile");
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    locale,
    viewport: { width: 1440, height: 900 },
    acceptDownloads: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      `--lang=${locale}`,
    ],
  });
  return { context, close: () => context.close() };
}

// A new tab whose console is watched. API commands answer their refusals
// with status 400 by design (and wrong keys with 403), which Chromium logs
// as failed loads; `expectedStatus` lists the ones a test provokes.
export async function openPage(context, expectedStatus = [400]) {
  const page = await context.newPage();
  const problems = [];
  page.on("console", (message) => {
    if (message.type() !== "error" && message.type() !== "warning") return;
    const text = message.text();
    const where = message.location().url || "";
    const failedLoad = /^Failed to load resource: the server responded with a status of (\d+)/.exec(text);
    if (failedLoad && where.includes("/api/") && expectedStatus.includes(Number(failedLoad[1]))) return;
    if (message.type() === "warning" && !/Content.Security.Policy|Refused/i.test(text)) return;
    problems.push(`${message.type()}: ${text} (${where})`);
  });
  page.on("pageerror", (error) => problems.push("page error: " + error.message));
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener("securitypolicyviolation", (event) =>
      window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`),
    );
  });
  page.problems = async () => {
    const violations = page.isClosed() ? [] : await page.evaluate(() => window.__violations);
    return problems.concat(violations.map((text) => "policy violation: " + text));
  };
  return page;
}

// Saves the page at both sizes the layout is judged at.
export async function screenshot(page, name) {
  if (!artifacts) return;
  fs.mkdirSync(artifacts, { recursive: true });
  const before = page.viewportSize();
  for (const [width, height] of [
    [1440, 900],
    [800, 600],
  ]) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(100);
    await page.screenshot({ path: path.join(artifacts, `${name}-${width}x${height}.png`) });
  }
  await page.setViewportSize(before);
}

// The layout rules that hold at every size: the page itself never scrolls,
// and the app bar's buttons never overlap the brand.
export async function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const root = document.scrollingElement;
    if (root.scrollHeight > innerHeight + 1 || root.scrollWidth > innerWidth + 1) {
      faults.push(`page scrolls: ${root.scrollWidth}x${root.scrollHeight} in ${innerWidth}x${innerHeight}`);
    }
    const brand = document.querySelector(".brand").getBoundingClientRect();
    for (const button of document.querySelectorAll(".actions button:not([hidden])")) {
      const box = button.getBoundingClientRect();
      const apart =
        box.left >= brand.right || box.right <= brand.left || box.top >= brand.bottom || box.bottom <= brand.top;
      if (!apart) faults.push(`#${button.id} overlaps the brand`);
    }
    return faults;
  });
}

// Cards of the column with the given file name, as "Player-round" texts.
export async function cardsOf(page, fileName) {
  return page.evaluate((name) => {
    const column = [...document.querySelectorAll("article.demo")].find(
      (node) => node.querySelector(".demo-file")?.textContent === name,
    );
    if (!column) return null;
    return [...column.querySelectorAll("article.card:not([hidden])")].map(
      (card) =>
        card.querySelector(".card-player-name").textContent +
        "-" +
        card.querySelector(".round-tag").textContent.replace("Раунд ", ""),
    );
  }, fileName);
}

export function column(page, fileName) {
  return page.locator("article.demo", { has: page.locator(".demo-file", { hasText: fileName }) });
}

export function card(page, fileName, player, round) {
  return column(page, fileName)
    .locator("article.card")
    .filter({ has: page.locator(".card-player-name", { hasText: new RegExp(`^${player}$`) }) })
    .filter({ has: page.locator(".round-tag", { hasText: new RegExp(`^Раунд ${round}$`) }) });
}

// Opens the page, starts a new session and sets its folder.
export async function startSession(page, program, folder) {
  await page.goto(program.address);
  await page.click("#session-new");
  await page.waitForFunction(() => document.querySelector("#session-switch").textContent.startsWith("Сессия "));
  if (folder) {
    await page.fill("#folder-path", folder);
    await page.click("#folder-save");
  }
}

export async function waitForStatus(page, text) {
  await page.waitForFunction((wanted) => document.querySelector("#workspace-status").textContent === wanted, text, {
    timeout: 20000,
  });
}

// Counts the page's requests to `path` from now on: a function that gives
// the count so far.
export function countRequests(page, path) {
  let count = 0;
  page.on("request", (request) => {
    if (request.url().endsWith(path)) count++;
  });
  return () => count;
}

// Two clicks in one task, quicker than any user: a control must act once.
export async function clickTwiceAtOnce(locator) {
  await locator.evaluate((control) => {
    control.click();
    control.click();
  });
}

// A session on a folder holding the one scripted demo "a.dem" (multi_kill),
// with Anna's round-1 moment starred, so that export is possible.
export async function sessionWithOneStar(page, program) {
  const folder = scratch("demos");
  copyScenario("multi_kill", folder, "a.dem");
  await startSession(page, program, folder);
  await waitForStatus(page, summaryText(1, 1, 1));
  await card(page, "a.dem", "Anna", 1).locator(".star").click();
  await page.waitForFunction(() => !document.querySelector("#export").disabled);
}

// One browser for a test file's tests (in the given locale); returns
// withPage, which runs body(page, program, openTab) with a fresh program
// and tab, then checks the console. openTab opens another tab of the same
// browser.
export function browserPages(options) {
  let browser;
  before(async () => {
    browser = await launchBrowser(options);
  });
  after(async () => {
    await browser?.close();
  });
  return async function withPage(body, { dataDir, env, expectedStatus } = {}) {
    const program = await startProgram(dataDir, { env });
    const page = await openPage(browser.context, expectedStatus);
    try {
      await body(page, program, () => openPage(browser.context));
      assert.deepEqual(await page.problems(), [], "console errors or policy violations");
    } finally {
      await page.close();
      program.stop();
    }
  };
}

// The board summary line of the status bar.
export function summaryText(demos, analysed, moments) {
  return `Демок ${demos} · разобрано ${analysed}/${demos} · моментов ${moments}`;
}
