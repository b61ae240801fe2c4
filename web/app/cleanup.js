// The dialog that deletes the demo files of the CS2 demo folder: a
// preview with a one-time token, then the deletion.

import { api } from "./api.js";
import { hooks } from "./board-hooks.js";
import { raiseScanRevision } from "./board-state.js";
import { $, element, messageOf, openModal } from "./dom.js";

let cleanupPlan = null;
let cleanupLoading = false;
export let cleanupDeleting = false;

// Closing the dialog ends its plan: a token is only good for the list shown.
export function forgetCleanupPlan() {
  cleanupPlan = null;
}

export async function openDemoCleanup() {
  const dialog = $("demo-cleanup");
  if (dialog.open || cleanupLoading || cleanupDeleting) return;
  cleanupPlan = null;
  cleanupLoading = true;
  $("demo-cleanup-open").disabled = true;
  const summaryLine = $("demo-cleanup-summary");
  summaryLine.textContent = "Проверяю папку CS2…";
  $("demo-cleanup-close").textContent = "Отмена";
  $("demo-cleanup-confirm").disabled = true;
  $("demo-cleanup-folder").hidden = true;
  $("demo-cleanup-details").open = false;
  $("demo-cleanup-details").hidden = true;
  $("demo-cleanup-note").hidden = true;
  $("demo-cleanup-error").hidden = true;
  openModal(dialog);
  try {
    const answer = await api("demo-cleanup-preview", {});
    if (!dialog.open) return;
    cleanupPlan = answer;
    const folder = $("demo-cleanup-folder");
    folder.textContent = answer.folder || "";
    folder.hidden = !answer.folder;
    const files = answer.files || [];
    if (files.length === 0) {
      summaryLine.textContent = "В папке CS2 уже нет .dem-файлов.";
      $("demo-cleanup-close").textContent = "Закрыть";
      return;
    }
    summaryLine.textContent = `Будут удалены все .dem-файлы из папки CS2 (${files.length}).`;
    $("demo-cleanup-list").replaceChildren(...files.map((name) => element("li", "", name)));
    $("demo-cleanup-details").hidden = false;
    $("demo-cleanup-note").hidden = false;
    $("demo-cleanup-confirm").disabled = false;
  } catch (error) {
    if (dialog.open) summaryLine.textContent = messageOf(error);
  } finally {
    cleanupLoading = false;
    $("demo-cleanup-open").disabled = false;
  }
}

export async function confirmDemoCleanup() {
  if (!cleanupPlan || !cleanupPlan.token || cleanupDeleting) return;
  // A token is sent at most once, whatever the answer.
  const token = cleanupPlan.token;
  cleanupPlan = null;
  cleanupDeleting = true;
  raiseScanRevision();
  const close = $("demo-cleanup-close");
  close.disabled = true;
  $("demo-cleanup-confirm").disabled = true;
  const summaryLine = $("demo-cleanup-summary");
  summaryLine.textContent = "Удаляю демки…";
  try {
    const answer = await api("demo-cleanup", { token });
    summaryLine.textContent = `Удалено файлов: ${answer.deleted}.`;
    const failed = answer.failed || [];
    if (failed.length > 0) {
      const line = $("demo-cleanup-error");
      line.textContent = `Не удалось удалить (${failed.length}): ${failed.join(", ")}`;
      line.hidden = false;
    }
  } catch (error) {
    summaryLine.textContent = messageOf(error);
  } finally {
    cleanupDeleting = false;
    $("demo-cleanup-details").hidden = true;
    $("demo-cleanup-note").hidden = true;
    close.textContent = "Закрыть";
    close.disabled = false;
    close.focus();
    hooks.refreshSources();
  }
}
