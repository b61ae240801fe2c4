// The page's language and its texts. Every text comes from the catalog of
// the current language (lang/*.js) by its key. A text that stays on screen
// is kept as a phrase, { key, values }, on the node that shows it
// (data-text, data-title, data-label, data-placeholder), so that a change
// of language fills the document again in place; what is drawn from data
// (the cards) is drawn again by its owner, told through onLanguageChange.

import en from "./lang/en.js";
import ru from "./lang/ru.js";

export const catalogs = { en, ru };

let current = "ru";
const listeners = [];

export function language() {
  return current;
}

// The browser's first language decides: Russian for any "ru" tag,
// English for anything else.
export function browserLanguage() {
  const first = (navigator.languages && navigator.languages[0]) || navigator.language || "";
  return /^ru\b/i.test(first) ? "ru" : "en";
}

// A text to show: its key and the values of its placeholders. A value may
// be a phrase itself.
export function phrase(key, values) {
  return values === undefined ? { key } : { key, values };
}

// The text of `key` in the current language with its placeholders filled.
export function t(key, values) {
  return textIn(current, key, values);
}

// The text of `key` in language `code`. A text with plural forms picks the
// form by its `count`; a value that is a phrase is said in the same
// language.
export function textIn(code, key, values = {}) {
  const catalog = catalogs[code];
  let text = catalog[key];
  if (text === undefined) return key;
  if (typeof text === "object") {
    const form = new Intl.PluralRules(catalog.locale).select(Number(values.count));
    text = text[form] ?? text.other;
  }
  return text.replace(/\{(\w+)\}/g, (whole, name) => (name in values ? sayIn(code, values[name]) : whole));
}

// A phrase, a plain string (a name, a message of the program) or a number
// as the text to show.
export function say(text) {
  return sayIn(current, text);
}

function sayIn(code, text) {
  return text !== null && typeof text === "object" ? textIn(code, text.key, text.values) : String(text);
}

// "3,2" or "3.2": one decimal, halves up, with the language's mark; the
// report rounds the same way (tenths in src/report/tenths.cpp).
export function decimal(number) {
  return number.toFixed(1).replace(".", t("decimalMark"));
}

// A number as the language writes it: "4 750" or "4,750".
export function wholeNumber(number) {
  return Number(number).toLocaleString(t("locale"));
}

// The attributes that name the key of a node's text, and where it goes.
const places = [
  { data: "text", set: (node, text) => (node.textContent = text) },
  { data: "title", set: (node, text) => (node.title = text) },
  { data: "label", set: (node, text) => node.setAttribute("aria-label", text) },
  { data: "placeholder", set: (node, text) => (node.placeholder = text) },
];

function encode(text) {
  return text.values === undefined ? text.key : JSON.stringify(text);
}

function decode(value) {
  return value.startsWith("{") ? JSON.parse(value) : { key: value };
}

function show(node, place, text) {
  if (text !== null && typeof text === "object") node.dataset[place.data] = encode(text);
  else delete node.dataset[place.data];
  place.set(node, say(text));
}

// Shows `text` (a phrase or a plain string) as the node's text, its title
// or its aria-label; a phrase is said again after a change of language.
export function showText(node, text) {
  show(node, places[0], text);
}

export function showTitle(node, text) {
  show(node, places[1], text);
}

export function showLabel(node, text) {
  show(node, places[2], text);
}

// Fills every node under root that names the key of one of its texts.
export function fillTexts(root) {
  const selector = places.map((place) => `[data-${place.data}]`).join(",");
  for (const node of root.querySelectorAll(selector)) {
    for (const place of places) {
      const value = node.dataset[place.data];
      if (value !== undefined) place.set(node, say(decode(value)));
    }
  }
}

export function onLanguageChange(listener) {
  listeners.push(listener);
}

// Makes `code` ("en" or "ru") the page's language; the document follows at
// once.
export function setLanguage(code) {
  if (!(code in catalogs)) code = browserLanguage();
  const changed = code !== current;
  current = code;
  document.documentElement.lang = code;
  fillTexts(document);
  if (changed) for (const listener of listeners) listener();
}
