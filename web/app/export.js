// The export of the editor report: saved by the program's dialog in the
// window, downloaded in a browser; and the favourite count it exports.

import { api } from "./api.js";
import { session } from "./current-session.js";
import { $, element, messageOf, status } from "./dom.js";
import { phrase } from "./language.js";

export let exporting = false;

export async function exportFavorites() {
  if (!session || exporting) return;
  exporting = true;
  updateFavorites();
  try {
    const answer = await api("export", { session: session.id });
    if (answer.path) {
      status(phrase("reportSaved", { path: answer.path }));
    } else if (typeof answer.text === "string") {
      const file = new Blob([answer.text], { type: "text/plain;charset=utf-8" });
      const address = URL.createObjectURL(file);
      const link = element("a");
      link.href = address;
      link.download = answer.filename || "";
      link.hidden = true;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(address), 1000);
    }
  } catch (error) {
    status(messageOf(error), true);
  } finally {
    exporting = false;
    updateFavorites();
  }
}

// The favourite count, and the export button, which needs a favourite.
export function updateFavorites() {
  const count = session ? Object.keys(session.favorites).length : 0;
  $("favorite-count").textContent = String(count);
  $("export").disabled = exporting || count === 0;
  $("clips-open").disabled = count === 0;
}
