// The update dialog in a real browser against the program's test build and
// a local HTTPS server with releases signed by a key made for the run. The
// program runs in browser mode, where installing is refused by design; the
// test holds requests on their way to see the dialog while one is under way.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";

import { launchBrowser, openPage, scratch, screenshot, startProgram, startSession } from "./harness.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);

// The HTTPS server of the update tests with a certificate made for the run.
async function startUpdateServer() {
  const folder = scratch("updates");
  const root = path.join(folder, "www");
  fs.mkdirSync(root);
  const cert = path.join(folder, "cert.pem");
  const key = path.join(folder, "key.pem");
  execFileSync("openssl", [
    "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert,
  ], { stdio: "ignore" });
  const child = spawn("python3", [path.join(here, "..", "update", "https_server.py"), cert, key, root], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  // The server prints its port once it listens.
  const port = await new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`the HTTPS test server ended with ${code}`)));
    readline.createInterface({ input: child.stdout }).once("line", (line) => resolve(Number(line)));
  });
  return { root, cert, base: `https://127.0.0.1:${port}`, stop: () => child.kill() };
}

const signingKeys = crypto.generateKeyPairSync("ed25519");
const publicKeyHex = signingKeys.publicKey.export({ format: "der", type: "spki" }).subarray(-32).toString("hex");

// Publishes a signed release of `binary` in the server folder `name`.
function publish(server, name, version, binary, keys = signingKeys) {
  const folder = path.join(server.root, name);
  fs.mkdirSync(folder, { recursive: true });
  const sha256 = crypto.createHash("sha256").update(binary).digest("hex");
  const release = `{"version":"${version}","size":${Buffer.byteLength(binary)},"sha256":"${sha256}"}`;
  const signature = crypto.sign(null, Buffer.from(release), keys.privateKey).toString("base64");
  fs.writeFileSync(path.join(folder, "latest.json"), `{"release":${release},"signature":"${signature}"}`);
  fs.writeFileSync(path.join(folder, `CS2-Kestrum-${version}.exe`), binary);
}

// Holds the page's requests to `command` until release() is called.
async function holdRequests(page, command) {
  let release;
  const released = new Promise((resolve) => (release = resolve));
  await page.route(`**/api/${command}`, async (route) => {
    await released;
    await route.continue();
  });
  return release;
}

const status = (page) => page.textContent("#update-status");

let browser;
let server;
before(async () => {
  browser = await launchBrowser();
  server = await startUpdateServer();
});
after(async () => {
  server?.stop();
  await browser?.close();
});

// Runs body with the program's updates pointing at the server folder `name`.
async function withUpdates(name, body) {
  Object.assign(process.env, {
    KESTRUM_TEST_UPDATE_URL: `${server.base}/${name}`,
    KESTRUM_TEST_UPDATE_KEY: publicKeyHex,
    KESTRUM_TEST_UPDATE_TRUST: server.cert,
  });
  const program = await startProgram();
  const page = await openPage(browser.context);
  try {
    await startSession(page, program);
    await body(page, program);
    assert.deepEqual(await page.problems(), [], "console errors or policy violations");
  } finally {
    await page.close();
    program.stop();
  }
}

describe("update dialog", () => {
  test("a newer release: checking, available, installing", async () => {
    publish(server, "newer", "1.2.3", "new program");
    await withUpdates("newer", async (page) => {
      // The check at the page's start finds the release.
      await page.waitForSelector("#update-open:not([hidden])");
      await page.waitForFunction(() => document.querySelector("#update-open").textContent === "Обновить до 1.2.3");

      // Opening the dialog checks again; the check is held to be seen.
      const releaseCheck = await holdRequests(page, "check-update");
      await page.click("#update-open");
      await page.waitForSelector("#update-dialog[open]");
      assert.equal(await status(page), "Проверяю обновления…");
      assert.equal(await page.isDisabled("#update-install"), true);
      releaseCheck();
      await page.waitForFunction(() => !document.querySelector("#update-install").disabled);
      assert.equal(
        await status(page),
        "Установлена версия 1.0.0. Доступна версия 1.2.3. После загрузки Kestrum перезапустится.",
      );
      assert.equal(await page.isVisible("#update-install"), true);
      await screenshot(page, "20-update-available");

      // Installing: nothing can be closed while the request is under way.
      const releaseInstall = await holdRequests(page, "install-update");
      await page.click("#update-install");
      await page.waitForFunction(() => document.querySelector("#update-status").textContent === "Скачиваю версию 1.2.3…");
      assert.equal(await page.isDisabled("#update-install"), true);
      assert.equal(await page.isDisabled("#update-close"), true);
      await page.keyboard.press("Escape");
      assert.equal(await page.isVisible("#update-dialog"), true, "Escape waits for the install");
      await screenshot(page, "21-update-installing");
      // In browser mode the program refuses to install; the dialog says so
      // and lets the user try again or close.
      releaseInstall();
      await page.waitForFunction(() => !document.querySelector("#update-close").disabled);
      assert.equal(await status(page), "Установка обновления сейчас недоступна.");
      assert.equal(await page.isDisabled("#update-install"), false);

      // Answers a window-mode program can give (a browser-mode one cannot
      // get here): without `installing` nothing was started and both
      // buttons work again; with it the program is about to exit.
      await page.unroute("**/api/install-update");
      const answer = { version: "1.0.0", enabled: true, available: "1.2.3" };
      for (const { name, body, shown, busy } of [
        { name: "no installing", body: answer, shown: "Эта версия уже установлена. Проверь обновления ещё раз.", busy: false },
        { name: "installing", body: { ...answer, installing: true }, shown: "Обновление проверено. Kestrum перезапускается…", busy: true },
      ]) {
        await page.route("**/api/install-update", (route) =>
          route.fulfill({ contentType: "application/json", body: JSON.stringify(body) }),
        );
        await page.click("#update-install");
        await page.waitForFunction((wanted) => document.querySelector("#update-status").textContent === wanted, shown);
        assert.equal(await page.isDisabled("#update-close"), busy, name + ": close");
        assert.equal(await page.isDisabled("#update-install"), busy, name + ": install");
        await page.unroute("**/api/install-update");
      }
    });
  });

  test("failed checks say why and offer nothing to install", async () => {
    publish(server, "forged", "1.2.3", "new program", crypto.generateKeyPairSync("ed25519"));
    publish(server, "same", "1.0.0", "this program");
    const cases = [
      ["forged", "Не удалось проверить обновления: подпись релиза не прошла проверку"],
      ["missing", "Не удалось проверить обновления: сервер обновлений ответил HTTP 404"],
      ["moved", "Не удалось проверить обновления: сервер обновлений ответил HTTP 302"],
      ["same", "Установлена последняя версия 1.0.0."],
    ];
    for (const [name, message] of cases) {
      await withUpdates(name, async (page) => {
        await page.waitForSelector("#update-open:not([hidden])");
        await page.click("#update-open");
        await page.waitForSelector("#update-dialog[open]");
        await page.waitForFunction(
          (wanted) => document.querySelector("#update-status").textContent === wanted,
          message,
          { timeout: 15000 },
        );
        assert.equal(await page.textContent("#update-open"), "Обновления", name);
        assert.equal(await page.isHidden("#update-install"), true, name);
        await page.click("#update-close");
        await page.waitForSelector("#update-dialog", { state: "hidden" });
      });
    }
  });
});
