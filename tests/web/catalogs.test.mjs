// The page's two catalogs, checked in node without a browser: both
// languages have every key with the same placeholders, plural forms come
// out right, every key the page names exists, and no Russian text is left
// outside the Russian catalog.

import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

const here = path.dirname(new URL(import.meta.url).pathname);
const web = path.join(here, "..", "..", "web");
const { catalogs, textIn } = await import(path.join(web, "app", "language.js"));

function placeholders(text) {
  const forms = typeof text === "object" ? Object.values(text) : [text];
  return [...new Set(forms.flatMap((form) => [...form.matchAll(/\{(\w+)\}/g)].map((match) => match[1])))].sort();
}

function filesUnder(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    return entry.isDirectory() ? filesUnder(full) : [full];
  });
}

const pageFiles = filesUnder(web).filter((file) => /\.(js|html|css)$/.test(file));

// A file's text without its comments: the rule is about what users see.
function withoutComments(file) {
  return fs
    .readFileSync(file, "utf8")
    .replace(/<!--[\s\S]*?-->/g, "")
    .replace(/\/\*[\s\S]*?\*\//g, "")
    .replace(/(^|[\s;,{}()])\/\/.*$/gm, "$1");
}

describe("catalogs", () => {
  const { en, ru } = catalogs;

  test("both languages have the same keys, forms and placeholders", () => {
    assert.deepEqual(Object.keys(en).sort(), Object.keys(ru).sort());
    for (const key of Object.keys(ru)) {
      assert.equal(typeof en[key], typeof ru[key], key);
      assert.deepEqual(placeholders(en[key]), placeholders(ru[key]), key);
    }
  });

  test("a text with plural forms has every form its language uses", () => {
    for (const [code, catalog] of Object.entries(catalogs)) {
      const needed = new Intl.PluralRules(catalog.locale).resolvedOptions().pluralCategories;
      for (const [key, text] of Object.entries(catalog)) {
        if (typeof text !== "object") continue;
        for (const form of needed) assert.equal(typeof text[form], "string", `${code} ${key} ${form}`);
      }
    }
  });

  test("plural forms and nested phrases", () => {
    const moments = (count) => ({ key: "momentCount", values: { count } });
    const cases = [
      ["ru", 1, "Отметить звездой 1 момент?"],
      ["ru", 2, "Отметить звездой 2 момента?"],
      ["ru", 5, "Отметить звездой 5 моментов?"],
      ["ru", 11, "Отметить звездой 11 моментов?"],
      ["ru", 14, "Отметить звездой 14 моментов?"],
      ["ru", 21, "Отметить звездой 21 момент?"],
      ["ru", 22, "Отметить звездой 22 момента?"],
      ["ru", 112, "Отметить звездой 112 моментов?"],
      ["ru", 500, "Отметить звездой 500 моментов?"],
      ["en", 1, "Star 1 moment?"],
      ["en", 21, "Star 21 moments?"],
    ];
    for (const [code, count, expected] of cases) {
      assert.equal(textIn(code, "starQuestion", { moments: moments(count) }), expected, `${code} ${count}`);
    }
  });

  test("every key the page names is in the catalogs", () => {
    const named = new Set();
    for (const file of pageFiles) {
      const text = fs.readFileSync(file, "utf8");
      for (const match of text.matchAll(/data-(?:text|title|label|placeholder)="(\w+)"/g)) named.add(match[1]);
      for (const match of text.matchAll(/\b(?:phrase|t)\("(\w+)"/g)) named.add(match[1]);
      for (const match of text.matchAll(/\b(?:phrase|t)\((\w+) \? "(\w+)" : "(\w+)"/g)) named.add(match[2]).add(match[3]);
      for (const match of text.matchAll(/\b(?:label|hint): "(\w+)"/g)) named.add(match[1]);
    }
    assert.ok(named.size > 100, "the scan finds the page's keys");
    for (const key of named) assert.ok(key in catalogs.ru, `${key} is not in the catalogs`);
  });

  test("no Russian text outside the Russian catalog", () => {
    const ruCatalog = path.join(web, "app", "lang", "ru.js");
    const found = [];
    for (const file of pageFiles) {
      if (file === ruCatalog) continue;
      withoutComments(file)
        .split("\n")
        .forEach((line, index) => {
          if (/[\u0400-\u04FF]/.test(line)) found.push(`${path.relative(web, file)}:${index + 1}: ${line.trim()}`);
        });
    }
    assert.deepEqual(found, []);
  });
});
