// The seconds wheel of the fast-kill filter: 121 rows of 28 px; the chosen
// row sits in the band at the centre when the scroll offset is row x 28.

import { $, element } from "./dom.js";
import { fastGap, setFastGap } from "./filters.js";

const wheelLimit = 120;
const wheelRow = 28;
const wheelSettle = 120;
const dragThreshold = 4;

let gapWheelIndex = 0;
let gapWheelTimer = 0;
let gapDrag = null;
let gapClickAfterDrag = false;

export function buildGapWheel() {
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

export function toggleGapPanel() {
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

export function closeGapPanel(focus) {
  $("fast-gap-panel").hidden = true;
  $("fast-gap-toggle").setAttribute("aria-expanded", "false");
  clearTimeout(gapWheelTimer);
  gapWheelTimer = 0;
  if (focus) $("fast-gap-toggle").focus();
}

export function onGapWheelScroll() {
  if ((gapDrag && gapDrag.moved) || $("fast-gap-panel").hidden) return;
  clearTimeout(gapWheelTimer);
  gapWheelTimer = setTimeout(() => {
    gapWheelTimer = 0;
    const value = gapAtWheelCenter();
    if (value !== gapWheelIndex) chooseGapWheel(value);
  }, wheelSettle);
}

export function onGapWheelClick(event) {
  if (gapClickAfterDrag) {
    gapClickAfterDrag = false;
    return;
  }
  const row = event.target.closest("[data-seconds]");
  if (row) chooseGapWheel(Number(row.dataset.seconds));
}

export function onGapWheelPointerDown(event) {
  if (event.pointerType !== "mouse" || event.button !== 0) return;
  const wheel = $("fast-gap-wheel");
  gapDrag = { pointer: event.pointerId, startY: event.clientY, startScroll: wheel.scrollTop, moved: false };
  gapClickAfterDrag = false;
}

export function onGapWheelPointerMove(event) {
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

export function onGapWheelPointerEnd(event) {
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

export function onGapWheelKey(event) {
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
