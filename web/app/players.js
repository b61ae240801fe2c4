// The player list: every player with a moment in the shown demos, one entry
// per player however many names he played under, with a search over all
// his names; picking players narrows the board and the ranked list to
// their moments. With one player picked, a line above the board sums up
// his moments.

import { columns } from "./board-state.js";
import { $, element } from "./dom.js";
import { chosenPlayers, foldName, isKind, playerKey, updateFilters } from "./filters.js";
import { onLanguageChange, phrase, t } from "./language.js";

const collator = new Intl.Collator("ru");

// The kinds the summary line counts, in its order, each only when above 0;
// the words of the last two are the catalog's.
const summaryKinds = [
  { kind: "5", label: () => "Ace" },
  { kind: "4", label: () => "Quadra" },
  { kind: "3", label: () => "Triple" },
  { kind: "clutch", label: () => t("playerClutches") },
  { kind: "knife", label: () => t("playerKnife") },
];

// key -> { key, name, others, folded, moments, demos, kinds, row, box }, as
// last gathered; rows in the list's order.
let players = new Map();
let rows = [];

// A player's entry over the shown demos: his names with the time of the
// latest demo he had each in, his moments and the demos they are in.
function gather() {
  const found = new Map();
  for (const column of columns.values()) {
    if (!column.demo || column.node.hidden) continue;
    const time = column.source.modified || 0;
    for (const moment of column.demo.moments || []) {
      const key = playerKey(moment);
      let player = found.get(key);
      if (!player) {
        player = { key, names: new Map(), moments: 0, demos: new Set(), kinds: new Map() };
        found.set(key, player);
      }
      const name = moment.player || "";
      if (!player.names.has(name) || player.names.get(name) < time) player.names.set(name, time);
      player.moments++;
      player.demos.add(column);
      for (const { kind } of summaryKinds) {
        if (isKind(moment, kind)) player.kinds.set(kind, (player.kinds.get(kind) || 0) + 1);
      }
    }
  }
  for (const player of found.values()) {
    // The name of his latest demo first, then the others, latest first.
    const names = [...player.names].sort((a, b) => b[1] - a[1]).map(([name]) => name);
    player.name = names[0];
    player.others = names.slice(1);
    player.folded = names.map(foldName);
  }
  return found;
}

// Rebuilds the list from the shown demos: after analyses, a hidden or
// restored demo, a new folder. A picked player who has left the list is
// no longer picked.
export function renderPlayerFilter() {
  const list = $("player-filter-list");
  const active = document.activeElement;
  const focusedKey = active && list.contains(active) && active.type === "checkbox" ? active.value : null;

  players = gather();
  let dropped = false;
  for (const key of chosenPlayers) {
    if (!players.has(key)) {
      chosenPlayers.delete(key);
      dropped = true;
    }
  }
  const ordered = [...players.values()].sort(
    (a, b) => b.moments - a.moments || collator.compare(a.name, b.name) || (a.key < b.key ? -1 : 1),
  );
  rows = ordered.map(playerRow);

  const scroll = list.scrollTop;
  if (rows.length === 0) {
    list.replaceChildren(element("p", "", phrase("noPlayers")));
  } else {
    list.replaceChildren(...rows.map((row) => row.node));
  }
  if (scroll) list.scrollTop = scroll;
  filterPlayerRows();
  if (focusedKey !== null) {
    const again = players.get(focusedKey);
    (again ? again.box : $("player-filter-search")).focus({ preventScroll: true });
  }
  showChoice();
  if (dropped) updateFilters();
}

function playerRow(player) {
  const node = element("label", "player-filter-option");
  const box = element("input");
  box.type = "checkbox";
  box.value = player.key;
  box.checked = chosenPlayers.has(player.key);
  box.addEventListener("change", () => choose(player.key, box.checked));
  const names = element("span", "player-filter-names");
  names.append(element("span", "player-filter-name", player.name));
  if (player.others.length > 0) names.append(element("small", "player-filter-others", player.others.join(", ")));
  node.append(box, names, element("small", "player-filter-moments", String(player.moments)));
  node.title = [player.name, ...player.others].join(", ");
  player.box = box;
  return { player, node, box };
}

