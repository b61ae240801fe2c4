// The update check and the update dialog.

import { api } from "./api.js";
import { $, messageOf, openModal } from "./dom.js";

let availableUpdate = "";
export let updateBusy = false;

export async function checkForUpdate() {
  const statusLine = $("update-status");
  const open = $("update-open");
  const install = $("update-install");
  statusLine.textContent = "Проверяю обновления…";
  install.disabled = true;
  try {
    const answer = await api("check-update", {});
    open.hidden = answer.enabled !== true;
    availableUpdate = answer.available || "";
    open.classList.toggle("primary", availableUpdate !== "");
    open.textContent = availableUpdate ? "Обновить до " + availableUpdate : "Обновления";
    statusLine.textContent = availableUpdate
      ? `Установлена версия ${answer.version}. Доступна версия ${availableUpdate}. После загрузки Kestrum перезапустится.`
      : `Установлена последняя версия ${answer.version}.`;
  } catch (error) {
    open.hidden = false;
    availableUpdate = "";
    open.classList.remove("primary");
    open.textContent = "Обновления";
    statusLine.textContent = messageOf(error);
  } finally {
    install.hidden = availableUpdate === "";
    install.disabled = availableUpdate === "";
  }
}

export function openUpdates() {
  openModal($("update-dialog"));
  // Once an installation has started the program is about to exit.
  if (!updateBusy) checkForUpdate();
}

export async function installUpdate() {
  if (updateBusy || !availableUpdate) return;
  updateBusy = true;
  const install = $("update-install");
  const close = $("update-close");
  const statusLine = $("update-status");
  install.disabled = true;
  close.disabled = true;
  statusLine.textContent = `Скачиваю версию ${availableUpdate}…`;
  try {
    const answer = await api("install-update", { version: availableUpdate });
    if (answer.installing !== true) throw new Error("Эта версия уже установлена. Проверь обновления ещё раз.");
    statusLine.textContent = "Обновление проверено. Kestrum перезапускается…";
  } catch (error) {
    statusLine.textContent = messageOf(error);
    updateBusy = false;
    install.disabled = false;
    close.disabled = false;
  }
}
