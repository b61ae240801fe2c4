// One moment card; its marks' controls and look are marks.js's.

import { session } from "./current-session.js";
import { button, clock, element, teamIcon } from "./dom.js";
import { defaultTickRate, killTags, maxKillDistance, momentLabels, ratingMax } from "./facts.js";
import { language, t, wholeNumber } from "./language.js";
import { gameAction, gameBusy } from "./game.js";
import { saveRating, showPendingMarks, showRating, showRejected, showStar, toggleRejected, toggleStar } from "./marks.js";

function tierOf(moment) {
  const kills = (moment.kills || []).length;
  if (moment.teamKill) return "teamkill";
  if (moment.knife) return "knife";
  if (kills >= 2) return String(Math.min(kills, 5));
  return "clutch";
}

// The catalog keys of the tags of the opponents' buy.
const buyTags = {
  eco: { label: "ecoTag", hint: "ecoHint" },
  force: { label: "forceTag", hint: "forceHint" },
};

export function drawMoment(column, moment) {
  const rate = column.demo.tickRate || defaultTickRate;
  const kills = moment.kills || [];
  const card = element("article", "card");
  card.dataset.tier = tierOf(moment);
  card.dataset.moment = moment.id;

  const head = element("div", "card-head");
  const title = element("h3");
  title.title = moment.team ? moment.player + " · " + moment.team : moment.player;
  const player = element("span", "card-player");
  player.append(
    element("span", moment.side === "CT" ? "side ct" : "side", moment.side),
    element("span", "card-player-name", moment.player),
  );
  title.append(player);
  if (moment.team) {
    const team = element("span", "card-team");
    const icon = teamIcon(moment.team);
    if (icon) team.append(icon);
    team.append(element("span", "card-team-name", moment.team));
    title.append(team);
  }

  const buttons = element("div", "card-buttons");
  const play = button("▶", "icon-button play", () => gameAction("play", column, moment));
  play.dataset.game = "";
  play.disabled = gameBusy;
  play.setAttribute("aria-label", t("playMoment"));
  play.title = t("playHint", { time: clock(moment.previewTick, rate), tick: moment.previewTick });
  const reject = button("×", "icon-button reject", () => toggleRejected(column, moment, reject, card));
  const star = button("", "icon-button star", () => toggleStar(column, moment, star, card));
  buttons.append(play, reject, star);
  head.append(title, buttons);
  showStar(star, card, moment.id in session.favorites);
  showRejected(reject, card, Boolean(session.rejected[moment.id]));

  const tags = element("div", "card-meta");
  tags.append(element("span", "round-tag", momentLabels.round(moment.round)));
  if (kills.length > 0) tags.append(element("span", "tag", momentLabels.kills(kills.length)));
  if (moment.duration > 0) tags.append(element("span", "tag duration", momentLabels.duration(moment.duration / rate)));
  if (moment.opening) tags.append(element("span", "tag opening", momentLabels.opening()));
  if (moment.knife) tags.append(element("span", "tag knife", momentLabels.knife()));
  if (moment.clutch) tags.append(element("span", "tag clutch", momentLabels.clutch(moment.clutch.opponents)));
  if (moment.teamKill) tags.append(element("span", "tag teamkill", momentLabels.teamKill()));
  const buy = moment.opponentBuy && buyTags[moment.opponentBuy.kind];
  if (buy) {
    const tag = element("span", "tag " + moment.opponentBuy.kind, t(buy.label));
    tag.title = t("buyHint", {
      buy: t(buy.hint),
      equipment: wholeNumber(moment.opponentBuy.equipment),
      players: moment.opponentBuy.players,
    });
    tags.append(tag);
  }
  const rating = ratingSelector(column, moment);
  tags.append(rating);

  const frags = element("ul", "frags");
  for (const frag of moment.teamKill ? [moment.teamKill] : kills) {
    const row = element("li", "frag");
    row.title = t("killHint", { tick: frag.tick, victim: frag.victim, weapon: frag.weapon });
    if (frag.distance > 0 && frag.distance <= maxKillDistance) row.title += " · " + momentLabels.distance(frag.distance);
    const time = element("time", "", clock(frag.tick, rate));
    const weapon = element("small", "", frag.weapon + (frag.headshot ? momentLabels.headshot : ""));
    for (const tag of killTags) {
      if (frag[tag.member]) weapon.append(" ", element("span", "kill-tag", t(tag.label)));
    }
    row.append(time, element("span", "", frag.victim), weapon);
    frags.append(row);
  }
  if (!moment.teamKill && kills.length === 0 && moment.clutch) {
    const row = element("li", "frag");
    row.append(element("time", "", clock(moment.clutch.tick, rate)), element("span", "", t("clutchStart")));
    frags.append(row);
  }

  card.append(head, tags, frags);
  Object.assign(card, { play, star, reject, rating });
  showPendingMarks(card);
  return card;
}

// Made once per language and cloned for every card.
let ratingTemplate = null;
let ratingLanguage = "";

function ratingSelector(column, moment) {
  if (!ratingTemplate || ratingLanguage !== language()) {
    ratingTemplate = element("select", "moment-rating");
    ratingLanguage = language();
    ratingTemplate.setAttribute("aria-label", t("rating"));
    ratingTemplate.title = t("rating");
    for (let value = 0; value <= ratingMax; value++) {
      const option = element("option", "", value === 0 ? t("noRating") : `★ ${value}/${ratingMax}`);
      option.value = String(value);
      ratingTemplate.append(option);
    }
  }
  const select = ratingTemplate.cloneNode(true);
  showRating(select, session.ratings[moment.id] || 0);
  select.addEventListener("change", () => saveRating(column, moment, select));
  return select;
}
