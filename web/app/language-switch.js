// The EN / RU switch. The program keeps the choice in the sessions file,
// so that the window and the browser agree; "" there means the browser's
// own language. The sessions dialog carries a switch too: it is modal at
// the start, when the one in the header cannot be reached.

import { api } from "./api.js";
import { browserLanguage, language, setLanguage, textIn } from "./language.js";
import { messageOf, status } from "./dom.js";

let choosing = 0; // choices sent and not yet answered

function showSwitches() {
  for (const button of document.querySelectorAll(".language-switch [data-language]")) {
    button.setAttribute("aria-pressed", button.dataset.language === language() ? "true" : "false");
  }
}

// The language of a saved choice ("" for none). A choice the user made
// while it was read wins over it.
export function useChoice(saved) {
  if (choosing > 0 || typeof saved !== "string") return;
  setLanguage(saved || browserLanguage());
  showSwitches();
}

async function choose(code) {
  setLanguage(code);
  showSwitches();
  choosing++;
  try {
    await api("language", { language: code });
  } catch (error) {
    status(messageOf(error), true);
  } finally {
    choosing--;
  }
}

// How long the page waits for the saved choice before it shows itself in
// the browser's language.
const choiceWait = 1000;

// Fills the page in the browser's language, then takes the saved choice.
// The page stays out of sight until then (html.choosing-language in the
// style sheet): a user who chose Russian in an English window would
// otherwise see every start flash in English first.
export async function startLanguage() {
  setLanguage(browserLanguage());
  showSwitches();
  for (const button of document.querySelectorAll(".language-switch [data-language]")) {
    // Each language is named in its own words, whatever the page speaks.
    button.title = textIn(button.dataset.language, "languageName");
    button.lang = button.dataset.language;
    button.addEventListener("click", () => choose(button.dataset.language));
  }
  const reveal = () => document.documentElement.classList.remove("choosing-language");
  const timer = setTimeout(reveal, choiceWait);
  try {
    const answer = await api("language", {});
    useChoice(answer.language);
  } catch {
    // An unreadable choice leaves the browser's language.
  } finally {
    clearTimeout(timer);
    reveal();
  }
}
