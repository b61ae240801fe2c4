// The page script's entry: it takes the access key from the address, wires
// every control to its module (app/), and starts the board. The modules
// share the state of one page: each owns what it assigns and exports what
// others read. Requests overlap freely; flags and pending sets keep each
// control to one request at a time, and every answer is checked against
// the session it was made for before it reaches the screen.

import { setKey } from "./app/api.js";
import { toggleBest, watchBest } from "./app/best.js";
import { scanPeriodically } from "./app/board.js";
import { watchBoardWindow } from "./app/board-window.js";
import { cleanupDeleting, confirmDemoCleanup, forgetCleanupPlan, openDemoCleanup } from "./app/cleanup.js";
import { session } from "./app/current-session.js";
import { $, guardEscape, showBoardMessage } from "./app/dom.js";
import { exportFavorites } from "./app/export.js";
import { wireClips } from "./app/clips.js";
import { startLanguage } from "./app/language-switch.js";
import {
  onContextClick,
  onFastGapBlur,
  onFastGapInput,
  onFilterClick,
  toggleFastKills,
  toggleFavoritesOnly,
} from "./app/filters.js";
import { changeFolder, closeFolderPaths, pickFolder, toggleFolderPaths } from "./app/folder.js";
import { copyCommand } from "./app/game.js";
import { wireMarkShown } from "./app/mark-shown.js";
import {
  buildGapWheel,
  closeGapPanel,
  onGapWheelClick,
  onGapWheelKey,
  onGapWheelPointerDown,
  onGapWheelPointerEnd,
  onGapWheelPointerMove,
  onGapWheelScroll,
  toggleGapPanel,
} from "./app/gap-wheel.js";
import {
  clearPlayerChoice,
  filterPlayerRows,
  onPlayerListKey,
  onPlayerSearchKey,
  openedPlayerFilter,
} from "./app/players.js";
import { enterSession, openSessions, toggleSessionList } from "./app/sessions.js";
import { resetTeamFilter } from "./app/team-filter.js";
import { resetWeaponFilter } from "./app/weapon-filter.js";
import { checkForUpdate, installUpdate, openUpdates, updateBusy } from "./app/updates.js";

function closePopupsOutside(event) {
  const target = event.target;
  if (!$("folder-path-list").hidden && !$("folder-shortcuts").contains(target)) closeFolderPaths(false);
  if (!$("fast-gap-panel").hidden && !$("fast-filter").contains(target)) closeGapPanel(false);
  if ($("player-filter").open && !$("player-filter").contains(target)) $("player-filter").open = false;
  if ($("team-filter").open && !$("team-filter").contains(target)) $("team-filter").open = false;
  if ($("weapon-filter").open && !$("weapon-filter").contains(target)) $("weapon-filter").open = false;
  if ($("hidden-demos").open && !$("hidden-demos").contains(target)) $("hidden-demos").open = false;
}

function closePopupOnEscape(event) {
  if (event.key !== "Escape" || document.querySelector("dialog[open]")) return;
  const focus = document.activeElement;
  const popups = [
    { open: () => !$("folder-path-list").hidden, box: $("folder-shortcuts"), close: () => closeFolderPaths(true) },
    { open: () => !$("fast-gap-panel").hidden, box: $("fast-filter"), close: () => closeGapPanel(true) },
    {
      open: () => $("player-filter").open,
      box: $("player-filter"),
      close: () => {
        $("player-filter").open = false;
        $("player-filter-toggle").focus();
      },
    },
    {
      open: () => $("team-filter").open,
      box: $("team-filter"),
      close: () => {
        $("team-filter").open = false;
        $("team-filter-toggle").focus();
      },
    },
    {
      open: () => $("weapon-filter").open,
      box: $("weapon-filter"),
      close: () => {
        $("weapon-filter").open = false;
        $("weapon-filter-toggle").focus();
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
  $("context-filters").addEventListener("click", onContextClick);
  $("fast-kills").addEventListener("click", toggleFastKills);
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
  $("player-filter").addEventListener("toggle", openedPlayerFilter);
  $("player-filter-search").addEventListener("input", filterPlayerRows);
  $("player-filter-search").addEventListener("keydown", onPlayerSearchKey);
  $("player-filter-list").addEventListener("keydown", onPlayerListKey);
  $("player-filter-all").addEventListener("click", clearPlayerChoice);
  $("team-filter-reset").addEventListener("click", resetTeamFilter);
  $("weapon-filter-reset").addEventListener("click", resetWeaponFilter);
  $("favorites-only").addEventListener("click", toggleFavoritesOnly);
  $("best-moments").addEventListener("click", toggleBest);
  watchBoardWindow();
  watchBest();

  wireMarkShown();
  $("export").addEventListener("click", exportFavorites);
  $("command-copy").addEventListener("click", copyCommand);
  wireClips();

  $("demo-cleanup-open").addEventListener("click", openDemoCleanup);
  $("demo-cleanup-confirm").addEventListener("click", confirmDemoCleanup);
  $("demo-cleanup-close").addEventListener("click", () => $("demo-cleanup").close());
  $("demo-cleanup").addEventListener("close", forgetCleanupPlan);
  guardEscape($("demo-cleanup"), () => cleanupDeleting);

  $("update-open").addEventListener("click", openUpdates);
  $("update-close").addEventListener("click", () => $("update-dialog").close());
  $("update-install").addEventListener("click", installUpdate);
  guardEscape($("update-dialog"), () => updateBusy);

  document.addEventListener("click", closePopupsOutside);
  document.addEventListener("keydown", closePopupOnEscape);
}

setKey(readKey());
const languageKnown = startLanguage();
wire();
buildGapWheel();
showBoardMessage("CS2 Kestrum");
openSessions();
// The check's messages come from the program, in the language it is asked in.
languageKnown.then(checkForUpdate);
scanPeriodically();
