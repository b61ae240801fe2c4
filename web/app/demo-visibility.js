// Hiding and restoring demos, and the menu of hidden demos.

import { api } from "./api.js";
import { hooks } from "./board-hooks.js";
import { columns } from "./board-state.js";
import { placeWindow } from "./board-window.js";
import { session } from "./current-session.js";
import { $, boardMessageNode, button, element, messageOf, status, withoutDem } from "./dom.js";
import { phrase, showLabel } from "./language.js";
import { pendingKey } from "./marks.js";
import { renderPlayerFilter } from "./players.js";

const pendingVisibility = new Set();

export function renderDemoVisibility() {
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
    showLabel(entry, phrase("showDemo", { name }));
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
    if (visible === 0 && !message) board.append(boardMessageNode(phrase("allDemosHidden")));
    if (visible > 0 && message) message.remove();
  }
  placeWindow();
  hooks.refreshBest(true);
}

export async function setDemoHidden(column, hidden, control) {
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
    // A hidden demo's players leave the player list unless other demos have
    // them. The other callers of renderDemoVisibility redraw the list after
    // it anyway.
    renderPlayerFilter();
    if (hidden) {
      $("hidden-demos-toggle").focus();
    } else {
      if (!column.filled) hooks.fillColumns([column]);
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
