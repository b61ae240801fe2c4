// The sessions dialog and entering a session: entering one sets the
// current session (current-session.js) and starts the board anew.

import { api } from "./api.js";
import { refreshSources, startBoardAnew } from "./board.js";
import { session, setSession } from "./current-session.js";
import { renderDemoVisibility } from "./demo-visibility.js";
import { $, button, element, messageOf, openModal, showBoardMessage, status } from "./dom.js";
import { updateFavorites } from "./export.js";
import { excludedTeams, excludedWeapons } from "./filters.js";
import { closeFolderPaths, folderBusy, renderFolderPaths, setFolderBusy, setSavedFolders } from "./folder.js";
import { onLanguageChange, phrase, showText, t } from "./language.js";
import { useChoice } from "./language-switch.js";
import { showMarkShownState } from "./mark-shown.js";
import { resetPlayerFilter } from "./players.js";
import { renderTeamFilter } from "./team-filter.js";
import { renderWeaponFilter } from "./weapon-filter.js";

let sessionBusy = false;
let shownSessions = null; // the sessions answer the dialog shows

function describeSession(record) {
  const updated = record.updated ? new Date(record.updated) : null;
  const when =
    updated && !Number.isNaN(updated.getTime())
      ? updated.toLocaleString(t("locale"), { dateStyle: "short", timeStyle: "short" })
      : "";
  const starred = Object.keys(record.favorites || {}).length;
  return [record.folder || t("noFolderYet"), "★ " + starred, when].join(" · ");
}

function showSessionError(text) {
  const line = $("session-error");
  line.textContent = text;
  line.hidden = false;
}

export async function openSessions() {
  const dialog = $("sessions");
  $("session-error").hidden = true;
  $("session-list").hidden = true;
  $("session-list-button").setAttribute("aria-expanded", "false");
  $("session-close").hidden = !session;
  openModal(dialog);
  try {
    shownSessions = await api("sessions");
    showSessions(shownSessions);
  } catch (error) {
    showSessionError(messageOf(error));
  }
}

// The dialog's lines are written in the page's language.
onLanguageChange(() => {
  if (shownSessions && $("sessions").open) showSessions(shownSessions);
});

function showSessions(data) {
  const sessions = data.sessions || [];
  const last = sessions.find((record) => record.id === data.last);
  const resume = $("session-resume");
  const lastLine = $("last-session");
  resume.disabled = !last;
  resume.dataset.session = last ? last.id : "";
  if (last) {
    showText(lastLine, last.id + " · " + describeSession(last));
    lastLine.title = last.folder || "";
  } else {
    showText(lastLine, phrase("noSessions"));
    lastLine.title = "";
  }
  const list = $("session-list");
  list.replaceChildren(
    ...sessions
      .slice()
      .reverse()
      .map((record) => {
        const entry = button("", "", () => enterSession(record.id));
        entry.title = record.folder || "";
        entry.append(element("strong", "", record.id), element("small", "", describeSession(record)));
        return entry;
      }),
  );
  $("session-list-button").disabled = sessions.length === 0;
}

export function toggleSessionList() {
  const list = $("session-list");
  list.hidden = !list.hidden;
  $("session-list-button").setAttribute("aria-expanded", list.hidden ? "false" : "true");
}

export async function enterSession(id) {
  if (sessionBusy) return;
  sessionBusy = true;
  $("session-error").hidden = true;
  try {
    const answer = await api("session", { id });
    useChoice(answer.language);
    const entered = answer.session;
    entered.favorites = entered.favorites || {};
    entered.rejected = entered.rejected || {};
    entered.ratings = entered.ratings || {};
    entered.hiddenDemos = entered.hiddenDemos || {};
    setSession(entered, Boolean(answer.preview));
    startBoardAnew();
    excludedTeams.clear();
    excludedWeapons.clear();
    $("team-filter").open = false;
    $("weapon-filter").open = false;
    showBoardMessage(phrase("pickFolder"));
    renderDemoVisibility();
    resetPlayerFilter();
    renderTeamFilter();
    renderWeaponFilter();
    $("folder-path").value = session.folder || "";
    setSavedFolders(answer.folders || []);
    closeFolderPaths(false);
    renderFolderPaths();
    setFolderBusy(folderBusy);
    const switcher = $("session-switch");
    showText(switcher, phrase("sessionName", { id: session.id }));
    $("sessions").close();
    // After the dialog gave the focus back: a new session's first step is
    // its folder, so a path typed at once goes there.
    if (!session.folder) $("folder-path").focus();
    updateFavorites();
    showMarkShownState();
    if (session.folder) {
      status(phrase("scanning"));
      refreshSources();
    } else {
      status(phrase("pickFolder"));
    }
  } catch (error) {
    showSessionError(messageOf(error));
  } finally {
    sessionBusy = false;
  }
}
