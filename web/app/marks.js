// The user's marks on moments: star, cross and rating, one request per
// mark and moment at a time, and how a card shows them.

import { api } from "./api.js";
import { hooks } from "./board-hooks.js";
import { columns, isCurrentColumn } from "./board-state.js";
import { session } from "./current-session.js";
import { messageOf, setPressed, status } from "./dom.js";
import { updateFavorites } from "./export.js";
import { favoritesOnly, showingAll } from "./filters.js";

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

// Ends a mark request: enables the control that sent it and brings the
// board's card of the moment, which may have been drawn since, up to date.
function settleMark(column, momentId, control) {
  control.disabled = false;
  const shown = session && columns.get(column.source.id);
  const card = shown && shown.cards.get(momentId);
  if (card) showPendingMarks(card);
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
      if (!card.isConnected || (changed && (favoritesOnly || showingAll()))) hooks.drawColumn(column);
    }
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
    if (answer.rejected) target.rejected[id] = true;
    else delete target.rejected[id];
    if (target === session) showRejected(reject, card, Boolean(answer.rejected));
  } catch (error) {
    if (target === session) status(messageOf(error), true);
  } finally {
    pendingRejections.delete(pending);
    settleMark(column, id, reject);
    if (target === session && isCurrentColumn(column) && !card.isConnected) hooks.drawColumn(column);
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
      if (isCurrentColumn(column) && !select.isConnected) hooks.drawColumn(column);
    }
  }
}

export function showStar(star, card, starred) {
  star.textContent = starred ? "★" : "☆";
  setPressed(star, starred);
  const label = starred ? "Убрать из избранного" : "В избранное";
  star.setAttribute("aria-label", label);
  star.title = label;
  card.classList.toggle("starred", starred);
}

export function showRejected(reject, card, rejected) {
  setPressed(reject, rejected);
  const label = rejected ? "Снять отметку плохого момента" : "Отметить как плохой момент";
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
