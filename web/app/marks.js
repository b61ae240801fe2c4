// The user's marks on moments: star, cross and rating, one request per
// mark and moment at a time, and how a card shows them.

import { api } from "./api.js";
import { hooks } from "./board-hooks.js";
import { columns } from "./board-state.js";
import { session } from "./current-session.js";
import { messageOf, setPressed, status } from "./dom.js";
import { updateFavorites } from "./export.js";
import { favoritesOnly, showingAll } from "./filters.js";
import { t } from "./language.js";

// Requests in flight, each set keyed by pendingKey(session, moment or demo).
const pendingStars = new Set();
const pendingRejections = new Set();
const pendingRatings = new Set();

// One form of key for every pending set: a mark belongs to one session, and
// the same demo can be on the board in several.
export function pendingKey(sessionId, id) {
  return sessionId + ":" + id;
}

// A card's mark controls are disabled exactly while a request for their
// mark in the current session is out. A card drawn while one was out (the
// session entered again meanwhile) is not the control that sent it, so
// the end of a request enables the board's card from here too.
export function showPendingMarks(card) {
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

// The records a mark's answer goes into: the session it was sent from and,
// when the user entered that same session again meanwhile, the one entered,
// whose records were read before the answer came.
function recordsOf(target) {
  return shows(target) && session !== target ? [target, session] : [target];
}

// Whether the board shows the session a mark was sent from.
function shows(target) {
  return Boolean(session) && session.id === target.id;
}

// Ends a mark request: enables the control that sent it and brings the
// board's card of the moment, which may have been drawn since (with the
// marks as they were before the answer), up to date.
function settleMark(column, momentId, control) {
  control.disabled = false;
  const shown = session && columns.get(column.source.id);
  const card = shown && shown.cards.get(momentId);
  if (!card) return;
  showPendingMarks(card);
  showStar(card.star, card, momentId in session.favorites);
  showRejected(card.reject, card, Boolean(session.rejected[momentId]));
  showRating(card.rating, session.ratings[momentId] || 0);
}

// The board's column of `column`'s demo, when the board shows the session
// and that demo (the board may have been drawn anew since the mark was sent).
function currentColumn(target, column) {
  return shows(target) ? columns.get(column.source.id) : undefined;
}

export async function toggleStar(column, moment, star, card) {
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
    const favorites = (answer.session && answer.session.favorites) || {};
    for (const records of recordsOf(target)) {
      if (wish) records.favorites[id] = favorites[id] || { moment };
      else delete records.favorites[id];
    }
    changed = true;
    if (shows(target)) {
      updateFavorites();
      showStar(star, card, wish);
    }
  } catch (error) {
    if (shows(target)) status(messageOf(error), true);
  } finally {
    pendingStars.delete(pending);
    settleMark(column, id, star);
    // Starred moments lead the list while no kind or fast filter is set,
    // and favourites-only hides an unstarred one: both change the order.
    const current = currentColumn(target, column);
    if (current && (!card.isConnected || (changed && (favoritesOnly || showingAll())))) hooks.drawColumn(current);
  }
}

export async function toggleRejected(column, moment, reject, card) {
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
    for (const records of recordsOf(target)) {
      if (answer.rejected) records.rejected[id] = true;
      else delete records.rejected[id];
    }
    if (shows(target)) showRejected(reject, card, Boolean(answer.rejected));
  } catch (error) {
    if (shows(target)) status(messageOf(error), true);
  } finally {
    pendingRejections.delete(pending);
    settleMark(column, id, reject);
    const current = currentColumn(target, column);
    if (current && !card.isConnected) hooks.drawColumn(current);
  }
}

export async function saveRating(column, moment, select) {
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
    for (const records of recordsOf(target)) {
      if (answer.rating > 0) records.ratings[id] = answer.rating;
      else delete records.ratings[id];
    }
  } catch (error) {
    if (shows(target)) status(messageOf(error), true);
  } finally {
    pendingRatings.delete(pending);
    settleMark(column, id, select);
    // A refused change snaps back to what the session holds.
    if (target === session) showRating(select, target.ratings[id] || 0);
    const current = currentColumn(target, column);
    if (current && !select.isConnected) hooks.drawColumn(current);
  }
}

export function showStar(star, card, starred) {
  star.textContent = starred ? "★" : "☆";
  setPressed(star, starred);
  const label = t(starred ? "removeFavorite" : "addFavorite");
  star.setAttribute("aria-label", label);
  star.title = label;
  card.classList.toggle("starred", starred);
}

export function showRejected(reject, card, rejected) {
  setPressed(reject, rejected);
  const label = t(rejected ? "unmarkBad" : "markBad");
  reject.setAttribute("aria-label", label);
  reject.title = label;
  card.classList.toggle("rejected", rejected);
}

// Setting a select's value costs a style update even when it is the same,
// and every card's rating is set as it is drawn.
export function showRating(select, rating) {
  const value = String(rating);
  if (select.value !== value) select.value = value;
  select.classList.toggle("rated", rating > 0);
}
