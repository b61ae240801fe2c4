// The one way the page talks to the program: every call carries the
// access key and the page's language (the program's messages follow it),
// and anything but a JSON answer counts as a lost connection.

import { language, t } from "./language.js";

export function lostConnection() {
  return t("lostConnection");
}

let key = "";

export function setKey(value) {
  key = value;
}

// GET without a payload, POST with one. Anything but a JSON answer means
// the page is no longer talking to its own program (a plain-text refusal,
// a wrong key, another server on the port).
export async function api(path, payload) {
  const init = { method: "GET", headers: { "X-Kestrum-Key": key, "X-Kestrum-Language": language() } };
  if (payload !== undefined) {
    init.method = "POST";
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(payload);
  }
  const response = await fetch("/api/" + path, init);
  const type = response.headers.get("Content-Type") || "";
  if (!type.includes("application/json")) throw new Error(lostConnection());
  let answer;
  try {
    answer = await response.json();
  } catch {
    throw new Error(lostConnection());
  }
  if (!response.ok) {
    const failure = new Error((answer && answer.error) || lostConnection());
    if (answer && answer.command) failure.command = answer.command;
    if (answer && answer.report) failure.report = true;
    throw failure;
  }
  return answer;
}
