// Facts the page holds in common with the program. The program is C++ and
// cannot read this file, so each fact names its counterpart there: change
// both together.

import { decimal, t } from "./language.js";

// The tick rate of a demo that gives none (kDefaultTickRate in
// src/analysis/records.h; the analysis writes it into every record, so the
// page falls back to it only for a record without one).
export const defaultTickRate = 64;

// Ratings run from 1 to this; 0 is no rating (rateMoment in
// src/service/mark_commands.cpp refuses anything else).
export const ratingMax = 5;

// How a moment's parts are named on its card. The editor report names the
// same parts in its lines (writeMoment in src/report/editor_report.cpp).
export const momentLabels = {
  round: (round) => t("round", { round }),
  kills: (count) => count + "K",
  knife: () => t("knife"),
  clutch: (opponents) => t("clutch", { opponents }),
  teamKill: () => t("teamKill"),
  headshot: " · HS",
  opening: () => t("openingTag"),
  // Kills a tick or three apart would read "0,0", as if at once.
  duration: (seconds) => t("duration", { seconds: seconds < 0.05 ? t("shorterThanTenth") : decimal(seconds) }),
  distance: (metres) => t("distance", { metres: decimal(metres) }),
};

// The farthest a kill's distance can be, in metres; a larger one comes from
// a broken demo and shows as none (kMaxKillDistance in
// src/analysis/records.h; analyses drop it, but a stored one may predate that).
export const maxKillDistance = 1000;

// The context words of a kill (their catalog keys), in this order after
// its weapon. The editor report writes the same words in its kill lines
// (killContext in src/report/editor_report.cpp).
export const killTags = [
  { member: "wallbang", label: "wallbangTag" },
  { member: "noScope", label: "noScopeTag" },
  { member: "throughSmoke", label: "throughSmokeTag" },
  { member: "blind", label: "blindTag" },
  // The game's flag means in mid-air: falling counts as well as jumping.
  { member: "inAir", label: "inAirTag" },
];
