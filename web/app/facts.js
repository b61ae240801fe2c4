// Facts the page holds in common with the program. The program is C++ and
// cannot read this file, so each fact names its counterpart there: change
// both together.

// The tick rate of a demo that gives none (kDefaultTickRate in
// src/analysis/match_tracker.cpp, which writes it into every analysis; the
// page falls back to it only for a record without one).
export const defaultTickRate = 64;

// Ratings run from 1 to this; 0 is no rating (rateMoment in
// src/service/mark_commands.cpp refuses anything else).
export const ratingMax = 5;

// How a moment's parts are named on its card. The editor report names the
// same parts in its lines (writeMoment in src/report/editor_report.cpp).
export const momentLabels = {
  round: (round) => "Раунд " + round,
  kills: (count) => count + "K",
  knife: "Нож",
  clutch: (opponents) => "Клатч 1×" + opponents,
  teamKill: "Тимкилл",
  headshot: " · HS",
  opening: "Открытие",
  duration: (seconds) => "за " + decimal(seconds) + " с",
  distance: (metres) => decimal(metres) + " м",
};

// "3,2": one decimal after a comma, as the report writes distances.
function decimal(number) {
  return number.toFixed(1).replace(".", ",");
}

// The context words of a kill, in this order after its weapon. The editor
// report writes the same words in its kill lines (killContext in
// src/report/editor_report.cpp).
export const killTags = [
  { member: "wallbang", label: "прострел" },
  { member: "noScope", label: "без прицела" },
  { member: "throughSmoke", label: "сквозь дым" },
  { member: "blind", label: "вслепую" },
  { member: "inAir", label: "в прыжке" },
];
