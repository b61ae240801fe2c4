// Small helpers for building elements, the status line, modal dialogs and
// the board's message box.

import { teamLogo } from "../team-logos.js";
import { lostConnection } from "./api.js";
import { defaultTickRate } from "./facts.js";
import { showText } from "./language.js";

export const $ = (id) => document.getElementById(id);

export function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (typeof text === "object") showText(node, text);
  else if (text !== undefined) node.textContent = text;
  return node;
}

export function button(label, className, action) {
  const node = element("button", className, label);
  node.type = "button";
  node.addEventListener("click", action);
  return node;
}

// `text` is a phrase (language.js) or a message of the program.
export function status(text, isError = false) {
  const line = $("workspace-status");
  showText(line, text);
  if (isError) line.dataset.error = "";
  else delete line.dataset.error;
}

export function statusIsError() {
  return "error" in $("workspace-status").dataset;
}

export function messageOf(error) {
  return (error && error.message) || String(error) || lostConnection();
}

export function withoutDem(name) {
  return name.replace(/\.dem$/i, "");
}

function pad2(number) {
  return String(number).padStart(2, "0");
}

export function clock(tick, rate) {
  const seconds = Math.max(0, Math.floor(tick / (rate || defaultTickRate)));
  return pad2(Math.floor(seconds / 60)) + ":" + pad2(seconds % 60);
}

export function teamIcon(name) {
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

export function setPressed(node, pressed) {
  node.setAttribute("aria-pressed", pressed ? "true" : "false");
}

// A modal dialog that Escape may not close while `blocked` holds. Both the
// key and the cancel event are stopped: engines differ in which one counts.
export function guardEscape(dialog, blocked) {
  dialog.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && blocked()) event.preventDefault();
  });
  dialog.addEventListener("cancel", (event) => {
    if (blocked()) event.preventDefault();
  });
}

export function openModal(dialog) {
  if (!dialog.open) dialog.showModal();
}

export function boardMessageNode(title) {
  const box = element("div", "board-message");
  box.append(element("h2", "", title));
  return box;
}

export function showBoardMessage(title) {
  $("board").replaceChildren(boardMessageNode(title));
}
