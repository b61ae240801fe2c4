// The team filter: one checkbox per team of the analysed demos.

import { columns } from "./board-state.js";
import { $, element, teamIcon } from "./dom.js";
import { excludedTeams, teamKey, updateFilters } from "./filters.js";
import { phrase } from "./language.js";

const collator = new Intl.Collator("ru");

export function renderTeamFilter() {
  const list = $("team-filter-list");
  const active = document.activeElement;
  const focusedKey = active && list.contains(active) && active.type === "checkbox" ? active.value : null;

  const names = new Map();
  for (const column of columns.values()) {
    for (const name of (column.demo && column.demo.teams) || []) {
      const team = teamKey(name);
      if (team && !names.has(team)) names.set(team, name);
    }
  }
  const rows = [...names].sort((a, b) => collator.compare(a[1], b[1]));

  const scroll = list.scrollTop;
  if (rows.length === 0) {
    list.replaceChildren(element("p", "", phrase("noTeams")));
  } else {
    list.replaceChildren(
      ...rows.map(([team, name]) => {
        const option = element("label", "team-filter-option");
        const box = element("input");
        box.type = "checkbox";
        box.value = team;
        box.checked = !excludedTeams.has(team);
        box.addEventListener("change", () => {
          if (box.checked) excludedTeams.delete(team);
          else excludedTeams.add(team);
          updateTeamFilterCount();
          updateFilters();
        });
        option.append(box);
        const icon = teamIcon(name);
        if (icon) option.append(icon);
        option.append(element("span", "", name));
        return option;
      }),
    );
  }
  if (scroll) list.scrollTop = scroll;
  if (focusedKey !== null) {
    const again = [...list.querySelectorAll("input")].find((box) => box.value === focusedKey);
    (again || $("team-filter-toggle")).focus({ preventScroll: true });
  }
  updateTeamFilterCount();
}

function updateTeamFilterCount() {
  const boxes = [...$("team-filter-list").querySelectorAll("input[type=checkbox]")];
  const checked = boxes.filter((box) => box.checked).length;
  const count = $("team-filter-count");
  count.textContent = checked + "/" + boxes.length;
  count.hidden = checked === boxes.length;
  $("team-filter").classList.toggle("filtered", checked !== boxes.length);
  $("team-filter-reset").disabled = checked === boxes.length;
}

export function resetTeamFilter() {
  excludedTeams.clear();
  const boxes = [...$("team-filter-list").querySelectorAll("input[type=checkbox]")];
  for (const box of boxes) box.checked = true;
  if (boxes[0]) boxes[0].focus({ preventScroll: true });
  updateTeamFilterCount();
  updateFilters();
}
