// Stand-ins for what the program reaches outside the page: a private X
// display with a stand-in game on it (an X client named like the game's
// executable that logs the keys it receives), and a Steam installation
// under a home folder of its own that names a CS2 demo folder.
//
// KESTRUM_STAND_IN_GAME is the stand-in game's executable (from the build).

import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

export const standInGame = process.env.KESTRUM_STAND_IN_GAME;

// Why the game flows cannot run here, or "" when they can.
export function gameStandInMissing() {
  if (!standInGame || !fs.existsSync(standInGame)) return "the stand-in game was not built";
  if (spawnSync("Xvfb", ["-help"], { stdio: "ignore" }).error) return "Xvfb is needed for the game flows";
  return "";
}

// A private Xvfb; resolves to { name, stop }.
export async function startDisplay() {
  const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const number = await new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error("Xvfb gave no display number")), 15000);
    child.once("exit", (code) => reject(new Error(`Xvfb ended with ${code}`)));
    // The line must be read to its end: Xvfb ends when it cannot write it.
    child.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) {
        clearTimeout(timer);
        resolve(text.trim());
      }
    });
  });
  return { name: ":" + number, stop: () => child.kill() };
}

// The stand-in game on `display`, once its window is shown. typed() reads
// what it received so far as a list: "[console]" for the console key, and
// each line typed up to its Enter; typedAtLeast(count) waits for count of them.
// With `hlae` the game maps a file named like HLAE's hook module, in an
// "x64" folder of the log's folder as HLAE keeps it.
export async function startGame(display, logPath, { hlae = false } = {}) {
  fs.rmSync(logPath, { force: true });
  const args = [logPath];
  if (hlae) {
    const module = path.join(path.dirname(logPath), "x64", "AfxHookSource2.dll");
    fs.mkdirSync(path.dirname(module), { recursive: true });
    fs.writeFileSync(module, "MZ stand-in");
    args.push(module);
  }
  const child = spawn(standInGame, args, { stdio: "ignore", env: { ...process.env, DISPLAY: display.name } });
  const read = () => (fs.existsSync(logPath) ? fs.readFileSync(logPath, "utf8") : "");
  for (let waited = 0; !read().startsWith("window "); waited += 50) {
    if (waited > 10000 || child.exitCode !== null) throw new Error("the stand-in game showed no window");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const typed = () => {
    const events = [];
    let line = "";
    for (const entry of read().split("\n").slice(1)) {
      if (entry === "console") events.push("[console]");
      else if (entry === "enter") {
        events.push(line);
        line = "";
      } else if (entry.startsWith("U+")) line += String.fromCodePoint(parseInt(entry.slice(2), 16));
    }
    return events;
  };
  // The game logs keys as its X server delivers them, which may be after
  // the program has answered: waits (up to 5 s) until `count` entries are in.
  const typedAtLeast = async (count) => {
    for (let waited = 0; typed().length < count && waited < 5000; waited += 50) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return typed();
  };
  return {
    typed,
    typedAtLeast,
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once("exit", resolve);
        child.kill();
      }),
  };
}

// A home folder whose Steam library list names a library holding CS2 (app
// 730). With `game` false the installation lacks the game's executable.
// Answers the home folder and the game's demo folder (links resolved, as
// the program reports it).
export function standInSteam(root, { game = true } = {}) {
  const home = path.join(root, "home");
  const library = path.join(root, "library");
  const install = path.join(library, "steamapps", "common", "Counter-Strike Global Offensive", "game");
  const demoFolder = path.join(install, "csgo");
  const steamApps = path.join(home, ".steam", "steam", "steamapps");
  fs.mkdirSync(steamApps, { recursive: true });
  fs.mkdirSync(demoFolder, { recursive: true });
  fs.writeFileSync(
    path.join(steamApps, "libraryfolders.vdf"),
    `"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"${library}"\n\t\t"apps"\n\t\t{\n\t\t\t"730"\t\t"35000000000"\n\t\t}\n\t}\n}\n`,
  );
  fs.writeFileSync(path.join(demoFolder, "gameinfo.gi"), '"GameInfo" {}\n');
  if (game) {
    fs.mkdirSync(path.join(install, "bin", "linuxsteamrt64"), { recursive: true });
    fs.writeFileSync(path.join(install, "bin", "linuxsteamrt64", "cs2"), "");
  }
  return { home, demoFolder: fs.realpathSync(demoFolder) };
}