function choose(key, picked) {
  if (picked) chosenPlayers.add(key);
  else chosenPlayers.delete(key);
  const player = players.get(key);
  if (player && player.box.checked !== picked) player.box.checked = picked;
  showChoice();
  updateFilters();
}

// "Все": no player picked, every moment shown again.
export function clearPlayerChoice() {
  if (chosenPlayers.size === 0) return;
  chosenPlayers.clear();
  for (const row of rows) row.box.checked = false;
  showChoice();
  updateFilters();
}

// Entering a session: nothing picked, the list closed and its search empty.
export function resetPlayerFilter() {
  chosenPlayers.clear();
  $("player-filter").open = false;
  $("player-filter-search").value = "";
  renderPlayerFilter();
}

// The search: any part of any of his names, without regard to letter case.
export function filterPlayerRows() {
  const text = foldName($("player-filter-search").value.trim());
  for (const row of rows) {
    const hidden = text !== "" && !row.player.folded.some((name) => name.includes(text));
    if (row.node.hidden !== hidden) row.node.hidden = hidden;
  }
}

function shownRows() {
  return rows.filter((row) => !row.node.hidden);
}

// Keys in the search field: Enter picks the first entry shown, the arrows
// go into the list. Escape is the page's (app.js): it closes the list.
export function onPlayerSearchKey(event) {
  if (event.key === "Enter") {
    event.preventDefault();
    const first = shownRows()[0];
    if (first && !first.box.checked) choose(first.player.key, true);
  } else if (event.key === "ArrowDown") {
    event.preventDefault();
    const first = shownRows()[0];
    if (first) first.box.focus();
  }
}

// Keys on an entry's checkbox: the arrows move between the entries shown
// (up from the first goes back to the search), Enter picks or unpicks.
export function onPlayerListKey(event) {
  const box = event.target;
  if (!box || box.type !== "checkbox") return;
  const shown = shownRows();
  const at = shown.findIndex((row) => row.box === box);
  if (event.key === "ArrowDown" || event.key === "ArrowUp") {
    event.preventDefault();
    const next = at + (event.key === "ArrowDown" ? 1 : -1);
    if (next < 0) $("player-filter-search").focus();
    else if (next < shown.length) shown[next].box.focus();
  } else if (event.key === "Enter") {
    event.preventDefault();
    box.click();
  }
}

export function openedPlayerFilter() {
  if ($("player-filter").open) $("player-filter-search").focus({ preventScroll: true });
}

// The button's label, its pressed look and the summary line.
function showChoice() {
  const label = $("player-filter-label");
  const picked = [...chosenPlayers].map((key) => players.get(key)).filter(Boolean);
  if (picked.length === 0) label.textContent = "";
  else if (picked.length === 1) label.textContent = " · " + picked[0].name;
  else label.textContent = " · " + picked.length;
  $("player-filter").classList.toggle("filtered", picked.length > 0);
  $("player-filter-all").disabled = picked.length === 0;

  const line = $("player-summary");
  if (picked.length !== 1) {
    line.hidden = true;
    line.textContent = "";
    return;
  }
  line.textContent = summaryOf(picked[0]);
  line.hidden = false;
}

// "Anna · демок 3 · моментов 7 · Ace 1 · клатчей 1 · также: Аня, anna".
function summaryOf(player) {
  const parts = [t("playerSummary", { name: player.name, demos: player.demos.size, moments: player.moments })];
  for (const { kind, label } of summaryKinds) {
    const count = player.kinds.get(kind) || 0;
    if (count > 0) parts.push(t("playerSummaryKind", { kind: label(), count }));
  }
  if (player.others.length > 0) parts.push(t("playerAlso", { names: player.others.join(", ") }));
  return parts.join(" · ");
}

// The summary line is written in the page's language.
onLanguageChange(() => showChoice());
