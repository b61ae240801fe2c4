// The page script: the whole client. It talks to the program only through
// `api`, keeps the board of demo columns and moment cards, applies the
// filters on the page, and runs the game, export, cleanup and update
// actions. Requests overlap freely; flags and pending sets keep each
// control to one request at a time, and every answer is checked against
// the session it was made for before it reaches the screen.

import { teamLogo } from "./team-logos.js";

const $ = (id) => document.getElementById(id);

const lostConnection = "Связь с Kestrum потеряна. Открой программу заново.";
const scanEvery = 4500;
const saveNoticeFor = 1600;
const wheelLimit = 120;
const wheelRow = 28;
const wheelSettle = 120;
const dragThreshold = 4;

// ---- State ---------------------------------------------------------------

let key = "";
let columns = new Map(); // source id -> { source, node, demo, error, loading }
let session = null;
let preview = false;
let savedFolders = [];
let sessionBusy = false;
let folderBusy = false;
let refreshing = false;
let scanRevision = 0;
let saveNotice = 0;
// Requests in flight, each set keyed by pendingKey(session, moment or demo).
const pendingStars = new Set();
const pendingRejections = new Set();
const pendingRatings = new Set();
const pendingVisibility = new Set();

// Filters.
const filters = new Set();
let fastOnly = false;
let fastGap = 15;
const excludedTeams = new Set();
let favoritesOnly = false;
let gapWheelIndex = 0;
let gapWheelTimer = 0;
let gapDrag = null;
let gapClickAfterDrag = false;

// Actions.
let gameBusy = false;
let loadedDemo = "";
let exporting = false;
let cleanupPlan = null;
let cleanupLoading = false;
let cleanupDeleting = false;
let availableUpdate = "";
let updateBusy = false;

// ---- Small utilities -----------------------------------------------------

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function button(label, className, action) {
  const node = element("button", className, label);
  node.type = "button";
  node.addEventListener("click", action);
  return node;
}

function status(text, isError = false) {
  const line = $("workspace-status");
  line.textContent = text;
  if (isError) line.dataset.error = "";
  else delete line.dataset.error;
}

function statusIsError() {
  return "error" in $("workspace-status").dataset;
}

function messageOf(error) {
  return (error && error.message) || String(error) || lostConnection;
}

function withoutDem(name) {
  return name.replace(/\.dem$/i, "");
}

function pad2(number) {
  return String(number).padStart(2, "0");
}

function clock(tick, rate) {
  const seconds = Math.max(0, Math.floor(tick / (rate || 64)));
  return pad2(Math.floor(seconds / 60)) + ":" + pad2(seconds % 60);
}

function teamIcon(name) {
  const path = teamLogo(name);
  if (!path) return null;
  const image = element("img", "team-logo");
  image.src = path;
  image.alt = "";
  image.width = 16;
  image.height = 16;
  image.loading = "lazy";
  image.decoding = "async";
  return image;
}

// One form of key for every pending set: a mark belongs to one session, and
// the same demo can be on the board in several.
function pendingKey(sessionId, id) {
  return sessionId + ":" + id;
}

function setPressed(node, pressed) {
  node.setAttribute("aria-pressed", pressed ? "true" : "false");
}

// A modal dialog that Escape may not close while `blocked` holds. Both the
// key and the cancel event are stopped: engines differ in which one counts.
function guardEscape(dialog, blocked) {
  dialog.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && blocked()) event.preventDefault();
  });
  dialog.addEventListener("cancel", (event) => {
    if (blocked()) event.preventDefault();
  });
}

function openModal(dialog) {
  if (!dialog.open) dialog.showModal();
}

// ---- API -----------------------------------------------------------------

// GET without a payload, POST with one. Anything but a JSON answer means
// the page is no longer talking to its own program (a plain-text refusal,
// a wrong key, another server on the port).
async function api(path, payload) {
  const init = { method: "GET", headers: { "X-Kestrum-Key": key } };
  if (payload !== undefined) {
    init.method = "POST";
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(payload);
  }
  const response = await fetch("/api/" + path, init);
  const type = response.headers.get("Content-Type") || "";
  if (!type.includes("application/json")) throw new Error(lostConnection);
  let answer;
  try {
    answer = await response.json();
  } catch {
    throw new Error(lostConnection);
  }
  if (!response.ok) {
    const failure = new Error((answer && answer.error) || lostConnection);
    if (answer && answer.command) failure.command = answer.command;
    throw failure;
  }
  return answer;
}

// ---- Board messages --------------------------------------------------------

function boardMessageNode(title) {
  const box = element("div", "board-message");
  box.append(element("h2", "", title));
  return box;
}

function showBoardMessage(title) {
  $("board").replaceChildren(boardMessageNode(title));
}

// ---- Sessions ------------------------------------------------------------

function describeSession(record) {
  const updated = record.updated ? new Date(record.updated) : null;
  const when =
    updated && !Number.isNaN(updated.getTime())
      ? updated.toLocaleString("ru-RU", { dateStyle: "short", timeStyle: "short" })
      : "";
  const starred = Object.keys(record.favorites || {}).length;
  return [record.folder || "Папка ещё не выбрана", "★ " + starred, when].join(" · ");
}

function showSessionError(text) {
  const line = $("session-error");
  line.textContent = text;
  line.hidden = false;
}

async function openSessions() {
  const dialog = $("sessions");
  $("session-error").hidden = true;
  $("session-list").hidden = true;
  $("session-list-button").setAttribute("aria-expanded", "false");
  $("session-close").hidden = !session;
  openModal(dialog);
  try {
    const data = await api("sessions");
    const sessions = data.sessions || [];
    const last = sessions.find((record) => record.id === data.last);
    const resume = $("session-resume");
    const lastLine = $("last-session");
    resume.disabled = !last;
    resume.dataset.session = last ? last.id : "";
    if (last) {
      lastLine.textContent = last.id + " · " + describeSession(last);
      lastLine.title = last.folder || "";
    } else {
      lastLine.textContent = "Сохранённых сессий пока нет";
      lastLine.title = "";
    }
    const list = $("session-list");
    list.replaceChildren(
      ...sessions
        .slice()
        .reverse()
        .map((record) => {
          const entry = button("", "", () => enterSession(record.id));
          entry.title = record.folder || "";
          entry.append(element("strong", "", record.id), element("small", "", describeSession(record)));
          return entry;
        }),
    );
    $("session-list-button").disabled = sessions.length === 0;
  } catch (error) {
    showSessionError(messageOf(error));
  }
}

