// The session's demo folder: the folder field, the native folder picker,
// and the saved paths popup.

import { api } from "./api.js";
import { hooks } from "./board-hooks.js";
import { raiseScanRevision } from "./board-state.js";
import { preview, session } from "./current-session.js";
import { $, button, element, messageOf, status } from "./dom.js";
import { phrase, showText } from "./language.js";

const saveNoticeFor = 1600;

let savedFolders = [];
export let folderBusy = false;
let saveNotice = 0;

export function setSavedFolders(folders) {
  savedFolders = folders;
}

export function setFolderBusy(busy) {
  folderBusy = busy;
  const off = busy || !session;
  for (const id of ["folder-path", "folder-pick", "folder-save", "folder-paths", "session-switch"]) {
    $(id).disabled = off;
  }
}

export function renderFolderPaths() {
  const options = $("folder-path-options");
  if (savedFolders.length === 0) {
    options.replaceChildren(element("p", "", phrase("noSavedPaths")));
    return;
  }
  const current = ((session && session.folder) || "").toLowerCase();
  options.replaceChildren(
    ...savedFolders.map((folder) => {
      const entry = button(folder, "", () => {
        closeFolderPaths(true);
        changeFolder(folder, false);
      });
      entry.title = folder;
      if (folder.toLowerCase() === current) {
        entry.classList.add("current");
        entry.setAttribute("aria-current", "true");
      }
      return entry;
    }),
  );
}

export function toggleFolderPaths() {
  const popup = $("folder-path-list");
  if (popup.hidden) {
    popup.hidden = false;
    $("folder-paths").setAttribute("aria-expanded", "true");
  } else {
    closeFolderPaths(false);
  }
}

export function closeFolderPaths(focus) {
  $("folder-path-list").hidden = true;
  $("folder-paths").setAttribute("aria-expanded", "false");
  if (focus) $("folder-paths").focus();
}

export async function pickFolder() {
  if (!session || folderBusy) return;
  if (preview) {
    $("folder-path").focus();
    return;
  }
  const current = session;
  setFolderBusy(true);
  try {
    const answer = await api("pick-folder", { session: current.id });
    if (session === current && answer.folder) $("folder-path").value = answer.folder;
  } catch (error) {
    if (session === current) status(messageOf(error), true);
  } finally {
    setFolderBusy(false);
  }
}

export async function changeFolder(folder, remember) {
  if (!session || folderBusy) return;
  const current = session;
  setFolderBusy(true);
  try {
    const answer = await api("folder", { session: current.id, folder, remember });
    if (session !== current) return;
    session.folder = (answer.session && answer.session.folder) || "";
    $("folder-path").value = session.folder;
    if (answer.folders) savedFolders = answer.folders;
    renderFolderPaths();
    if (answer.sources) {
      raiseScanRevision();
      hooks.setSources(answer.sources);
    }
    if (remember) {
      const save = $("folder-save");
      showText(save, phrase("saved"));
      clearTimeout(saveNotice);
      saveNotice = setTimeout(() => {
        showText(save, phrase("save"));
      }, saveNoticeFor);
    }
  } catch (error) {
    if (session === current) status(messageOf(error), true);
  } finally {
    setFolderBusy(false);
  }
}
