// The board: the periodic scan of the session's folder, one column per
// demo with its analysis, and the drawing of columns and their card lists.
// Columns are drawn only near the visible part of the board (board-window),
// and every finished analysis redraws its own column and the summary.
// The columns live in board-state.js, and the modules below the board call
// it back through board-hooks.js: none of them imports this one.

import { analysesIdle, clearAnalysisQueue, queueAnalysis } from "./analysis-queue.js";
import { api, lostConnection } from "./api.js";
import { bestShown, refreshBest } from "./best.js";
import { hooks } from "./board-hooks.js";
import { columns, isCurrentColumn, raiseScanRevision, scanRevision, setColumns } from "./board-state.js";
import { placeWindow } from "./board-window.js";
import { drawMoment } from "./cards.js";
import { cleanupDeleting } from "./cleanup.js";
import { session } from "./current-session.js";
import { renderDemoVisibility, setDemoHidden } from "./demo-visibility.js";
import { $, button, element, messageOf, showBoardMessage, status, statusIsError, teamIcon, withoutDem } from "./dom.js";
import { visibleMoments } from "./filters.js";
import { folderBusy } from "./folder.js";
import { gameAction, gameBusy, loadedDemo } from "./game.js";
import { onLanguageChange, phrase, showLabel } from "./language.js";
import { showPendingMarks } from "./marks.js";
import { renderPlayerFilter } from "./players.js";
import { showProgress } from "./progress.js";
import { renderTeamFilter } from "./team-filter.js";
import { renderWeaponFilter } from "./weapon-filter.js";

const scanEvery = 4500;

// What the modules below the board call back (board-hooks.js), in place
// as soon as this module has loaded, before the page's entry script runs.
Object.assign(hooks, {
  afterAnalysis,
  analyze,
  drawColumn,
  drawFiltered,
  fillColumns,
  refreshBest,
  refreshSources,
  setSources,
});

// Cards are drawn in the page's language (headers and messages follow a
// change by themselves): a change draws the columns on the board again.
onLanguageChange(() => {
  const filled = [];
  for (const column of columns.values()) {
    column.cardsOf = null;
    if (column.filled) filled.push(column);
  }
  if (filled.length > 0) drawColumns(filled);
});

// How long the player, team and weapon lists may lag behind finished analyses
// while more are coming: each redraw walks every moment of the board.
const listsEvery = 500;
const summaryEvery = 100;

let refreshing = false;
let listsDrawn = 0; // when the team and weapon lists were last drawn
let listsTimer = 0;
let summaryWritten = 0; // when the summary line was last written
let summaryTimer = 0;

// Drops every column and raises the scan revision: a scan in flight then
// belongs to a board that has gone.
export function startBoardAnew() {
  raiseScanRevision();
  setColumns(new Map());
  clearAnalysisQueue();
  showProgress(0, 0);
}

export function scanPeriodically() {
  setInterval(refreshSources, scanEvery);
}

export async function refreshSources() {
  if (!session || !session.folder || folderBusy || refreshing || cleanupDeleting) return;
  refreshing = true;
  const revision = scanRevision;
  try {
    const answer = await api("sources", { session: session.id });
    if (revision === scanRevision) setSources(answer.sources || []);
  } catch (error) {
    if (revision === scanRevision) status(messageOf(error), true);
  } finally {
    refreshing = false;
  }
  // The answer crossed a new session or folder: look again at once rather
  // than leave the board empty until the next tick.
  if (revision !== scanRevision) refreshSources();
}

