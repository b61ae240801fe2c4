// The peer's side of the benchmark: the same work demdump does by default.
// Prints one JSON line: {"parseMs": <time spent inside the parser calls>,
// "kills": n, "rounds": n, "freezeEnds": n, "rows": n}, or {"error": "..."}.
const dp = require('@laihoe/demoparser2');

const file = process.argv[2];
const started = process.hrtime.bigint();
try {
  // All kills with both players' properties, all round and freeze events.
  const events = dp.parseEvents(
    file,
    ['player_death', 'round_start', 'round_end', 'round_freeze_end', 'player_disconnect'],
    ['team_num', 'is_alive', 'current_equip_value', 'name', 'steamid', 'user_id'],
    ['total_rounds_played', 'is_warmup_period', 'is_match_started']);
  // The players' properties at each end of freeze time.
  const freezeTicks = [...new Set(events.filter(e => e.event_name === 'round_freeze_end').map(e => e.tick))];
  const rows = freezeTicks.length === 0 ? [] :
    dp.parseTicks(file, ['team_num', 'is_alive', 'current_equip_value', 'name', 'steamid', 'user_id'], freezeTicks);
  const parseMs = Number(process.hrtime.bigint() - started) / 1e6;
  const count = name => events.filter(e => e.event_name === name).length;
  console.log(JSON.stringify({
    parseMs, kills: count('player_death'), rounds: count('round_end'), freezeEnds: freezeTicks.length, rows: rows.length,
  }));
} catch (e) {
  console.log(JSON.stringify({ error: String(e && e.message || e) }));
}
