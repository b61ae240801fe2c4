// The progress of the board's analyses beside the summary line: a bar, the
// count and the time left, estimated from the analyses finished since the
// current run of them began.

import { $ } from "./dom.js";
import { phrase, showText } from "./language.js";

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
  const finished = done - doneAtStart;
  const text = finished > 0 ? withTimeLeft(done, total, ((total - done) * (now - runStart)) / finished) : phrase("progress", { done, total });
  showText($("analysis-progress-text"), text);
  box.hidden = false;
}

function withTimeLeft(done, total, ms) {
  const seconds = Math.max(1, Math.ceil(ms / 1000));
  if (seconds < 60) return phrase("progressSeconds", { done, total, seconds });
  return phrase("progressMinutes", { done, total, minutes: Math.ceil(seconds / 60) });
}
