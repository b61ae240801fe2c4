// The entered session: the record every other module reads. Only entering
// a session (sessions.js) sets it.

export let session = null;
export let preview = false; // in a browser: no native folder picker

export function setSession(entered, isPreview) {
  session = entered;
  preview = isPreview;
}
