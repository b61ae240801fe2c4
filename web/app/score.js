// The score that ranks "Лучшие моменты": points for what a moment shows,
// read from one table of weights. The README explains the table; change
// both together.

import { defaultTickRate } from "./facts.js";
import { t } from "./language.js";

export const weights = {
  kill: 10, // every kill of the moment
  headshot: 2, // every kill that was a headshot
  // Per kill after the first, when the kills came at least this fast on
  // average (seconds between kills); slower ones earn less, down to none at
  // twice the gap.
  quickKill: 4,
  quickGap: 3,
  wallbang: 4,
  noScope: 4,
  throughSmoke: 3,
  blind: 4,
  inAir: 3,
  knife: 6, // a knife moment, on top of its kill
  opening: 2, // the first kill of the round
  clutchOpponent: 5, // every opponent of a clutch
  // The kill points (kills, headshots, context) are multiplied by the
  // opponents' buy: a multi-kill against rifles outranks one against pistols.
  buy: { full: 1, force: 0.8, pistol: 0.7, eco: 0.5 },
  teamKill: 1, // a team kill ranks below any real moment
};

const contextKills = ["wallbang", "noScope", "throughSmoke", "blind", "inAir"];

// The moment's score, a number with at most one decimal.
export function scoreOf(moment, tickRate) {
  if (moment.teamKill) return weights.teamKill;
  const kills = moment.kills || [];
  let points = 0;
  for (const kill of kills) {
    points += weights.kill;
    if (kill.headshot) points += weights.headshot;
    for (const member of contextKills) if (kill[member]) points += weights[member];
  }
  const buy = moment.opponentBuy && weights.buy[moment.opponentBuy.kind];
  points *= buy === undefined ? 1 : buy;
  if (kills.length >= 2) {
    const seconds = (kills[kills.length - 1].tick - kills[0].tick) / (tickRate || defaultTickRate);
    const gap = seconds / (kills.length - 1);
    const speed = Math.max(0, Math.min(1, 2 - gap / weights.quickGap));
    points += weights.quickKill * (kills.length - 1) * speed;
  }
  if (moment.knife) points += weights.knife;
  if (moment.opening) points += weights.opening;
  if (moment.clutch) points += weights.clutchOpponent * (moment.clutch.opponents || 0);
  return Math.round(points * 10) / 10;
}

// "37,5": the score as the card's tooltip shows it.
export function scoreText(score) {
  return t("momentScore", { score: String(score).replace(".", t("decimalMark")) });
}