function setSources(list) {
  const board = $("board");
  const changed = [...columns.keys()].join(" ") !== list.map((source) => source.id).join(" ");
  if (list.length === 0) {
    setColumns(new Map());
    clearAnalysisQueue();
    showProgress(0, 0);
    showBoardMessage(phrase("noDemos"));
    renderDemoVisibility();
    drawFilterLists();
    refreshBest(true);
    status(phrase("newDemosAppear"));
    return;
  }
  if (changed) {
    const next = new Map();
    for (const source of list) {
      next.set(source.id, columns.get(source.id) || newColumn(source));
    }
    setColumns(next);
    const scroll = board.scrollLeft;
    board.replaceChildren(...[...columns.values()].map((column) => column.node));
    board.scrollLeft = scroll;
    renderDemoVisibility();
    drawFilterLists();
    refreshBest(true);
  }
  placeWindow();
  for (const column of columns.values()) {
    if (!column.demo && !column.error && !column.loading) queueAnalysis(column);
  }
  if (changed || statusIsError()) summary();
}

// A column starts as an empty shell; the board's window fills it when it
// comes near the screen.
function newColumn(source) {
  const column = {
    source,
    node: element("article", "demo"),
    demo: null,
    error: "",
    loading: false,
    filled: false, // holds its header and card list
    nearness: 2, // set by the board's window
    savedScroll: 0, // the card list's position when it was emptied
    cards: new Map(),
    cardsOf: null,
    cardList: null,
  };
  column.node.dataset.demo = source.id;
  return column;
}

// Puts columns that came near the screen on the board.
function fillColumns(list) {
  for (const column of list) column.filled = true;
  drawColumns(list);
}

// Asks for the analyses of a group of columns (one, or a few off screen)
// in one request; each column takes its own part of the answer.
async function analyze(group) {
  const asked = group.filter((column) => !column.loading);
  if (asked.length === 0) return;
  for (const column of asked) {
    column.loading = true;
    column.error = "";
  }
  const filled = asked.filter((column) => column.filled);
  if (filled.length > 0) drawColumns(filled);
  try {
    if (asked.length === 1) {
      const answer = await api("analyze", { session: session.id, demo: asked[0].source.id });
      asked[0].demo = answer.demo;
    } else {
      const answer = await api("analyze", { session: session.id, demos: asked.map((column) => column.source.id) });
      const parts = new Map((answer.analyses || []).map((part) => [part.id, part]));
      for (const column of asked) {
        const part = parts.get(column.source.id);
        if (part && part.demo) column.demo = part.demo;
        else column.error = (part && part.error) || lostConnection();
      }
    }
  } catch (error) {
    for (const column of asked) column.error = messageOf(error);
  } finally {
    for (const column of asked) {
      column.loading = false;
      showFailed(column);
    }
    // The ranked list follows in afterAnalysis, at most every so often.
    const shown = asked.filter((column) => isCurrentColumn(column) && column.filled);
    if (shown.length > 0) drawColumns(shown);
  }
}

// After each finished analysis (called by the queue): the summary, and the
// lists and the ranked list that walk every moment of the board, each at
// most every so often while analyses go on and at once after the last.
// Every change of the summary line costs the page a frame's layout, and
// cached analyses arrive faster than frames.
function afterAnalysis() {
  const now = performance.now();
  const idle = analysesIdle();
  if (idle || now - summaryWritten >= summaryEvery) summary();
  else if (!summaryTimer) summaryTimer = setTimeout(summary, summaryEvery - (now - summaryWritten));
  const wait = listsEvery - (now - listsDrawn);
  if (idle || wait <= 0) {
    drawFilterLists();
    refreshBest(true);
  } else if (!listsTimer) {
    listsTimer = setTimeout(() => {
      drawFilterLists();
      refreshBest(true);
    }, wait);
  }
}

function drawFilterLists() {
  clearTimeout(listsTimer);
  listsTimer = 0;
  listsDrawn = performance.now();
  renderPlayerFilter();
  renderTeamFilter();
  renderWeaponFilter();
}

function summary() {
  clearTimeout(summaryTimer);
  summaryTimer = 0;
  summaryWritten = performance.now();
  let analysed = 0;
  let settled = 0;
  let moments = 0;
  for (const column of columns.values()) {
    if (column.error) settled++;
    if (!column.demo) continue;
    analysed++;
    settled++;
    moments += (column.demo.moments || []).length;
  }
  status(phrase("summary", { demos: columns.size, analysed, moments }));
  showProgress(settled, columns.size);
}

