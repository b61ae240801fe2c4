// Recording the starred moments as clips: the dialog with its options, the
// progress line while the program follows the recording, the stop, and the
// summary: the clips that were not recorded and why, the files made, the
// output folder in the file manager and the reel of the clip files.

import { api } from "./api.js";
import { $, element, messageOf, openModal, withoutDem } from "./dom.js";
import { session } from "./current-session.js";
import { exportFavorites } from "./export.js";
import { phrase, showText } from "./language.js";

const pollMs = 1000;
let polling = 0;

// "2,5" and "2.5" both; "" is none; anything else is NaN.
function secondsOf(text) {
  const trimmed = text.trim().replace(",", ".");
  if (trimmed === "") return undefined;
  return /^[0-9]+(\.[0-9]+)?$/.test(trimmed) ? Number(trimmed) : NaN;
}

// `text` is a phrase (language.js) or a message of the program.
function note(text, isError = false) {
  showText($("clips-note"), text);
  $("clips-note").classList.toggle("error", isError);
}

function showForm(shown) {
  $("clips-form").hidden = !shown;
  $("clips-start").hidden = !shown;
}

function clipText(clip) {
  return phrase("clipMoment", { demo: withoutDem(clip.demo), round: clip.round, player: clip.player });
}

// The last part of a path of either system.
function fileName(path) {
  return path.split(/[\\/]/).pop();
}

function showFiles(answer) {
  const files = answer.running ? [] : answer.files || [];
  const items = files.map((clip) => {
    const values = { number: clip.number, file: fileName(clip.file), problem: clip.problem };
    return element("li", "", phrase(clip.problem ? "clipFileProblem" : "clipFile", values));
  });
  $("clips-files").replaceChildren(...items);
  $("clips-files").hidden = items.length === 0;
  $("clips-folder-open").hidden = answer.running || !answer.total;
  // Only clip files join into a reel: frames and kept takes do not.
  $("clips-reel").hidden = answer.running || !files.some((clip) => !clip.problem && /\.mp4$/i.test(clip.file));
}

// Draws an answer of clips-progress: the line under way, or the summary.
function showProgress(answer) {
  const line = $("clips-progress");
  const failed = $("clips-failed");
  line.hidden = false;
  $("clips-report").hidden = true;
  if (answer.running) {
    showForm(false);
    const current = answer.current;
    showText(
      line,
      current
        ? phrase("recording", { number: current.number, total: answer.total, clip: clipText(current) })
        : phrase("gatheringClips"),
    );
    $("clips-stop").hidden = false;
    $("clips-stop").disabled = answer.stopping;
    note(phrase(answer.stopping ? "stopping" : "handsOff"));
  } else {
    $("clips-stop").hidden = true;
    showForm(true);
    showText(line, phrase("recorded", { recorded: answer.recorded, total: answer.total }));
    note(phrase("clipsIn", { folder: answer.folder || "" }));
  }
  const items = (answer.failed || []).map((clip) =>
    element("li", "", phrase("clipFailed", { number: clip.number, clip: clipText(clip), reason: clip.reason })));
  failed.replaceChildren(...items);
  failed.hidden = items.length === 0;
  showFiles(answer);
}

async function poll() {
  try {
    const answer = await api("clips-progress", {});
    showProgress(answer);
    if (!answer.running) {
      clearInterval(polling);
      polling = 0;
    }
  } catch (error) {
    note(messageOf(error), true);
  }
}

function follow() {
  if (!polling) polling = setInterval(poll, pollMs);
}

async function openClips() {
  if (!session) return;
  $("clips-progress").hidden = true;
  $("clips-failed").hidden = true;
  $("clips-report").hidden = true;
  $("clips-stop").hidden = true;
  $("clips-files").hidden = true;
  $("clips-folder-open").hidden = true;
  $("clips-reel").hidden = true;
  showForm(true);
  note(phrase("clipsNote"));
  openModal($("clips-dialog"));
  try {
    const answer = await api("clips-progress", {});
    if (!$("clips-folder").value) $("clips-folder").value = answer.folder || "";
    if (answer.running) {
      showProgress(answer);
      follow();
    } else if (answer.total) {
      showProgress(answer);
    }
  } catch (error) {
    note(messageOf(error), true);
  }
}

async function startClips() {
  const before = secondsOf($("clips-before").value);
  const after = secondsOf($("clips-after").value);
  if (Number.isNaN(before) || Number.isNaN(after)) {
    note(phrase("badSeconds"), true);
    return;
  }
  const body = {
    session: session.id,
    folder: $("clips-folder").value,
    fps: Number($("clips-fps").value),
    format: $("clips-format").value,
  };
  if (before !== undefined) body.before = before;
  if (after !== undefined) body.after = after;
  $("clips-start").disabled = true;
  try {
    showProgress(await api("clips-start", body));
    follow();
  } catch (error) {
    note(messageOf(error), true);
    // Without HLAE the report is what can still go to the editor.
    $("clips-report").hidden = !error.report;
  } finally {
    $("clips-start").disabled = false;
  }
}

async function stopClips() {
  $("clips-stop").disabled = true;
  try {
    showProgress(await api("clips-stop", {}));
  } catch (error) {
    note(messageOf(error), true);
  }
}

async function openClipFolder() {
  try {
    await api("clips-open-folder", {});
  } catch (error) {
    note(messageOf(error), true);
  }
}

async function makeReel() {
  const button = $("clips-reel");
  button.disabled = true;
  $("clips-progress").hidden = false;
  showText($("clips-progress"), phrase("makingReel"));
  try {
    const answer = await api("clips-reel", { session: session.id });
    showText($("clips-progress"), phrase("reelReady", { file: fileName(answer.file) }));
  } catch (error) {
    showText($("clips-progress"), phrase("reelFailed"));
    note(messageOf(error), true);
  } finally {
    button.disabled = false;
  }
}

async function pickClipFolder() {
  try {
    const answer = await api("pick-clip-folder", {});
    if (answer.folder) $("clips-folder").value = answer.folder;
  } catch (error) {
    note(messageOf(error), true);
  }
}

export function wireClips() {
  $("clips-open").addEventListener("click", openClips);
  $("clips-start").addEventListener("click", startClips);
  $("clips-stop").addEventListener("click", stopClips);
  $("clips-pick").addEventListener("click", pickClipFolder);
  $("clips-folder-open").addEventListener("click", openClipFolder);
  $("clips-reel").addEventListener("click", makeReel);
  $("clips-close").addEventListener("click", () => $("clips-dialog").close());
  $("clips-report").addEventListener("click", () => {
    $("clips-dialog").close();
    exportFavorites();
  });
}
