// The board's window: only the columns on screen or near it hold their
// header and cards; the others are empty shells of the same width. A
// folder of hundreds of demos then costs the document what a few
// screenfuls cost, and a filter change or a star redraws only those.

import { pump } from "./analysis-queue.js";
import { hooks } from "./board-hooks.js";
import { columns } from "./board-state.js";
import { $ } from "./dom.js";

let scheduled = false;

export function watchBoardWindow() {
  $("board").addEventListener("scroll", scheduleWindow, { passive: true });
  addEventListener("resize", scheduleWindow);
}

export function scheduleWindow() {
  if (scheduled) return;
  scheduled = true;
  requestAnimationFrame(() => {
    scheduled = false;
    placeWindow();
  });
}

// Marks every column's nearness (0 on screen, 1 within half a screen of
// it, 2 further, 3 hidden), fills the near ones and empties those a screen
// and a half away: the gap between the two keeps a column at the edge from
// being rebuilt on every small scroll. A hidden column keeps what it holds, so restoring it
// shows it at once. Then lets the analyses go on, nearest first.
export function placeWindow() {
  const board = $("board");
  if (board.hidden || columns.size === 0) return;
  const left = board.scrollLeft;
  const width = board.clientWidth;
  const enter = [];
  for (const column of columns.values()) {
    const node = column.node;
    if (node.hidden) {
      column.nearness = 3;
      continue;
    }
    const start = node.offsetLeft - left;
    const end = start + node.offsetWidth;
    if (end > 0 && start < width) column.nearness = 0;
    else if (end > -width / 2 && start < width * 1.5) column.nearness = 1;
    else column.nearness = 2;
    if (column.nearness < 2 && !column.filled) enter.push(column);
    else if (column.filled && (end < -width * 1.5 || start > width * 2.5)) emptyColumn(column);
  }
  if (enter.length > 0) hooks.fillColumns(enter);
  pump();
}

// Gives a column's content up when it is far from the screen; its analysis
// stays, and its card list's position comes back when it is filled again.
function emptyColumn(column) {
  const cards = column.node.querySelector(".cards");
  column.savedScroll = cards ? cards.scrollTop : 0;
  column.node.replaceChildren();
  column.filled = false;
  column.cards = new Map();
  column.cardsOf = null;
  column.cardList = null;
}
