// The two buttons that star and unstar what is shown: the star of every
// moment the board (or the ranked list) shows now, set or taken off in one
// request, which the program applies all or not at all.

import { api } from "./api.js";
import { bestEntries, bestShown } from "./best.js";
import { hooks } from "./board-hooks.js";
import { columns } from "./board-state.js";
import { session } from "./current-session.js";
import { $, messageOf, openModal, status } from "./dom.js";
import { updateFavorites } from "./export.js";
import { visibleMoments } from "./filters.js";
import { phrase, showText } from "./language.js";
import { showStar } from "./marks.js";

// Above this many the user is asked first.
const askAbove = 20;
// The program takes at most this many in one request (kMostMomentsAtOnce
// in src/service/commands.h).
const mostAtOnce = 500;

let marking = false;

// The buttons work while a session is entered and no such request is out.
export function showMarkShownState() {
  for (const id of ["star-shown", "unstar-shown"]) $(id).disabled = !session || marking;
}

// Every moment shown now: the ranked list's, or every shown column's
// (those off screen too), as { column, moment }.
function shownMoments() {
  if (bestShown()) return bestEntries();
  const shown = [];
  for (const column of columns.values()) {
    if (!column.demo || column.node.hidden) continue;
    for (const moment of visibleMoments(column.demo)) shown.push({ column, moment });
  }
  return shown;
}

// "37 моментов", "21 момент", "22 момента": the catalog's plural forms.
function momentCount(count) {
  return phrase("momentCount", { count });
}

function confirmMark(wish, count) {
  const dialog = $("mark-shown-dialog");
  showText($("mark-shown-question"), phrase(wish ? "starQuestion" : "unstarQuestion", { moments: momentCount(count) }));
  showText($("mark-shown-confirm"), phrase(wish ? "star" : "unstar"));
  dialog.returnValue = "";
  openModal(dialog);
  return new Promise((resolve) => {
    dialog.addEventListener("close", () => resolve(dialog.returnValue === "yes"), { once: true });
  });
}

export function wireMarkShown() {
  $("star-shown").addEventListener("click", () => markShown(true));
  $("unstar-shown").addEventListener("click", () => markShown(false));
  $("mark-shown-confirm").addEventListener("click", () => $("mark-shown-dialog").close("yes"));
  $("mark-shown-cancel").addEventListener("click", () => $("mark-shown-dialog").close(""));
}

// Sets (wish true) or takes off the star of every shown moment that does
// not have it so already.
export async function markShown(wish) {
  if (!session || marking) return;
  const target = session;
  const items = shownMoments().filter(({ moment }) => moment.id in target.favorites !== wish);
  if (items.length === 0) {
    status(phrase(wish ? "allStarred" : "noneStarred"));
    return;
  }
  if (items.length > mostAtOnce) {
    status(phrase("tooManyAtOnce", { moments: momentCount(mostAtOnce), shown: items.length }), true);
    return;
  }
  marking = true;
  showMarkShownState();
  try {
    if (items.length > askAbove && !(await confirmMark(wish, items.length))) return;
    if (target !== session) return;
    await api("favorite", {
      session: target.id,
      selected: wish,
      moments: items.map(({ column, moment }) => ({ demo: column.source.id, moment: moment.id })),
    });
    const changed = new Set();
    for (const { moment } of items) {
      changed.add(moment.id);
      if (wish) target.favorites[moment.id] = target.favorites[moment.id] || { moment };
      else delete target.favorites[moment.id];
    }
    if (target !== session) return;
    updateFavorites();
    for (const card of document.querySelectorAll("article.card")) {
      if (changed.has(card.dataset.moment)) showStar(card.star, card, wish);
    }
    // Starred moments lead a list shown whole, and favourites only hides
    // unstarred ones: the order may change.
    hooks.drawFiltered();
  } catch (error) {
    if (target === session) status(messageOf(error), true);
  } finally {
    marking = false;
    showMarkShownState();
  }
}