function toggleSessionList() {
  const list = $("session-list");
  list.hidden = !list.hidden;
  $("session-list-button").setAttribute("aria-expanded", list.hidden ? "false" : "true");
}

async function enterSession(id) {
  if (sessionBusy) return;
  sessionBusy = true;
  $("session-error").hidden = true;
  try {
    const answer = await api("session", { id });
    const entered = answer.session;
    entered.favorites = entered.favorites || {};
    entered.rejected = entered.rejected || {};
    entered.ratings = entered.ratings || {};
    entered.hiddenDemos = entered.hiddenDemos || {};
    session = entered;
    preview = Boolean(answer.preview);
    scanRevision++;
    columns = new Map();
    excludedTeams.clear();
    $("team-filter").open = false;
    showBoardMessage("Выбери папку с демками");
    renderDemoVisibility();
    renderTeamFilter();
    $("folder-path").value = session.folder || "";
    savedFolders = answer.folders || [];
    closeFolderPaths(false);
    renderFolderPaths();
    setFolderBusy(folderBusy);
    const switcher = $("session-switch");
    switcher.textContent = "Сессия " + session.id;
    $("sessions").close();
    updateFavorites();
    if (session.folder) {
      status("Сканирую папку…");
      refreshSources();
    } else {
      status("Выбери папку с демками");
    }
  } catch (error) {
    showSessionError(messageOf(error));
  } finally {
    sessionBusy = false;
  }
}

// ---- Folder --------------------------------------------------------------

function setFolderBusy(busy) {
  folderBusy = busy;
  const off = busy || !session;
  for (const id of ["folder-path", "folder-pick", "folder-save", "folder-paths", "session-switch"]) {
    $(id).disabled = off;
  }
}

function renderFolderPaths() {
  const options = $("folder-path-options");
  if (savedFolders.length === 0) {
    options.replaceChildren(element("p", "", "Пока нет сохранённых путей"));
    return;
  }
  const current = ((session && session.folder) || "").toLowerCase();
  options.replaceChildren(
    ...savedFolders.map((folder) => {
      const entry = button(folder, "", () => {
        closeFolderPaths(true);
        changeFolder(folder, false);
      });
      entry.title = folder;
      if (folder.toLowerCase() === current) {
        entry.classList.add("current");
        entry.setAttribute("aria-current", "true");
      }
      return entry;
    }),
  );
}

function toggleFolderPaths() {
  const popup = $("folder-path-list");
  if (popup.hidden) {
    popup.hidden = false;
    $("folder-paths").setAttribute("aria-expanded", "true");
  } else {
    closeFolderPaths(false);
  }
}

function closeFolderPaths(focus) {
  $("folder-path-list").hidden = true;
  $("folder-paths").setAttribute("aria-expanded", "false");
  if (focus) $("folder-paths").focus();
}

async function pickFolder() {
  if (!session || folderBusy) return;
  if (preview) {
    $("folder-path").focus();
    return;
  }
  const current = session;
  setFolderBusy(true);
  try {
    const answer = await api("pick-folder", { session: current.id });
    if (session === current && answer.folder) $("folder-path").value = answer.folder;
  } catch (error) {
    if (session === current) status(messageOf(error), true);
  } finally {
    setFolderBusy(false);
  }
}

async function changeFolder(folder, remember) {
  if (!session || folderBusy) return;
  const current = session;
  setFolderBusy(true);
  try {
    const answer = await api("folder", { session: current.id, folder, remember });
    if (session !== current) return;
    session.folder = (answer.session && answer.session.folder) || "";
    $("folder-path").value = session.folder;
    if (answer.folders) savedFolders = answer.folders;
    renderFolderPaths();
    if (answer.sources) {
      scanRevision++;
      setSources(answer.sources);
    }
    if (remember) {
      const save = $("folder-save");
      save.textContent = "Сохранено";
      clearTimeout(saveNotice);
      saveNotice = setTimeout(() => {
        save.textContent = "Сохранить";
      }, saveNoticeFor);
    }
  } catch (error) {
    if (session === current) status(messageOf(error), true);
  } finally {
    setFolderBusy(false);
  }
}

// ---- Folder scan and columns ---------------------------------------------

async function refreshSources() {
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
    columns = new Map();
    showBoardMessage("В папке пока нет .dem");
    renderDemoVisibility();
    renderTeamFilter();
    status("Новые демки появятся здесь автоматически");
    return;
  }
  if (changed) {
    const next = new Map();
    for (const source of list) {
      next.set(source.id, columns.get(source.id) || newColumn(source));
    }
    columns = next;
    const scroll = board.scrollLeft;
    board.replaceChildren(...[...columns.values()].map((column) => column.node));
    board.scrollLeft = scroll;
    renderDemoVisibility();
    renderTeamFilter();
  }
  for (const column of columns.values()) {
    if (!column.demo && !column.error && !column.loading) analyze(column);
  }
  if (changed || statusIsError()) summary();
}

function newColumn(source) {
  const column = {
    source,
    node: element("article", "demo"),
    demo: null,
    error: "",
    loading: false,
    cards: new Map(),
    cardsOf: null,
    cardList: null,
  };
  column.node.dataset.demo = source.id;
  drawColumn(column);
  return column;
}

async function analyze(column) {
  if (column.loading) return;
  column.loading = true;
  column.error = "";
  drawColumn(column);
  try {
    const answer = await api("analyze", { session: session.id, demo: column.source.id });
    column.demo = answer.demo;
  } catch (error) {
    column.error = messageOf(error);
  } finally {
    column.loading = false;
    if (columns.get(column.source.id) === column) {
      renderTeamFilter();
      drawColumn(column);
      summary();
    }
  }
}

function summary() {
  let analysed = 0;
  let moments = 0;
  for (const column of columns.values()) {
    if (!column.demo) continue;
    analysed++;
    moments += (column.demo.moments || []).length;
  }
  status(`Демок ${columns.size} · разобрано ${analysed}/${columns.size} · моментов ${moments}`);
}

function isCurrentColumn(column) {
  return columns.get(column.source.id) === column;
}

// ---- Drawing -------------------------------------------------------------