// Redraws columns in two passes so that reading the card lists' scroll
// positions and restoring them costs one layout, not one per column. A
// list that stays in place keeps its position by itself.
function drawColumns(list) {
  const scrolls = list.map((column) => {
    const cards = column.node.querySelector(".cards");
    return cards ? cards.scrollTop : column.savedScroll;
  });
  const lists = list.map((column) => fillColumn(column));
  lists.forEach(({ cards, kept }, index) => {
    if (!kept && scrolls[index]) cards.scrollTop = scrolls[index];
  });
}

// A column off the board's window is drawn when it comes near; with the
// ranked list shown, the list takes the change.
function drawColumn(column) {
  if (bestShown()) refreshBest();
  if (column.filled) drawColumns([column]);
}

// After a filter change: the headers do not depend on the filters, so a
// column whose card list is already on the board only has it arranged.
// Columns off the window are arranged when they are filled. The lists'
// visible parts are read before any of them changes: one layout, not one
// per column.
function drawFiltered() {
  if (bestShown()) refreshBest();
  const placed = [];
  const rest = [];
  for (const column of columns.values()) {
    if (!column.filled) continue;
    if (column.demo && column.cardsOf === column.demo && column.cardList.parentNode === column.node) {
      placed.push(column);
    } else {
      rest.push(column);
    }
  }
  const ends = placed.map((column) => column.cardList.scrollTop + column.cardList.clientHeight);
  placed.forEach((column, index) => arrangeCards(column, ends[index]));
  if (rest.length > 0) drawColumns(rest);
}

function fillColumn(column) {
  const { demo, source } = column;
  showFailed(column);
  if (column.error && !demo) return fillFailedColumn(column);
  const header = element("header", "demo-header");

  const meta = element("div", "demo-meta");
  const map = demo && demo.map ? demo.map.replace(/^de_/, "").toUpperCase() : phrase("demoMap");
  let stat = phrase("analysing");
  if (demo) stat = phrase("demoStat", { rounds: demo.rounds, moments: (demo.moments || []).length });
  else if (column.error) stat = phrase("analysisFailed");
  meta.append(element("span", "map-name", map), element("span", "demo-stat", stat));

  const title = (demo && demo.match) || withoutDem(source.name);
  const heading = element("h2");
  heading.title = title;
  const teams = (demo && demo.teams) || [];
  if (teams.length >= 2 && teams[0] + " vs " + teams[1] === title) {
    heading.className = "demo-match";
    heading.append(matchTeam(teams[0]), element("span", "demo-match-vs", " vs "), matchTeam(teams[1]));
  } else {
    heading.textContent = title;
  }

  const file = element("p", "demo-file", source.name);
  file.title = source.name;

  const actions = element("div", "demo-actions");
  const open = button(phrase("openDemo"), "", () => gameAction("open-demo", column, null));
  open.dataset.game = "";
  open.disabled = gameBusy;
  const sent = element("span", "live-demo", loadedDemo === source.id ? phrase("openDemoSent") : "");
  sent.dataset.demoState = source.id;
  const hide = button(phrase("hide"), "hide-demo", () => setDemoHidden(column, true, hide));
  showLabel(hide, phrase("hideDemo", { name: source.name }));
  actions.append(open, sent, hide);

  header.append(meta, heading, file, actions);

  let cards;
  if (!demo) {
    cards = element("div", "cards");
    cards.append(element("p", "column-empty", phrase("readingDemo")));
  } else {
    cards = arrangeCards(column);
  }

  // The card list of an analysed demo stays in place; only the header is
  // made anew.
  const kept = cards.parentNode === column.node;
  if (kept) column.node.firstElementChild.replaceWith(header);
  else column.node.replaceChildren(header, cards);
  return { cards, kept };
}

