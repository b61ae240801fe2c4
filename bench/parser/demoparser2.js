// The peer's side of the benchmark: the same work demdump does by default.
//   node peer.js FILE            two passes: the events with their players'
//                                properties, then the players at each freeze end
//   node peer.js FILE --single   the first pass only: the peer's fastest way to
//                                the events with their players' properties
// Prints one JSON line: {"parseMs": wall time inside the parser calls,
// "cpuMs": CPU time of the same span, "kills": n, "rounds": n,
// "freezeEnds": n, "rows": n}, or {"error": "..."}.
const dp = require('@laihoe/demoparser2');

const file = process.argv[2];
const single = process.argv[3] === '--single';
const players = ['team_num', 'is_alive', 'current_equip_value', 'name', 'steamid', 'user_id'];
const started = process.hrtime.bigint();
const cpuStarted = process.cpuUsage();
try {
  // All kills with both players' properties, all round and freeze events.
  const events = dp.parseEvents(
    file, ['player_death', 'round_start', 'round_end', 'round_freeze_end', 'player_disconnect'], players,
    ['total_rounds_played', 'is_warmup_period', 'is_match_started']);
  // The players' properties at each end of freeze time.
  const freezeTicks = [...new Set(events.filter(e => e.event_name === 'round_freeze_end').map(e => e.tick))];
  const rows = single || freezeTicks.length === 0 ? [] : dp.parseTicks(file, players, freezeTicks);
  const parseMs = Number(process.hrtime.bigint() - started) / 1e6;
  const cpu = process.cpuUsage(cpuStarted);
  const count = name => events.filter(e => e.event_name === name).length;
  console.log(JSON.stringify({
    parseMs, cpuMs: (cpu.user + cpu.system) / 1000, kills: count('player_death'), rounds: count('round_end'),
    freezeEnds: freezeTicks.length, rows: rows.length,
  }));
} catch (e) {
  console.log(JSON.stringify({ error: String(e && e.message || e) }));
}
