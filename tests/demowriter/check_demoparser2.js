// Reads generated demos with demoparser2 (an independent CS2 demo parser)
// and compares what it reports with what each match script says.
//
//   node check_demoparser2.js <node_modules dir> <script> <demo> [<script> <demo> ...]
//
// The scripts are read here on their own terms (not through the writer), so
// a writer that misplaces a tick or a name fails just like one that writes
// bytes the parser cannot read. demoparser2 names players only when they
// have a Steam ID, so kills by or of bots are expected with empty names.
'use strict';
const fs = require('fs');
const path = require('path');

const [modules, ...pairs] = process.argv.slice(2);
const dp = require(path.join(modules, '@laihoe/demoparser2'));

// demoparser2 words reason codes and derives the winner from them.
const REASON_NAMES = {
  1: 'bomb_exploded', 7: 'bomb_defused', 8: 't_killed', 9: 'ct_killed', 10: 'draw',
  12: 'time_ran_out', 16: 'game_start', 17: 't_surrender', 18: 'ct_surrender',
};
const REASON_WINNERS = { 1: 'T', 7: 'CT', 8: 'CT', 9: 'T', 12: 'CT', 17: 'CT', 18: 'T' };

function words(line) {
  const out = [];
  let i = 0;
  while (i < line.length) {
    const c = line[i];
    if (c === ' ' || c === '\t' || c === '\r') { i++; continue; }
    if (c === '#') break;
    if (c === '"') {
      const end = line.indexOf('"', i + 1);
      out.push(line.slice(i + 1, end));
      i = end + 1;
      continue;
    }
    let end = i;
    while (end < line.length && !' \t\r#'.includes(line[end])) end++;
    out.push(line.slice(i, end));
    i = end;
  }
  return out;
}

// What the script says demoparser2 should report.
function expectations(text) {
  const players = new Map();  // name -> {steamid, side, bot, connected}
  const clan = { T: '', CT: '' };
  let native = false;
  let roundsPlayed = 0;
  const kills = [], rounds = [], disconnects = [];
  for (const line of text.split('\n')) {
    const w = words(line);
    if (w.length === 0) continue;
    if (/^\d+$/.test(w[0])) {
      const tick = Number(w[0]);
      const [verb, ...a] = w.slice(1);
      const sideName = (n) => (n === 3 ? 'CT' : n === 2 ? 'T' : 'spec');
      if (verb === 'match_start') {
        rounds.push({ tick, event: 'begin_new_match' });
        roundsPlayed = 0;
      } else if (verb === 'round_start') {
        rounds.push({ tick, event: 'round_start', ...(native ? {} : { round: roundsPlayed + 1 }) });
      } else if (verb === 'freeze_end') {
        rounds.push({ tick, event: 'round_freeze_end' });
      } else if (verb === 'round_end') {
        const winner = a[0], reason = Number(a[1]);
        if (native) {
          rounds.push({ tick, event: 'round_end', winner: winner === 'T' ? 2 : winner === 'CT' ? 3 : 1, reason });
        } else {
          const e = { tick, event: 'round_end', reason: REASON_NAMES[reason] ?? String(reason) };
          if (REASON_WINNERS[reason]) e.winner = REASON_WINNERS[reason];
          rounds.push(e);
        }
        if ((winner === 'T' || winner === 'CT') && reason !== 16) roundsPlayed++;
        else if (reason === 16) roundsPlayed = 0;
      } else if (verb === 'kill' || verb === 'suicide') {
        const victim = players.get(verb === 'kill' ? a[1] : a[0]);
        const killer = verb === 'kill' ? (a[0] === 'world' ? null : players.get(a[0])) : victim;
        const named = (p) => (p && !p.bot ? p.name : null);
        kills.push({
          tick,
          attacker: named(killer),
          attacker_side: killer && !killer.bot ? sideName(killer.side) : null,
          victim: named(victim),
          victim_side: victim.bot ? null : sideName(victim.side),
          weapon: verb === 'kill' ? a[2] : a[1],
          ...killContext(verb === 'kill' ? a.slice(3) : []),
        });
      } else if (verb === 'disconnect') {
        const p = players.get(a[0]);
        disconnects.push({ tick, name: p.bot ? null : p.name });
        p.connected = false;
      } else if (verb === 'swap') {
        for (const p of players.values()) if (p.side >= 2) p.side = 5 - p.side;
        [clan.T, clan.CT] = [clan.CT, clan.T];
      } else if (verb === 'team') {
        players.get(a[0]).side = a[1] === 'T' ? 2 : a[1] === 'CT' ? 3 : 1;
      } else if (verb === 'clan') {
        clan[a[0]] = a[1];
      }
      continue;
    }
    if (w[0] === 'roundevents') native = w[1] === 'native';
    if (w[0] === 'clan') clan[w[1]] = w[2];
    if (w[0] === 'player') {
      const bot = w[3] === 'bot';
      players.set(w[2], { name: w[2], steamid: bot ? null : w[3], bot, side: w[4] === 'T' ? 2 : w[4] === 'CT' ? 3 : 1, connected: true });
    }
  }
  const humans = [...players.values()].filter((p) => !p.bot && p.side >= 2)
    .map((p) => ({ name: p.name, steamid: p.steamid, side: p.side }));
  return { kills, rounds, disconnects, humans, clan, native };
}

