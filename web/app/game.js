// Opening a demo and playing a moment in the running game, and the dialog
// that offers the console command when the game cannot be driven.

import { api } from "./api.js";
import { session } from "./current-session.js";
import { $, messageOf, openModal, status } from "./dom.js";
import { phrase, showText } from "./language.js";

export let gameBusy = false;
export let loadedDemo = "";

function setGameBusy(busy) {
  gameBusy = busy;
  for (const control of document.querySelectorAll("[data-game]")) control.disabled = busy;
}

export async function gameAction(action, column, moment) {
  if (gameBusy || !session) return;
  setGameBusy(true);
  try {
    const body = { session: session.id, demo: column.source.id };
    if (moment) body.moment = moment.id;
    await api(action, body);
    if (action === "open-demo") {
      loadedDemo = column.source.id;
      for (const label of document.querySelectorAll("[data-demo-state]")) {
        showText(label, label.dataset.demoState === loadedDemo ? phrase("openDemoSent") : "");
      }
      status(phrase("openSent"));
    } else {
      status(phrase("jumpSent"));
    }
  } catch (error) {
    if (error.command) {
      $("command-error").textContent = messageOf(error);
      $("command-text").value = error.command;
      showText($("command-copy"), phrase("copy"));
      openModal($("command-dialog"));
    } else {
      status(messageOf(error), true);
    }
  } finally {
    setGameBusy(false);
  }
}

export async function copyCommand() {
  const text = $("command-text");
  try {
    await navigator.clipboard.writeText(text.value);
    showText($("command-copy"), phrase("copied"));
  } catch {
    // No clipboard access: leave the text selected for copying by hand.
    text.focus();
    text.select();
  }
}
