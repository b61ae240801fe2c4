// The progress of the board's analyses beside the summary line: a bar, the
// count and the time left, estimated from the analyses finished since the
// current run of them began.

import { $ } from "./dom.js";

let runStart = 0; // when the current run began (performance.now), 0 when none runs
let doneAtStart = 0; // analyses finished before it

export function showProgress(done, total) {
  const box = $("analysis-progress");
  if (total === 0 || done >= total) {
    box.hidden = true;
    runStart = 0;
    return;
  }
  const now = performance.now();
  if (!runStart) {
    runStart = now;
    doneAtStart = done;
  }
  const bar = $("analysis-progress-bar");
  bar.max = total;
  bar.value = done;
  let text = `Разбор ${done} из ${total}`;
  const finished = done - doneAtStart;
  if (finished > 0) text += " · осталось " + timeLeft(((total - done) * (now - runStart)) / finished);
  $("analysis-progress-text").textContent = text;
  box.hidden = false;
}

function timeLeft(ms) {
  const seconds = Math.max(1, Math.ceil(ms / 1000));
  if (seconds < 60) return `~${seconds} с`;
  return `~${Math.ceil(seconds / 60)} мин`;
}
