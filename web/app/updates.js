// The update check and the update dialog.

import { api } from "./api.js";
import { $, messageOf, openModal } from "./dom.js";
import { phrase, showText, t } from "./language.js";

let availableUpdate = "";
export let updateBusy = false;

export async function checkForUpdate() {
  const statusLine = $("update-status");
  const open = $("update-open");
  const install = $("update-install");
  showText(statusLine, phrase("checkingUpdates"));
  install.disabled = true;
  try {
    const answer = await api("check-update", {});
    open.hidden = answer.enabled !== true;
    availableUpdate = answer.available || "";
    open.classList.toggle("primary", availableUpdate !== "");
    showText(open, availableUpdate ? phrase("updateTo", { version: availableUpdate }) : phrase("updates"));
    showText(
      statusLine,
      availableUpdate
        ? phrase("updateAvailable", { version: answer.version, available: availableUpdate })
        : phrase("upToDate", { version: answer.version }),
    );
  } catch (error) {
    open.hidden = false;
    availableUpdate = "";
    open.classList.remove("primary");
    showText(open, phrase("updates"));
    showText(statusLine, messageOf(error));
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
  showText(statusLine, phrase("downloading", { version: availableUpdate }));
  try {
    const answer = await api("install-update", { version: availableUpdate });
    if (answer.installing !== true) throw new Error(t("alreadyInstalled"));
    showText(statusLine, phrase("restarting"));
  } catch (error) {
    showText(statusLine, messageOf(error));
    updateBusy = false;
    install.disabled = false;
    close.disabled = false;
  }
}
