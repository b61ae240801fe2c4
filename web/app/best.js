// "Лучшие моменты": the moments of every analysed demo the board shows, on
// one list ranked by their score (score.js), best first, moments of equal
// score in board order; the filters apply as on the board. The list is cut
// into chunks, and only the chunks near its visible part hold cards: the
// others keep the height they had, or an estimate before they were drawn.

import { columns } from "./board-state.js";
import { drawMoment } from "./cards.js";
import { setDemoHidden } from "./demo-visibility.js";
import { $, button, element, setPressed, withoutDem } from "./dom.js";
import { defaultTickRate } from "./facts.js";
import { admits } from "./filters.js";
import { onLanguageChange, phrase, showLabel } from "./language.js";
import { scoreOf, scoreText } from "./score.js";

const chunkSize = 24;
const cardWidth = 285; // the least width of a card, as .best-chunk lays them out
const gap = 8;

let shown = false;
let ranking = null; // every moment as { column, moment, score }, best first; null when out of date
let entries = []; // the ranking the filters admit
let chunks = []; // { node, from, to, filled, height }
let cards = new Map(); // moment -> its card, for the chunks that hold cards
let rowHeight = 150; // a card row's height as last measured, for estimates
let scheduled = false;

export function bestShown() {
  return shown;
}

// The moments the ranked list shows now, as { column, moment }, best first.
export function bestEntries() {
  return shown ? entries : [];
}

// Its cards are drawn in the page's language: a change draws them again.
onLanguageChange(() => {
  cards = new Map();
  if (shown && ranking) draw();
});

export function watchBest() {
  $("best-list").addEventListener("scroll", scheduleBestWindow, { passive: true });
  addEventListener("resize", scheduleBestWindow);
}

export function toggleBest() {
  shown = !shown;
  setPressed($("best-moments"), shown);
  $("board").hidden = shown;
  $("best-list").hidden = !shown;
  if (shown) {
    refreshBest(true);
    return;
  }
  $("best-list").replaceChildren();
  chunks = [];
  cards = new Map();
  ranking = null;
  // The board's own window takes over again.
  $("board").dispatchEvent(new Event("scroll"));
}

// Draws the list again after a filter change or a mark; with dataChanged
// (analyses, hidden demos, a new folder) it is ranked again first.
export function refreshBest(dataChanged = false) {
  if (dataChanged) ranking = null;
  if (!shown) return;
  if (!ranking) ranking = rank();
  entries = ranking.filter((entry) => admits(entry.moment, entry.column.demo.tickRate || defaultTickRate));
  draw();
}

function rank() {
  const all = [];
  for (const column of columns.values()) {
    if (!column.demo || column.node.hidden) continue;
    const rate = column.demo.tickRate || defaultTickRate;
    for (const moment of column.demo.moments || []) {
      all.push({ column, moment, score: scoreOf(moment, rate) });
    }
  }
  // The sort is stable: equal scores keep the board's order.
  return all.sort((a, b) => b.score - a.score);
}

function draw() {
  const list = $("best-list");
  const scroll = list.scrollTop;
  const perRow = Math.max(1, Math.floor((list.clientWidth + gap) / (cardWidth + gap)));
  const kept = cards;
  cards = new Map();
  chunks = [];
  for (let from = 0; from < entries.length; from += chunkSize) {
    const to = Math.min(from + chunkSize, entries.length);
    const chunk = { node: element("div", "best-chunk"), from, to, filled: false, height: 0 };
    chunk.node.style.height = Math.ceil((to - from) / perRow) * rowHeight + "px";
    chunks.push(chunk);
  }
  if (chunks.length > 0) list.replaceChildren(...chunks.map((chunk) => chunk.node));
  else list.replaceChildren(element("p", "column-empty", emptyText()));
  list.scrollTop = scroll;
  placeBestWindow(kept);
}

function emptyText() {
  for (const column of columns.values()) {
    if (column.demo && !column.node.hidden && (column.demo.moments || []).length > 0) {
      return phrase("noMatches");
    }
  }
  return phrase("noMomentsYet");
}

function scheduleBestWindow() {
  if (scheduled || !shown) return;
  scheduled = true;
  requestAnimationFrame(() => {
    scheduled = false;
    placeBestWindow(new Map());
  });
}

// Fills the chunks within a screen of the visible part and empties those
// further than two; `kept` holds cards of the last drawing to reuse.
function placeBestWindow(kept) {
  const list = $("best-list");
  const top = list.scrollTop;
  const height = list.clientHeight;
  const filled = [];
  for (const chunk of chunks) {
    const start = chunk.node.offsetTop - top;
    const end = start + chunk.node.offsetHeight;
    if (!chunk.filled && end > -height && start < 2 * height) {
      fillChunk(chunk, kept);
      filled.push(chunk);
    } else if (chunk.filled && (end < -2 * height || start > 3 * height)) {
      emptyChunk(chunk);
    }
  }
  // Measured in one pass after all were filled: one layout, not one each.
  for (const chunk of filled) {
    chunk.height = chunk.node.offsetHeight;
    const first = chunk.node.firstElementChild;
    const rows = first ? Math.max(1, Math.round(chunk.height / (first.offsetHeight + gap))) : 0;
    if (rows > 0) rowHeight = Math.round(chunk.height / rows);
  }
}

function fillChunk(chunk, kept) {
  const nodes = [];
  for (let index = chunk.from; index < chunk.to; index++) {
    const entry = entries[index];
    const card = kept.get(entry.moment) || cards.get(entry.moment) || rankedCard(entry);
    cards.set(entry.moment, card);
    nodes.push(card);
  }
  chunk.node.style.height = "";
  chunk.node.replaceChildren(...nodes);
  chunk.filled = true;
}

function emptyChunk(chunk) {
  chunk.height = chunk.node.offsetHeight;
  chunk.node.style.height = chunk.height + "px";
  for (let index = chunk.from; index < chunk.to; index++) cards.delete(entries[index].moment);
  chunk.node.replaceChildren();
  chunk.filled = false;
}

// A board card with its score as tooltip and a line naming its demo and
// map, with the demo's hide button.
function rankedCard({ column, moment, score }) {
  const card = drawMoment(column, moment);
  card.title = scoreText(score);
  const name = column.source.name;
  const line = element("p", "card-demo");
  const map = column.demo.map ? column.demo.map.replace(/^de_/, "").toUpperCase() : phrase("demoMap");
  const title = element("span", "card-demo-name", withoutDem(name));
  title.title = name;
  const hide = button(phrase("hide"), "hide-demo", () => setDemoHidden(column, true, hide));
  showLabel(hide, phrase("hideDemo", { name }));
  line.append(element("span", "card-demo-map", map), title, hide);
  card.append(line);
  return card;
}
