// The order in which the board asks for analyses: a few at a time, the
// columns on screen before those near it and those before the rest, each
// group in board order. The program bounds its own work too, but a request
// sent is a request the browser holds a connection for: sending hundreds
// at once would queue a star or a scan behind all of them. A column on
// screen is asked for alone, to show as soon as it is done; the others go a
// handful to a request, as each request costs the browser more than a
// cached analysis costs the program.

import { hooks } from "./board-hooks.js";
import { isCurrentColumn } from "./board-state.js";

const atOnce = 6; // requests in flight
const perRequest = 8; // columns off screen asked for together

// Columns waiting for their request, in the order they were queued.
let waiting = new Set();
let running = 0;

export function queueAnalysis(column) {
  waiting.add(column);
  pump();
}

// Forgets the columns of a board that has gone; requests in flight end on
// their own and are dropped by the board.
export function clearAnalysisQueue() {
  waiting = new Set();
}

// Nothing waiting and nothing in flight.
export function analysesIdle() {
  return waiting.size === 0 && running === 0;
}

// Called when what is on screen changed, so that the next requests go to
// the columns now in view.
export function pump() {
  while (running < atOnce && waiting.size > 0) {
    const group = nextGroup();
    if (group.length === 0) continue;
    running++;
    hooks.analyze(group).finally(() => {
      running--;
      pump();
      hooks.afterAnalysis();
    });
  }
}

// The nearest waiting column alone when it is on screen, else up to
// perRequest of the nearest; columns gone or done meanwhile are dropped.
function nextGroup() {
  const group = [];
  while (waiting.size > 0 && group.length < perRequest) {
    const next = nearest();
    if (next.nearness === 0 && group.length > 0) break;
    waiting.delete(next);
    if (!isCurrentColumn(next) || next.demo || next.loading) continue;
    group.push(next);
    if (next.nearness === 0) break;
  }
  return group;
}

// column.nearness is set by the board's window: 0 on screen, 1 near it,
// 2 further, 3 hidden.
function nearest() {
  let best = null;
  for (const column of waiting) {
    if (!best || column.nearness < best.nearness) best = column;
    if (best.nearness === 0) break;
  }
  return best;
}