// The words after a kill line's weapon, in any order.
function killContext(words) {
  const dist = words.find((w) => w.startsWith('dist='));
  return {
    headshot: words.includes('headshot'),
    wallbang: words.includes('wallbang'),
    noscope: words.includes('noscope'),
    smoke: words.includes('smoke'),
    blind: words.includes('blind'),
    air: words.includes('air'),
    distance: dist ? Math.round(Number(dist.slice(5)) * 10) / 10 : 0,
  };
}

const byTick = (a, b) => a.tick - b.tick || String(a.event).localeCompare(String(b.event));

function actual(demo, exp) {
  const deaths = dp.parseEvent(demo, 'player_death', ['team_num']).map((d) => ({
    tick: d.tick,
    attacker: d.attacker_name ?? null,
    attacker_side: d.attacker_team_num == null ? null : d.attacker_team_num === 3 ? 'CT' : d.attacker_team_num === 2 ? 'T' : 'spec',
    victim: d.user_name ?? null,
    victim_side: d.user_team_num == null ? null : d.user_team_num === 3 ? 'CT' : d.user_team_num === 2 ? 'T' : 'spec',
    weapon: d.weapon,
    headshot: d.headshot,
    wallbang: d.penetrated > 0,
    noscope: d.noscope,
    smoke: d.thrusmoke,
    blind: d.attackerblind,
    air: d.attackerinair,
    distance: Math.round(d.distance * 10) / 10,
  }));
  const names = ['begin_new_match', 'round_start', 'round_freeze_end', 'round_end'];
  const rounds = dp.parseEvents(demo, names).map((e) => {
    const r = { tick: e.tick, event: e.event_name };
    if (e.event_name === 'round_start' && !exp.native) r.round = e.round;
    if (e.event_name === 'round_end') {
      if (exp.native) {
        r.winner = e.winner;
        r.reason = e.reason;
      } else {
        r.reason = e.reason;
        if (['T', 'CT'].includes(e.winner)) r.winner = e.winner;
      }
    }
    return r;
  });
  const disconnects = dp.parseEvent(demo, 'player_disconnect').map((e) => ({ tick: e.tick, name: e.user_name ?? null }));
  const header = dp.parseHeader(demo);
  return { kills: deaths.sort(byTick), rounds: rounds.sort(byTick), disconnects, header };
}

let failed = 0;
for (let i = 0; i + 1 < pairs.length; i += 2) {
  const [script, demo] = [pairs[i], pairs[i + 1]];
  const name = path.basename(script);
  const text = fs.readFileSync(script, 'utf8');
  const exp = expectations(text);
  let problems = [];
  try {
    const got = actual(demo, exp);
    const mapLine = text.split('\n').map(words).find((w) => w[0] === 'map');
    const map = mapLine ? mapLine[1] : 'de_dust2';
    if (got.header.map_name !== map) problems.push(`map: got ${got.header.map_name}, want ${map}`);
    const cmp = (what, a, b) => {
      if (JSON.stringify(a) !== JSON.stringify(b))
        problems.push(`${what}:\n  got  ${JSON.stringify(a)}\n  want ${JSON.stringify(b)}`);
    };
    cmp('kills', got.kills, exp.kills.sort(byTick));
    cmp('round events', got.rounds, exp.rounds.sort(byTick));
    cmp('disconnects', got.disconnects, exp.disconnects);
    // Players as the demo's last state shows them (humans only: demoparser2
    // leaves bots out of its player list).
    const lastTick = Math.max(0, ...text.split('\n').map(words).filter((w) => /^\d+$/.test(w[0])).map((w) => Number(w[0])));
    const rows = dp.parseTicks(demo, ['team_num', 'team_clan_name'], [lastTick]);
    const seen = rows.map((r) => ({ name: r.name, steamid: r.steamid, side: r.team_num }))
      .sort((a, b) => a.name.localeCompare(b.name));
    cmp('players', seen, exp.humans.sort((a, b) => a.name.localeCompare(b.name)));
    for (const r of rows) {
      const want = r.team_num === 3 ? exp.clan.CT : r.team_num === 2 ? exp.clan.T : '';
      if ((r.team_clan_name ?? '') !== want) problems.push(`clan of ${r.name}: got "${r.team_clan_name}", want "${want}"`);
    }
  } catch (e) {
    problems.push(`demoparser2 failed: ${e.message}`);
  }
  if (problems.length) {
    failed++;
    console.log(`FAIL ${name}\n  ${problems.join('\n  ')}`);
  } else {
    console.log(`ok   ${name}`);
  }
}
const total = pairs.length / 2;
console.log(`${total - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