// Redraws columns in two passes so that reading the card lists' scroll
// positions and restoring them costs one layout, not one per column. A
// list that stays in place keeps its position by itself.
function drawColumns(list) {
  const scrolls = list.map((column) => {
    const cards = column.node.querySelector(".cards");
    return cards ? cards.scrollTop : 0;
  });
  const lists = list.map((column) => fillColumn(column));
  lists.forEach(({ cards, kept }, index) => {
    if (!kept && scrolls[index]) cards.scrollTop = scrolls[index];
  });
}

function drawColumn(column) {
  drawColumns([column]);
}

function drawAll() {
  drawColumns([...columns.values()]);
}

// After a filter change: the headers do not depend on the filters, so a
// column whose card list is already on the board only has it arranged.
function drawFiltered() {
  const rest = [];
  for (const column of columns.values()) {
    const placed = column.demo && column.cardsOf === column.demo && column.cardList.parentNode === column.node;
    if (placed) arrangeCards(column);
    else rest.push(column);
  }
  if (rest.length > 0) drawColumns(rest);
}

function fillColumn(column) {
  const { demo, source } = column;
  const header = element("header", "demo-header");

  const meta = element("div", "demo-meta");
  const map = demo && demo.map ? demo.map.replace(/^de_/, "").toUpperCase() : "ДЕМО";
  let stat = "Разбор…";
  if (demo) stat = `Раундов ${demo.rounds} · моментов ${(demo.moments || []).length}`;
  else if (column.error) stat = "Ошибка разбора";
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
  const open = button("Открыть демку", "", () => gameAction("open-demo", column, null));
  open.dataset.game = "";
  open.disabled = gameBusy;
  const sent = element("span", "live-demo", loadedDemo === source.id ? "Открытие отправлено" : "");
  sent.dataset.demoState = source.id;
  const hide = button("Скрыть", "hide-demo", () => setDemoHidden(column, true, hide));
  hide.setAttribute("aria-label", "Скрыть демку " + source.name);
  actions.append(open, sent, hide);

  header.append(meta, heading, file, actions);

  let cards;
  if (column.error) {
    cards = element("div", "cards");
    const box = element("div", "column-empty");
    box.append(element("p", "", column.error), button("Повторить", "", () => analyze(column)));
    cards.append(box);
  } else if (!demo) {
    cards = element("div", "cards");
    cards.append(element("p", "column-empty", "Читаю раунды и события…"));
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

// An analysed demo gets one card list with a card for every moment, made
// once. Filters hide cards and the order rule moves the few that change
// place, so a filter change builds nothing and moves little. Each card's
// own controls keep it current (marks, pending requests); the game
// controls are switched here too, as hidden cards miss the switch.
function arrangeCards(column) {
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
  const inPlace = [...list.children].filter((node) => node.classList.contains("card") && !node.hidden);
  if (inPlace.length !== shown.length || inPlace.some((card, index) => card !== shown[index])) {
    list.append(...shown);
  }
  const empty = list.querySelector(":scope > .column-empty");
  if (shown.length === 0 && !empty) list.prepend(element("p", "column-empty", "Моментов по этому фильтру нет."));
  if (shown.length > 0 && empty) empty.remove();
  return list;
}

function matchTeam(name) {
  const block = element("span", "demo-match-team");
  const icon = teamIcon(name);
  if (icon) block.append(icon);
  block.append(element("span", "demo-match-name", name));
  return block;
}

function tierOf(moment) {
  const kills = (moment.kills || []).length;
  if (moment.teamKill) return "teamkill";
  if (moment.knife) return "knife";
  if (kills >= 2) return String(Math.min(kills, 5));
  return "clutch";
}

const buyTags = {
  eco: { label: "Эко фарм", hint: "Эко" },
  force: { label: "Форс", hint: "Форс или другой неполный закуп" },
};

function drawMoment(column, moment) {
  const rate = column.demo.tickRate || 64;
  const kills = moment.kills || [];
  const card = element("article", "card");
  card.dataset.tier = tierOf(moment);
  card.dataset.moment = moment.id;

  const head = element("div", "card-head");
  const title = element("h3");
  title.title = moment.team ? moment.player + " · " + moment.team : moment.player;
  const player = element("span", "card-player");
  player.append(
    element("span", moment.side === "CT" ? "side ct" : "side", moment.side),
    element("span", "card-player-name", moment.player),
  );
  title.append(player);
  if (moment.team) {
    const team = element("span", "card-team");
    const icon = teamIcon(moment.team);
    if (icon) team.append(icon);
    team.append(element("span", "card-team-name", moment.team));
    title.append(team);
  }

  const buttons = element("div", "card-buttons");
  const play = button("▶", "icon-button play", () => gameAction("play", column, moment));
  play.dataset.game = "";
  play.disabled = gameBusy;
  play.setAttribute("aria-label", "Воспроизвести момент");
  play.title = `Воспроизвести · ${clock(moment.previewTick, rate)} · тик ${moment.previewTick}`;
  const reject = button("×", "icon-button reject", () => toggleRejected(column, moment, reject, card));
  const star = button("", "icon-button star", () => toggleStar(column, moment, star, card));
  buttons.append(play, reject, star);
  head.append(title, buttons);
  showStar(star, card, moment.id in session.favorites);
  showRejected(reject, card, Boolean(session.rejected[moment.id]));

  const tags = element("div", "card-meta");
  tags.append(element("span", "round-tag", "Раунд " + moment.round));
  if (kills.length > 0) tags.append(element("span", "tag", kills.length + "K"));
  if (moment.knife) tags.append(element("span", "tag knife", "Нож"));
  if (moment.clutch) tags.append(element("span", "tag clutch", "Клатч 1×" + moment.clutch.opponents));
  if (moment.teamKill) tags.append(element("span", "tag teamkill", "Тимкилл"));
  const buy = moment.opponentBuy && buyTags[moment.opponentBuy.kind];
  if (buy) {
    const tag = element("span", "tag " + moment.opponentBuy.kind, buy.label);
    tag.title =
      buy.hint +
      " · снаряжение соперников после закупа $" +
      Number(moment.opponentBuy.equipment).toLocaleString("ru-RU") +
      " на " +
      moment.opponentBuy.players +
      " игр.";
    tags.append(tag);
  }
  const rating = ratingSelector(column, moment);
  tags.append(rating);

  const frags = element("ul", "frags");
  for (const frag of moment.teamKill ? [moment.teamKill] : kills) {
    const row = element("li", "frag");
    row.title = `Тик ${frag.tick} · ${frag.victim} · ${frag.weapon}`;
    const time = element("time", "", clock(frag.tick, rate));
    row.append(time, element("span", "", frag.victim), element("small", "", frag.weapon + (frag.headshot ? " · HS" : "")));
    frags.append(row);
  }
  if (!moment.teamKill && kills.length === 0 && moment.clutch) {
    const row = element("li", "frag");
    row.append(element("time", "", clock(moment.clutch.tick, rate)), element("span", "", "Начало клатча"));
    frags.append(row);
  }

  card.append(head, tags, frags);
  Object.assign(card, { play, star, reject, rating });
  showPendingMarks(card);
  return card;
}

let ratingTemplate = null;

function ratingSelector(column, moment) {
  if (!ratingTemplate) {
    ratingTemplate = element("select", "moment-rating");
    ratingTemplate.setAttribute("aria-label", "Рейтинг момента");
    ratingTemplate.title = "Рейтинг момента";
    for (let value = 0; value <= 5; value++) {
      const option = element("option", "", value === 0 ? "☆ Без оценки" : `★ ${value}/5`);
      option.value = String(value);
      ratingTemplate.append(option);
    }
  }
  const select = ratingTemplate.cloneNode(true);
  showRating(select, session.ratings[moment.id] || 0);
  select.addEventListener("change", () => saveRating(column, moment, select));
  return select;
}

function showStar(star, card, starred) {
  star.textContent = starred ? "★" : "☆";
  setPressed(star, starred);
  const label = starred ? "Убрать из избранного" : "В избранное";
  star.setAttribute("aria-label", label);
  star.title = label;
  card.classList.toggle("starred", starred);
}

function showRejected(reject, card, rejected) {
  setPressed(reject, rejected);
  const label = rejected ? "Снять отметку плохого момента" : "Отметить как плохой момент";
  reject.setAttribute("aria-label", label);
  reject.title = label;
  card.classList.toggle("rejected", rejected);
}

function showRating(select, rating) {
  select.value = String(rating);
  select.classList.toggle("rated", rating > 0);
}

// ---- Marks ---------------------------------------------------------------

// A card's mark controls are disabled exactly while a request for their
// mark in the current session is out. A card drawn while one was out (the
// session entered again meanwhile) is not the control that sent it, so
// the end of a request enables the board's card from here too.
function showPendingMarks(card) {
  const id = pendingKey(session.id, card.dataset.moment);
  const controls = [
    [card.star, pendingStars],
    [card.reject, pendingRejections],
    [card.rating, pendingRatings],
  ];
  for (const [control, pending] of controls) {
    const busy = pending.has(id);
    if (control.disabled !== busy) control.disabled = busy;
  }
}

// Ends a mark request: enables the control that sent it and brings the
// board's card of the moment, which may have been drawn since, up to date.
function settleMark(column, momentId, control) {
  control.disabled = false;
  const shown = session && columns.get(column.source.id);
  const card = shown && shown.cards.get(momentId);
  if (card) showPendingMarks(card);
}

async function toggleStar(column, moment, star, card) {
  const target = session;
  const id = moment.id;
  const pending = pendingKey(target.id, id);
  if (pendingStars.has(pending)) return;
  const wish = !(id in target.favorites);
  pendingStars.add(pending);
  star.disabled = true;
  let changed = false;
  try {
    const answer = await api("favorite", {
      session: target.id,
      demo: column.source.id,
      moment: id,
      selected: wish,
    });
    if (wish) {
      const favorites = (answer.session && answer.session.favorites) || {};
      target.favorites[id] = favorites[id] || { moment };
    } else {
      delete target.favorites[id];
    }
    changed = true;
    if (target === session) {
      updateFavorites();
      showStar(star, card, wish);
    }
  } catch (error) {
    if (target === session) status(messageOf(error), true);
  } finally {
    pendingStars.delete(pending);
    settleMark(column, id, star);
    // Starred moments lead the list while no kind or fast filter is set,
    // and favourites-only hides an unstarred one: both change the order.
    if (target === session && isCurrentColumn(column)) {
      if (!card.isConnected || (changed && (favoritesOnly || showingAll()))) drawColumn(column);
    }
  }
}

async function toggleRejected(column, moment, reject, card) {
  const target = session;
  const id = moment.id;
  const pending = pendingKey(target.id, id);
  if (pendingRejections.has(pending)) return;
  pendingRejections.add(pending);
  reject.disabled = true;
  try {
    const answer = await api("reject", {
      session: target.id,
      demo: column.source.id,
      moment: id,
      selected: !target.rejected[id],
    });
    if (answer.rejected) target.rejected[id] = true;
    else delete target.rejected[id];
    if (target === session) showRejected(reject, card, Boolean(answer.rejected));
  } catch (error) {
    if (target === session) status(messageOf(error), true);
  } finally {
    pendingRejections.delete(pending);
    settleMark(column, id, reject);
    if (target === session && isCurrentColumn(column) && !card.isConnected) drawColumn(column);
  }
}

async function saveRating(column, moment, select) {
  const target = session;
  const id = moment.id;
  const pending = pendingKey(target.id, id);
  if (pendingRatings.has(pending)) return;
  pendingRatings.add(pending);
  select.disabled = true;
  try {
    const answer = await api("rate", {
      session: target.id,
      demo: column.source.id,
      moment: id,
      rating: Number(select.value),
    });
    if (answer.rating > 0) target.ratings[id] = answer.rating;
    else delete target.ratings[id];
  } catch (error) {
    if (target === session) status(messageOf(error), true);
  } finally {
    pendingRatings.delete(pending);
    settleMark(column, id, select);
    if (target === session) {
      // A refused change snaps back to what the session holds.
      showRating(select, target.ratings[id] || 0);
      if (isCurrentColumn(column) && !select.isConnected) drawColumn(column);
    }
  }
}

function updateFavorites() {
  const count = session ? Object.keys(session.favorites).length : 0;
  $("favorite-count").textContent = String(count);
  $("export").disabled = exporting || count === 0;
}

// ---- Hidden demos --------------------------------------------------------

function renderDemoVisibility() {
  const hiddenDemos = (session && session.hiddenDemos) || {};
  const restore = [];
  let visible = 0;
  for (const column of columns.values()) {
    const hidden = Boolean(hiddenDemos[column.source.id]);
    column.node.hidden = hidden;
    if (!hidden) {
      visible++;
      continue;
    }
    const name = column.source.name;
    const entry = button("", "hidden-demo", () => setDemoHidden(column, false, entry));
    entry.title = name;
    entry.setAttribute("aria-label", "Показать демку " + name);
    entry.append(element("span", "plus", "+"), element("span", "name", withoutDem(name)));
    restore.push(entry);
  }

  const list = $("hidden-demo-list");
  const scroll = list.scrollTop;
  list.replaceChildren(...restore);
  if (scroll) list.scrollTop = scroll;
  $("hidden-demo-count").textContent = String(restore.length);
  const menu = $("hidden-demos");
  if (restore.length === 0) menu.open = false;
  menu.hidden = restore.length === 0;
  document.querySelector(".filter-row").classList.toggle("with-hidden", restore.length > 0);

  if (columns.size > 0) {
    const board = $("board");
    const message = board.querySelector(".board-message");
    if (visible === 0 && !message) board.append(boardMessageNode("Все демки скрыты"));
    if (visible > 0 && message) message.remove();
  }
}

async function setDemoHidden(column, hidden, control) {
  const target = session;
  const id = column.source.id;
  const pending = pendingKey(target.id, id);
  if (pendingVisibility.has(pending)) return;
  pendingVisibility.add(pending);
  control.disabled = true;
  try {
    await api("demo-visibility", { session: target.id, demo: id, hidden });
    if (hidden) target.hiddenDemos[id] = true;
    else delete target.hiddenDemos[id];
    if (target !== session) return;
    renderDemoVisibility();
    if (hidden) {
      $("hidden-demos-toggle").focus();
    } else {
      column.node.scrollIntoView({ block: "nearest", inline: "nearest" });
      const menu = $("hidden-demos");
      const first = $("hidden-demo-list").querySelector("button");
      if (menu.open && !menu.hidden && first) first.focus();
      else column.node.querySelector(".hide-demo")?.focus();
    }
  } catch (error) {
    if (target === session) status(messageOf(error), true);
  } finally {
    pendingVisibility.delete(pending);
    control.disabled = false;
  }
}

// ---- Filters -------------------------------------------------------------

function teamKey(name) {
  if (!name) return "";
  return teamLogo(name) || name.normalize("NFKC").toLowerCase().replace(/\s+/g, " ").trim();
}

function showingAll() {
  return filters.size === 0 && !fastOnly;
}

function sameTickAwp(kills) {
  const ticks = new Set();
  for (const kill of kills) {
    if (kill.weapon !== "AWP") continue;
    if (ticks.has(kill.tick)) return true;
    ticks.add(kill.tick);
  }
  return false;
}

const kindRules = {
  knife: (moment) => Boolean(moment.knife),
  clutch: (moment) => Boolean(moment.clutch),
  teamkill: (moment) => Boolean(moment.teamKill),
  collateral: (moment) => sameTickAwp(moment.kills || []),
  5: (moment) => multiKill(moment, 5),
  4: (moment) => multiKill(moment, 4),
  3: (moment) => multiKill(moment, 3),
  2: (moment) => multiKill(moment, 2),
};

function multiKill(moment, count) {
  const kills = (moment.kills || []).length;
  return kills >= 2 && Math.min(kills, 5) === count;
}

function isFast(moment, rate) {
  const kills = moment.kills || [];
  if (kills.length < 2) return false;
  const limit = fastGap * rate;
  for (let index = 1; index < kills.length; index++) {
    if (kills[index].tick - kills[index - 1].tick > limit) return false;
  }
  return true;
}

function admits(moment, rate) {
  if (favoritesOnly && !(moment.id in session.favorites)) return false;
  if (excludedTeams.size > 0 && excludedTeams.has(teamKey(moment.team || ""))) return false;
  if (fastOnly && !isFast(moment, rate)) return false;
  if (filters.size === 0) return true;
  for (const kind of filters) {
    if (kindRules[kind] && kindRules[kind](moment)) return true;
  }
  return false;
}

// The moments a column shows, in the order it shows them: the demo's
// order, with starred moments first while no kind or fast filter narrows
// the list.
function visibleMoments(demo) {
  const rate = demo.tickRate || 64;
  const shown = (demo.moments || []).filter((moment) => admits(moment, rate));
  if (!showingAll()) return shown;
  const starred = shown.filter((moment) => moment.id in session.favorites);
  const rest = shown.filter((moment) => !(moment.id in session.favorites));
  return starred.concat(rest);
}

function updateFilters() {
  for (const control of document.querySelectorAll("#filters [data-filter]")) {
    const kind = control.dataset.filter;
    setPressed(control, kind === "all" ? showingAll() : filters.has(kind));
  }
  setPressed($("fast-kills"), fastOnly);
  drawFiltered();
}

function onFilterClick(event) {
  const control = event.target.closest("[data-filter]");
  if (!control) return;
  const kind = control.dataset.filter;
  if (kind === "all") {
    filters.clear();
    fastOnly = false;
  } else if (filters.has(kind)) {
    filters.delete(kind);
  } else {
    filters.add(kind);
  }
  updateFilters();
}

function setFastGap(seconds) {
  if (fastOnly && fastGap === seconds) return;
  fastGap = seconds;
  fastOnly = true;
  updateFilters();
}

function onFastGapInput() {
  const field = $("fast-gap");
  const text = field.value.trim().replace(",", ".");
  const valid = /^(\d+\.?\d*|\.\d+)$/.test(text) && Number.isFinite(Number(text));
  if (valid) field.removeAttribute("aria-invalid");
  else field.setAttribute("aria-invalid", "true");
  if (valid) setFastGap(Number(text));
}

function onFastGapBlur() {
  const field = $("fast-gap");
  field.value = String(fastGap);
  field.removeAttribute("aria-invalid");
}

// The seconds wheel: 121 rows of 28 px; the chosen row sits in the band at
// the centre when the scroll offset is row x 28.

function buildGapWheel() {
  const wheel = $("fast-gap-wheel");
  const rows = [];
  for (let seconds = 0; seconds <= wheelLimit; seconds++) {
    const row = element("div", "", String(seconds));
    row.id = "fast-gap-" + seconds;
    row.dataset.seconds = String(seconds);
    row.setAttribute("role", "option");
    row.setAttribute("aria-selected", "false");
    rows.push(row);
  }
  wheel.replaceChildren(...rows);
}

function clampRow(value) {
  return Math.min(wheelLimit, Math.max(0, Math.round(value)));
}

function alignGapWheel(value) {
  const wheel = $("fast-gap-wheel");
  $("fast-gap-" + gapWheelIndex).setAttribute("aria-selected", "false");
  gapWheelIndex = clampRow(value);
  $("fast-gap-" + gapWheelIndex).setAttribute("aria-selected", "true");
  wheel.setAttribute("aria-activedescendant", "fast-gap-" + gapWheelIndex);
  wheel.scrollTop = gapWheelIndex * wheelRow;
}

function chooseGapWheel(value) {
  alignGapWheel(value);
  const field = $("fast-gap");
  field.value = String(gapWheelIndex);
  field.removeAttribute("aria-invalid");
  setFastGap(gapWheelIndex);
}

function gapAtWheelCenter() {
  return clampRow($("fast-gap-wheel").scrollTop / wheelRow);
}

function toggleGapPanel() {
  const panel = $("fast-gap-panel");
  if (!panel.hidden) {
    closeGapPanel(true);
    return;
  }
  panel.hidden = false;
  $("fast-gap-toggle").setAttribute("aria-expanded", "true");
  alignGapWheel(fastGap);
  $("fast-gap-wheel").focus({ preventScroll: true });
}

function closeGapPanel(focus) {
  $("fast-gap-panel").hidden = true;
  $("fast-gap-toggle").setAttribute("aria-expanded", "false");
  clearTimeout(gapWheelTimer);
  gapWheelTimer = 0;
  if (focus) $("fast-gap-toggle").focus();
}

function onGapWheelScroll() {
  if ((gapDrag && gapDrag.moved) || $("fast-gap-panel").hidden) return;
  clearTimeout(gapWheelTimer);
  gapWheelTimer = setTimeout(() => {
    gapWheelTimer = 0;
    const value = gapAtWheelCenter();
    if (value !== gapWheelIndex) chooseGapWheel(value);
  }, wheelSettle);
}

function onGapWheelClick(event) {
  if (gapClickAfterDrag) {
    gapClickAfterDrag = false;
    return;
  }
  const row = event.target.closest("[data-seconds]");
  if (row) chooseGapWheel(Number(row.dataset.seconds));
}

function onGapWheelPointerDown(event) {
  if (event.pointerType !== "mouse" || event.button !== 0) return;
  const wheel = $("fast-gap-wheel");
  gapDrag = { pointer: event.pointerId, startY: event.clientY, startScroll: wheel.scrollTop, moved: false };
  gapClickAfterDrag = false;
}

function onGapWheelPointerMove(event) {
  if (!gapDrag || event.pointerId !== gapDrag.pointer) return;
  const wheel = $("fast-gap-wheel");
  if (!gapDrag.moved) {
    if (Math.abs(event.clientY - gapDrag.startY) < dragThreshold) return;
    gapDrag.moved = true;
    wheel.setPointerCapture(event.pointerId);
    wheel.classList.add("dragging");
    clearTimeout(gapWheelTimer);
  }
  wheel.scrollTop = gapDrag.startScroll + gapDrag.startY - event.clientY;
}

function onGapWheelPointerEnd(event) {
  if (!gapDrag || event.pointerId !== gapDrag.pointer) return;
  const moved = gapDrag.moved;
  gapDrag = null;
  if (!moved) return;
  gapClickAfterDrag = true;
  $("fast-gap-wheel").classList.remove("dragging");
  chooseGapWheel(gapAtWheelCenter());
}

const wheelKeys = {
  ArrowUp: () => gapWheelIndex - 1,
  ArrowDown: () => gapWheelIndex + 1,
  Home: () => 0,
  End: () => wheelLimit,
};

function onGapWheelKey(event) {
  if (event.key === "Enter") {
    event.preventDefault();
    closeGapPanel(true);
    return;
  }
  const next = wheelKeys[event.key];
  if (!next) return;
  event.preventDefault();
  chooseGapWheel(clampRow(next()));
}

// Team filter.

const collator = new Intl.Collator("ru");

function renderTeamFilter() {
  const list = $("team-filter-list");
  const active = document.activeElement;
  const focusedKey = active && list.contains(active) && active.type === "checkbox" ? active.value : null;

  const names = new Map();
  for (const column of columns.values()) {
    for (const name of (column.demo && column.demo.teams) || []) {
      const team = teamKey(name);
      if (team && !names.has(team)) names.set(team, name);
    }
  }
  const rows = [...names].sort((a, b) => collator.compare(a[1], b[1]));

  const scroll = list.scrollTop;
  if (rows.length === 0) {
    list.replaceChildren(element("p", "", "В загруженных демках пока нет названий команд."));
  } else {
    list.replaceChildren(
      ...rows.map(([team, name]) => {
        const option = element("label", "team-filter-option");
        const box = element("input");
        box.type = "checkbox";
        box.value = team;
        box.checked = !excludedTeams.has(team);
        box.addEventListener("change", () => {
          if (box.checked) excludedTeams.delete(team);
          else excludedTeams.add(team);
          updateTeamFilterCount();
          updateFilters();
        });
        option.append(box);
        const icon = teamIcon(name);
        if (icon) option.append(icon);
        option.append(element("span", "", name));
        return option;
      }),
    );
  }
  if (scroll) list.scrollTop = scroll;
  if (focusedKey !== null) {
    const again = [...list.querySelectorAll("input")].find((box) => box.value === focusedKey);
    (again || $("team-filter-toggle")).focus({ preventScroll: true });
  }
  updateTeamFilterCount();
}

function updateTeamFilterCount() {
  const boxes = [...$("team-filter-list").querySelectorAll("input[type=checkbox]")];
  const checked = boxes.filter((box) => box.checked).length;
  const count = $("team-filter-count");
  count.textContent = checked + "/" + boxes.length;
  count.hidden = checked === boxes.length;
  $("team-filter").classList.toggle("filtered", checked !== boxes.length);
  $("team-filter-reset").disabled = checked === boxes.length;
}

function resetTeamFilter() {
  excludedTeams.clear();
  const boxes = [...$("team-filter-list").querySelectorAll("input[type=checkbox]")];
  for (const box of boxes) box.checked = true;
  if (boxes[0]) boxes[0].focus({ preventScroll: true });
  updateTeamFilterCount();
  updateFilters();
}

function toggleFavoritesOnly() {
  favoritesOnly = !favoritesOnly;
  setPressed($("favorites-only"), favoritesOnly);
  drawFiltered();
}

// ---- Game actions --------------------------------------------------------

function setGameBusy(busy) {
  gameBusy = busy;
  for (const control of document.querySelectorAll("[data-game]")) control.disabled = busy;
}

async function gameAction(action, column, moment) {
  if (gameBusy || !session) return;
  setGameBusy(true);
  try {
    const body = { session: session.id, demo: column.source.id };
    if (moment) body.moment = moment.id;
    await api(action, body);
    if (action === "open-demo") {
      loadedDemo = column.source.id;
      for (const label of document.querySelectorAll("[data-demo-state]")) {
        label.textContent = label.dataset.demoState === loadedDemo ? "Открытие отправлено" : "";
      }
      status("Команда открытия отправлена в CS2");
    } else {
      status("Команды перехода отправлены в CS2");
    }
  } catch (error) {
    if (error.command) {
      $("command-error").textContent = messageOf(error);
      $("command-text").value = error.command;
      $("command-copy").textContent = "Копировать";
      openModal($("command-dialog"));
    } else {
      status(messageOf(error), true);
    }
  } finally {
    setGameBusy(false);
  }
}

async function copyCommand() {
  const text = $("command-text");
  try {
    await navigator.clipboard.writeText(text.value);
    $("command-copy").textContent = "Скопировано";
  } catch {
    // No clipboard access: leave the text selected for copying by hand.
    text.focus();
    text.select();
  }
}

// ---- Export --------------------------------------------------------------

async function exportFavorites() {
  if (!session || exporting) return;
  exporting = true;
  updateFavorites();
  try {
    const answer = await api("export", { session: session.id });
    if (answer.path) {
      status("Отчёт сохранён · " + answer.path);
    } else if (typeof answer.text === "string") {
      const file = new Blob([answer.text], { type: "text/plain;charset=utf-8" });
      const address = URL.createObjectURL(file);
      const link = element("a");
      link.href = address;
      link.download = answer.filename || "";
      link.hidden = true;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(address), 1000);
    }
  } catch (error) {
    status(messageOf(error), true);
  } finally {
    exporting = false;
    updateFavorites();
  }
}

// ---- Demo cleanup --------------------------------------------------------

async function openDemoCleanup() {
  const dialog = $("demo-cleanup");
  if (dialog.open || cleanupLoading || cleanupDeleting) return;
  cleanupPlan = null;
  cleanupLoading = true;
  $("demo-cleanup-open").disabled = true;
  const summaryLine = $("demo-cleanup-summary");
  summaryLine.textContent = "Проверяю папку CS2…";
  $("demo-cleanup-close").textContent = "Отмена";
  $("demo-cleanup-confirm").disabled = true;
  $("demo-cleanup-folder").hidden = true;
  $("demo-cleanup-details").open = false;
  $("demo-cleanup-details").hidden = true;
  $("demo-cleanup-note").hidden = true;
  $("demo-cleanup-error").hidden = true;
  openModal(dialog);
  try {
    const answer = await api("demo-cleanup-preview", {});
    if (!dialog.open) return;
    cleanupPlan = answer;
    const folder = $("demo-cleanup-folder");
    folder.textContent = answer.folder || "";
    folder.hidden = !answer.folder;
    const files = answer.files || [];
    if (files.length === 0) {
      summaryLine.textContent = "В папке CS2 уже нет .dem-файлов.";
      $("demo-cleanup-close").textContent = "Закрыть";
      return;
    }
    summaryLine.textContent = `Будут удалены все .dem-файлы из папки CS2 (${files.length}).`;
    $("demo-cleanup-list").replaceChildren(...files.map((name) => element("li", "", name)));
    $("demo-cleanup-details").hidden = false;
    $("demo-cleanup-note").hidden = false;
    $("demo-cleanup-confirm").disabled = false;
  } catch (error) {
    if (dialog.open) summaryLine.textContent = messageOf(error);
  } finally {
    cleanupLoading = false;
    $("demo-cleanup-open").disabled = false;
  }
}

async function confirmDemoCleanup() {
  if (!cleanupPlan || !cleanupPlan.token || cleanupDeleting) return;
  // A token is sent at most once, whatever the answer.
  const token = cleanupPlan.token;
  cleanupPlan = null;
  cleanupDeleting = true;
  scanRevision++;
  const close = $("demo-cleanup-close");
  close.disabled = true;
  $("demo-cleanup-confirm").disabled = true;
  const summaryLine = $("demo-cleanup-summary");
  summaryLine.textContent = "Удаляю демки…";
  try {
    const answer = await api("demo-cleanup", { token });
    summaryLine.textContent = `Удалено файлов: ${answer.deleted}.`;
    const failed = answer.failed || [];
    if (failed.length > 0) {
      const line = $("demo-cleanup-error");
      line.textContent = `Не удалось удалить (${failed.length}): ${failed.join(", ")}`;
      line.hidden = false;
    }
  } catch (error) {
    summaryLine.textContent = messageOf(error);
  } finally {
    cleanupDeleting = false;
    $("demo-cleanup-details").hidden = true;
    $("demo-cleanup-note").hidden = true;
    close.textContent = "Закрыть";
    close.disabled = false;
    close.focus();
    refreshSources();
  }
}

// ---- Updates -------------------------------------------------------------

async function checkForUpdate() {
  const statusLine = $("update-status");
  const open = $("update-open");
  const install = $("update-install");
  statusLine.textContent = "Проверяю обновления…";
  install.disabled = true;
  try {
    const answer = await api("check-update", {});
    open.hidden = answer.enabled !== true;
    availableUpdate = answer.available || "";
    open.classList.toggle("primary", availableUpdate !== "");
    open.textContent = availableUpdate ? "Обновить до " + availableUpdate : "Обновления";
    statusLine.textContent = availableUpdate
      ? `Установлена версия ${answer.version}. Доступна версия ${availableUpdate}. После загрузки Kestrum перезапустится.`
      : `Установлена последняя версия ${answer.version}.`;
  } catch (error) {
    open.hidden = false;
    availableUpdate = "";
    open.classList.remove("primary");
    open.textContent = "Обновления";
    statusLine.textContent = messageOf(error);
  } finally {
    install.hidden = availableUpdate === "";
    install.disabled = availableUpdate === "";
  }
}

function openUpdates() {
  openModal($("update-dialog"));
  // Once an installation has started the program is about to exit.
  if (!updateBusy) checkForUpdate();
}

async function installUpdate() {
  if (updateBusy || !availableUpdate) return;
  updateBusy = true;
  const install = $("update-install");
  const close = $("update-close");
  const statusLine = $("update-status");
  install.disabled = true;
  close.disabled = true;
  statusLine.textContent = `Скачиваю версию ${availableUpdate}…`;
  try {
    const answer = await api("install-update", { version: availableUpdate });
    if (answer.installing !== true) throw new Error("Эта версия уже установлена. Проверь обновления ещё раз.");
    statusLine.textContent = "Обновление проверено. Kestrum перезапускается…";
  } catch (error) {
    statusLine.textContent = messageOf(error);
    updateBusy = false;
    install.disabled = false;
    close.disabled = false;
  }
}

// ---- Popups closing on outside clicks and Escape ---------------------------

function closePopupsOutside(event) {
  const target = event.target;
  if (!$("folder-path-list").hidden && !$("folder-shortcuts").contains(target)) closeFolderPaths(false);
  if (!$("fast-gap-panel").hidden && !$("fast-filter").contains(target)) closeGapPanel(false);
  if ($("team-filter").open && !$("team-filter").contains(target)) $("team-filter").open = false;
  if ($("hidden-demos").open && !$("hidden-demos").contains(target)) $("hidden-demos").open = false;
}

function closePopupOnEscape(event) {
  if (event.key !== "Escape" || document.querySelector("dialog[open]")) return;
  const focus = document.activeElement;
  const popups = [
    { open: () => !$("folder-path-list").hidden, box: $("folder-shortcuts"), close: () => closeFolderPaths(true) },
    { open: () => !$("fast-gap-panel").hidden, box: $("fast-filter"), close: () => closeGapPanel(true) },
    {
      open: () => $("team-filter").open,
      box: $("team-filter"),
      close: () => {
        $("team-filter").open = false;
        $("team-filter-toggle").focus();
      },
    },
    {
      open: () => $("hidden-demos").open,
      box: $("hidden-demos"),
      close: () => {
        $("hidden-demos").open = false;
        $("hidden-demos-toggle").focus();
      },
    },
  ].filter((popup) => popup.open());
  if (popups.length === 0) return;
  event.preventDefault();
  const owner = popups.find((popup) => popup.box.contains(focus)) || popups[0];
  for (const popup of popups) if (popup !== owner) popup.close();
  owner.close();
}

// ---- Start-up --------------------------------------------------------------

function readKey() {
  const fragment = location.hash.slice(1);
  let stored = "";
  try {
    if (fragment) sessionStorage.setItem("kestrum-key", fragment);
    stored = sessionStorage.getItem("kestrum-key") || "";
  } catch {
    // Storage may be off; the fragment alone still works for this load.
  }
  if (fragment) history.replaceState(null, "", location.pathname);
  return fragment || stored;
}

function wire() {
  $("session-switch").addEventListener("click", openSessions);
  $("session-close").addEventListener("click", () => $("sessions").close());
  $("session-resume").addEventListener("click", (event) => {
    const id = event.currentTarget.dataset.session;
    if (id) enterSession(id);
  });
  $("session-new").addEventListener("click", () => enterSession(""));
  $("session-list-button").addEventListener("click", toggleSessionList);
  guardEscape($("sessions"), () => !session);
  // Without a session there is nothing behind the dialog to work with.
  $("sessions").addEventListener("close", () => {
    if (!session) $("sessions").showModal();
  });

  $("folder-form").addEventListener("submit", (event) => {
    event.preventDefault();
    closeFolderPaths(false);
    changeFolder($("folder-path").value, true);
  });
  $("folder-pick").addEventListener("click", pickFolder);
  $("folder-paths").addEventListener("click", toggleFolderPaths);

  $("filters").addEventListener("click", onFilterClick);
  $("fast-kills").addEventListener("click", () => {
    fastOnly = !fastOnly;
    updateFilters();
  });
  $("fast-gap").addEventListener("input", onFastGapInput);
  $("fast-gap").addEventListener("blur", onFastGapBlur);
  $("fast-gap-toggle").addEventListener("click", toggleGapPanel);
  const wheel = $("fast-gap-wheel");
  wheel.addEventListener("click", onGapWheelClick);
  wheel.addEventListener("scroll", onGapWheelScroll);
  wheel.addEventListener("keydown", onGapWheelKey);
  wheel.addEventListener("pointerdown", onGapWheelPointerDown);
  wheel.addEventListener("pointermove", onGapWheelPointerMove);
  wheel.addEventListener("pointerup", onGapWheelPointerEnd);
  wheel.addEventListener("pointercancel", onGapWheelPointerEnd);
  $("team-filter-reset").addEventListener("click", resetTeamFilter);
  $("favorites-only").addEventListener("click", toggleFavoritesOnly);

  $("export").addEventListener("click", exportFavorites);
  $("command-copy").addEventListener("click", copyCommand);

  $("demo-cleanup-open").addEventListener("click", openDemoCleanup);
  $("demo-cleanup-confirm").addEventListener("click", confirmDemoCleanup);
  $("demo-cleanup-close").addEventListener("click", () => $("demo-cleanup").close());
  $("demo-cleanup").addEventListener("close", () => {
    cleanupPlan = null;
  });
  guardEscape($("demo-cleanup"), () => cleanupDeleting);

  $("update-open").addEventListener("click", openUpdates);
  $("update-close").addEventListener("click", () => $("update-dialog").close());
  $("update-install").addEventListener("click", installUpdate);
  guardEscape($("update-dialog"), () => updateBusy);

  document.addEventListener("click", closePopupsOutside);
  document.addEventListener("keydown", closePopupOnEscape);
}

key = readKey();
wire();
buildGapWheel();
showBoardMessage("CS2 Kestrum");
openSessions();
checkForUpdate();
setInterval(refreshSources, scanEvery);
