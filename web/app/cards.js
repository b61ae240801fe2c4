// One moment card; its marks' controls and look are marks.js's.

import { session } from "./current-session.js";
import { button, clock, element, teamIcon } from "./dom.js";
import { defaultTickRate, killTags, maxKillDistance, momentLabels, ratingMax } from "./facts.js";
import { gameAction, gameBusy } from "./game.js";
import { saveRating, showPendingMarks, showRating, showRejected, showStar, toggleRejected, toggleStar } from "./marks.js";

function tierOf(moment) {
  const kills = (moment.kills || []).length;
  if (moment.teamKill) return "teamkill";
  if (moment.knife) return "knife";
  if (kills >= 2) return String(Math.min(kills, 5));
  return "clutch";
}

const buyTags = {
  eco: { label: "Эко фарм", hint: "Эко" },
  force: { label: "Форс", hint: "Форс или другой неполный закуп" },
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
  play.setAttribute("aria-label", "Воспроизвести момент");
  play.title = `Воспроизвести · ${clock(moment.previewTick, rate)} · тик ${moment.previewTick}`;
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
  if (moment.opening) tags.append(element("span", "tag opening", momentLabels.opening));
  if (moment.knife) tags.append(element("span", "tag knife", momentLabels.knife));
  if (moment.clutch) tags.append(element("span", "tag clutch", momentLabels.clutch(moment.clutch.opponents)));
  if (moment.teamKill) tags.append(element("span", "tag teamkill", momentLabels.teamKill));
  const buy = moment.opponentBuy && buyTags[moment.opponentBuy.kind];
  if (buy) {
    const tag = element("span", "tag " + moment.opponentBuy.kind, buy.label);
    tag.title =
      buy.hint +
      " · снаряжение соперников после закупа $" +
      Number(moment.opponentBuy.equipment).toLocaleString("ru-RU") +
      " на " +
      moment.opponentBuy.players +
      " игр.";
    tags.append(tag);
  }
  const rating = ratingSelector(column, moment);
  tags.append(rating);

  const frags = element("ul", "frags");
  for (const frag of moment.teamKill ? [moment.teamKill] : kills) {
    const row = element("li", "frag");
    row.title = `Тик ${frag.tick} · ${frag.victim} · ${frag.weapon}`;
    if (frag.distance > 0 && frag.distance <= maxKillDistance) row.title += " · " + momentLabels.distance(frag.distance);
    const time = element("time", "", clock(frag.tick, rate));
    const weapon = element("small", "", frag.weapon + (frag.headshot ? momentLabels.headshot : ""));
    for (const tag of killTags) {
      if (frag[tag.member]) weapon.append(" ", element("span", "kill-tag", tag.label));
    }
    row.append(time, element("span", "", frag.victim), weapon);
    frags.append(row);
  }
  if (!moment.teamKill && kills.length === 0 && moment.clutch) {
    const row = element("li", "frag");
    row.append(element("time", "", clock(moment.clutch.tick, rate)), element("span", "", "Начало клатча"));
    frags.append(row);
  }

  card.append(head, tags, frags);
  Object.assign(card, { play, star, reject, rating });
  showPendingMarks(card);
  return card;
}

let ratingTemplate = null;

function ratingSelector(column, moment) {
  if (!ratingTemplate) {
    ratingTemplate = element("select", "moment-rating");
    ratingTemplate.setAttribute("aria-label", "Рейтинг момента");
    ratingTemplate.title = "Рейтинг момента";
    for (let value = 0; value <= ratingMax; value++) {
      const option = element("option", "", value === 0 ? "☆ Без оценки" : `★ ${value}/${ratingMax}`);
      option.value = String(value);
      ratingTemplate.append(option);
    }
  }
  const select = ratingTemplate.cloneNode(true);
  showRating(select, session.ratings[moment.id] || 0);
  select.addEventListener("change", () => saveRating(column, moment, select));
  return select;
}
