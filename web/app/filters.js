// The filters of the board: which moments a column shows and in which
// order, the kind buttons, the context buttons, the fast-kill limit, the
// player, team and weapon lists and favourites only. They never call the
// program.

import { teamLogo } from "../team-logos.js";
import { hooks } from "./board-hooks.js";
import { session } from "./current-session.js";
import { $, setPressed } from "./dom.js";
import { defaultTickRate } from "./facts.js";

const filters = new Set();
const contexts = new Set();
let fastOnly = false;
export let fastGap = 15;
export const excludedTeams = new Set();
export const excludedWeapons = new Set();
// The players picked in the player list (playerKey); none picked shows all.
export const chosenPlayers = new Set();
export let favoritesOnly = false;

// A name as names are compared without regard to letter case: the team
// keys and the player search.
export function foldName(name) {
  return name.normalize("NFKC").toLowerCase();
}

export function teamKey(name) {
  if (!name) return "";
  return teamLogo(name) || foldName(name).replace(/\s+/g, " ").trim();
}

// A player is known by his Steam ID across demos and names; a bot has none
// and is known by his name.
export function playerKey(moment) {
  return moment.steamId ? "id:" + moment.steamId : "bot:" + moment.player;
}

export function showingAll() {
  return filters.size === 0 && contexts.size === 0 && !fastOnly;
}

// The kills a moment's card lists: its team kill alone, or its kills.
export function killsOf(moment) {
  return moment.teamKill ? [moment.teamKill] : moment.kills || [];
}

function anyKill(moment, member) {
  return killsOf(moment).some((kill) => Boolean(kill[member]));
}

const contextRules = {
  wallbang: (moment) => anyKill(moment, "wallbang"),
  noscope: (moment) => anyKill(moment, "noScope"),
  smoke: (moment) => anyKill(moment, "throughSmoke"),
  blind: (moment) => anyKill(moment, "blind"),
  air: (moment) => anyKill(moment, "inAir"),
  opening: (moment) => Boolean(moment.opening),
};

// Any pressed context on any of the moment's kills passes it.
function hasContext(moment) {
  if (contexts.size === 0) return true;
  for (const context of contexts) {
    if (contextRules[context] && contextRules[context](moment)) return true;
  }
  return false;
}

// Kills without a weapon name are never excluded; a moment without kills
// has no kept weapon once the list narrows.
function hasKeptWeapon(moment) {
  if (excludedWeapons.size === 0) return true;
  return killsOf(moment).some((kill) => !kill.weapon || !excludedWeapons.has(kill.weapon));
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

// Whether the moment is of a kind of the kind buttons ("knife", "5", ...).
export function isKind(moment, kind) {
  return Boolean(kindRules[kind] && kindRules[kind](moment));
}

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

export function admits(moment, rate) {
  if (favoritesOnly && !(moment.id in session.favorites)) return false;
  if (chosenPlayers.size > 0 && !chosenPlayers.has(playerKey(moment))) return false;
  if (excludedTeams.size > 0 && excludedTeams.has(teamKey(moment.team || ""))) return false;
  if (!hasKeptWeapon(moment)) return false;
  if (fastOnly && !isFast(moment, rate)) return false;
  if (!hasContext(moment)) return false;
  if (filters.size === 0) return true;
  for (const kind of filters) {
    if (kindRules[kind] && kindRules[kind](moment)) return true;
  }
  return false;
}

// The moments a column shows, in the order it shows them: the demo's
// order, with starred moments first while no kind or fast filter narrows
// the list.
export function visibleMoments(demo) {
  const rate = demo.tickRate || defaultTickRate;
  const shown = (demo.moments || []).filter((moment) => admits(moment, rate));
  if (!showingAll()) return shown;
  const starred = shown.filter((moment) => moment.id in session.favorites);
  const rest = shown.filter((moment) => !(moment.id in session.favorites));
  return starred.concat(rest);
}

export function updateFilters() {
  for (const control of document.querySelectorAll("#filters [data-filter]")) {
    const kind = control.dataset.filter;
    setPressed(control, kind === "all" ? showingAll() : filters.has(kind));
  }
  for (const control of document.querySelectorAll("#context-filters [data-context]")) {
    setPressed(control, contexts.has(control.dataset.context));
  }
  setPressed($("fast-kills"), fastOnly);
  hooks.drawFiltered();
}

export function onFilterClick(event) {
  const control = event.target.closest("[data-filter]");
  if (!control) return;
  const kind = control.dataset.filter;
  if (kind === "all") {
    filters.clear();
    contexts.clear();
    fastOnly = false;
  } else if (filters.has(kind)) {
    filters.delete(kind);
  } else {
    filters.add(kind);
  }
  updateFilters();
}

export function onContextClick(event) {
  const control = event.target.closest("[data-context]");
  if (!control) return;
  const context = control.dataset.context;
  if (contexts.has(context)) contexts.delete(context);
  else contexts.add(context);
  updateFilters();
}

export function toggleFastKills() {
  fastOnly = !fastOnly;
  updateFilters();
}

export function setFastGap(seconds) {
  if (fastOnly && fastGap === seconds) return;
  fastGap = seconds;
  fastOnly = true;
  updateFilters();
}

export function onFastGapInput() {
  const field = $("fast-gap");
  const text = field.value.trim().replace(",", ".");
  const valid = /^(\d+\.?\d*|\.\d+)$/.test(text) && Number.isFinite(Number(text));
  if (valid) field.removeAttribute("aria-invalid");
  else field.setAttribute("aria-invalid", "true");
  if (valid) setFastGap(Number(text));
}

export function onFastGapBlur() {
  const field = $("fast-gap");
  field.value = String(fastGap);
  field.removeAttribute("aria-invalid");
}

export function toggleFavoritesOnly() {
  favoritesOnly = !favoritesOnly;
  setPressed($("favorites-only"), favoritesOnly);
  hooks.drawFiltered();
}
