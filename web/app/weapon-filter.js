// The weapon filter: one checkbox per weapon the board's kills used, with
// the number of moments that used it.

import { columns } from "./board-state.js";
import { $, element } from "./dom.js";
import { excludedWeapons, killsOf, updateFilters } from "./filters.js";
import { phrase } from "./language.js";

const collator = new Intl.Collator("ru");

export function renderWeaponFilter() {
  const list = $("weapon-filter-list");
  const active = document.activeElement;
  const focused = active && list.contains(active) && active.type === "checkbox" ? active.value : null;

  const counts = new Map();
  for (const column of columns.values()) {
    for (const moment of (column.demo && column.demo.moments) || []) {
      const weapons = new Set(killsOf(moment).map((kill) => kill.weapon).filter(Boolean));
      for (const weapon of weapons) counts.set(weapon, (counts.get(weapon) || 0) + 1);
    }
  }
  const rows = [...counts].sort((a, b) => collator.compare(a[0], b[0]));

  const scroll = list.scrollTop;
  if (rows.length === 0) {
    list.replaceChildren(element("p", "", phrase("noKills")));
  } else {
    list.replaceChildren(
      ...rows.map(([weapon, count]) => {
        const option = element("label", "weapon-filter-option");
        const box = element("input");
        box.type = "checkbox";
        box.value = weapon;
        box.checked = !excludedWeapons.has(weapon);
        box.addEventListener("change", () => {
          if (box.checked) excludedWeapons.delete(weapon);
          else excludedWeapons.add(weapon);
          updateWeaponFilterCount();
          updateFilters();
        });
        option.append(box, element("span", "", weapon), element("small", "weapon-filter-moments", String(count)));
        return option;
      }),
    );
  }
  if (scroll) list.scrollTop = scroll;
  if (focused !== null) {
    const again = [...list.querySelectorAll("input")].find((box) => box.value === focused);
    (again || $("weapon-filter-toggle")).focus({ preventScroll: true });
  }
  updateWeaponFilterCount();
}

function updateWeaponFilterCount() {
  const boxes = [...$("weapon-filter-list").querySelectorAll("input[type=checkbox]")];
  const checked = boxes.filter((box) => box.checked).length;
  const count = $("weapon-filter-count");
  count.textContent = checked + "/" + boxes.length;
  count.hidden = checked === boxes.length;
  $("weapon-filter").classList.toggle("filtered", checked !== boxes.length);
  $("weapon-filter-reset").disabled = checked === boxes.length;
}

export function resetWeaponFilter() {
  excludedWeapons.clear();
  const boxes = [...$("weapon-filter-list").querySelectorAll("input[type=checkbox]")];
  for (const box of boxes) box.checked = true;
  if (boxes[0]) boxes[0].focus({ preventScroll: true });
  updateWeaponFilterCount();
  updateFilters();
}
