// The dialog that deletes the demo files of the CS2 demo folder: a
// preview with a one-time token, then the deletion.

import { api } from "./api.js";
import { hooks } from "./board-hooks.js";
import { raiseScanRevision } from "./board-state.js";
import { $, element, messageOf, openModal } from "./dom.js";
import { phrase, showText } from "./language.js";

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
  showText(summaryLine, phrase("cleanupChecking"));
  showText($("demo-cleanup-close"), phrase("cancel"));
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
      showText(summaryLine, phrase("cleanupNothing"));
      showText($("demo-cleanup-close"), phrase("close"));
      return;
    }
    showText(summaryLine, phrase("cleanupPlan", { count: files.length }));
    $("demo-cleanup-list").replaceChildren(...files.map((name) => element("li", "", name)));
    $("demo-cleanup-details").hidden = false;
    $("demo-cleanup-note").hidden = false;
    $("demo-cleanup-confirm").disabled = false;
  } catch (error) {
    if (dialog.open) showText(summaryLine, messageOf(error));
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
  showText(summaryLine, phrase("cleanupDeleting"));
  try {
    const answer = await api("demo-cleanup", { token });
    showText(summaryLine, phrase("cleanupDeleted", { count: answer.deleted }));
    const failed = answer.failed || [];
    if (failed.length > 0) {
      const line = $("demo-cleanup-error");
      showText(line, phrase("cleanupFailed", { count: failed.length, files: failed.join(", ") }));
      line.hidden = false;
    }
  } catch (error) {
    showText(summaryLine, messageOf(error));
  } finally {
    cleanupDeleting = false;
    $("demo-cleanup-details").hidden = true;
    $("demo-cleanup-note").hidden = true;
    showText(close, phrase("close"));
    close.disabled = false;
    close.focus();
    hooks.refreshSources();
  }
}