// A failed demo's column is narrow (showFailed): its file's name, the
// message and a retry; hiding it stays possible.
function fillFailedColumn(column) {
  const { source } = column;
  const header = element("header", "demo-header");
  const file = element("p", "demo-file", source.name);
  file.title = source.name;
  const hide = button(phrase("hide"), "hide-demo", () => setDemoHidden(column, true, hide));
  showLabel(hide, phrase("hideDemo", { name: source.name }));
  const meta = element("div", "demo-meta");
  meta.append(element("span", "demo-stat", phrase("analysisFailed")));
  header.append(meta, file, hide);
  const cards = element("div", "cards");
  const box = element("div", "column-empty");
  box.append(element("p", "", column.error), button(phrase("retry"), "", () => queueAnalysis(column)));
  cards.append(box);
  column.node.replaceChildren(header, cards);
  return { cards, kept: false };
}

// The narrow look of a failed demo's column, set on its shell too, so that
// the board's width is right before the column is filled.
function showFailed(column) {
  column.node.classList.toggle("failed", Boolean(column.error) && !column.demo);
}

// An analysed demo gets one card list with a card for every moment, made
// once while the column is filled. Filters hide cards and the order rule
// moves the few that change place, so a filter change builds nothing and moves little. Each card's
// own controls keep it current (marks, pending requests); the game
// controls are switched here too, as hidden cards miss the switch.
function arrangeCards(column, visibleEnd = Infinity) {
  const demo = column.demo;
  if (column.cardsOf !== demo) {
    column.cardsOf = demo;
    column.cardList = element("div", "cards");
    column.cards = new Map();
    for (const moment of demo.moments || []) {
      const card = drawMoment(column, moment);
      column.cards.set(moment.id, card);
      column.cardList.append(card);
    }
  }
  const list = column.cardList;
  const shown = visibleMoments(demo).map((moment) => column.cards.get(moment.id));
  const admitted = new Set(shown);
  for (const card of column.cards.values()) {
    const hidden = !admitted.has(card);
    if (card.hidden !== hidden) card.hidden = hidden;
    if (card.play.disabled !== gameBusy) card.play.disabled = gameBusy;
    showPendingMarks(card);
  }
  // Moves only the cards out of place (a starred one to the front), walking
  // the shown cards and the list together; hidden cards may lie anywhere.
  let cursor = list.firstChild;
  for (const card of shown) {
    while (cursor && cursor !== card && (cursor.hidden || !cursor.classList.contains("card"))) {
      cursor = cursor.nextSibling;
    }
    if (cursor === card) cursor = cursor.nextSibling;
    else list.insertBefore(card, cursor);
  }
  holdCardsBelow(shown, visibleEnd);
  const empty = list.querySelector(":scope > .column-empty");
  if (shown.length === 0 && !empty) list.prepend(element("p", "column-empty", phrase("noMatches")));
  if (shown.length > 0 && empty) empty.remove();
  return list;
}

// A filter change shows many cards at once, and the browser lays out those
// below a list's visible part too, down to half a screen further. The cards
// that are certainly below it (no card is shorter than shortestCard) wait
// one frame, so the frame that shows the change lays out what is seen.
// A card is at least its rows of fixed height (the buttons, the rating, one
// kill) and their spacing: about 105 px with its margin.
const shortestCard = 96; // px
let heldCards = [];

function holdCardsBelow(shown, visibleEnd) {
  const first = Math.ceil(visibleEnd / shortestCard);
  if (first >= shown.length) return;
  if (heldCards.length === 0) {
    requestAnimationFrame(() =>
      setTimeout(() => {
        for (const card of heldCards) card.classList.remove("held");
        heldCards = [];
      }, 0),
    );
  }
  for (const card of shown.slice(first)) {
    card.classList.add("held");
    heldCards.push(card);
  }
}

function matchTeam(name) {
  const block = element("span", "demo-match-team");
  const icon = teamIcon(name);
  if (icon) block.append(icon);
  block.append(element("span", "demo-match-name", name));
  return block;
}
