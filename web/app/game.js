// Opening a demo and playing a moment in the running game, and the dialog
// that offers the console command when the game cannot be driven.

import { api } from "./api.js";
import { session } from "./current-session.js";
import { $, messageOf, openModal, status } from "./dom.js";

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
        label.textContent = label.dataset.demoState === loadedDemo ? "Открытие отправлено" : "";
      }
      status("Команда открытия отправлена в CS2");
    } else {
      status("Команды перехода отправлены в CS2");
    }
  } catch (error) {
    if (error.command) {
      $("command-error").textContent = messageOf(error);
      $("command-text").value = error.command;
      $("command-copy").textContent = "Копировать";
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
    $("command-copy").textContent = "Скопировано";
  } catch {
    // No clipboard access: leave the text selected for copying by hand.
    text.focus();
    text.select();
  }
}
