// Team logos: one small image per known team, found by the name a demo
// carries. Names are compared blind to case, spaces, punctuation and
// accents, and the common alternative spellings lead to the same logo.

// The world top 50 of 30 November 2026, then further teams of a Major.
export const logoSlugs = [
  "furia", "mouz", "spirit", "vitality", "falcons", "aurora", "betboom", "natus-vincere",
  "the-mongolz", "nemiga", "fut", "g2", "parivision", "legacy", "1win", "liquid", "mibr",
  "ninjas-in-pyjamas", "eternal-fire", "9z", "astralis", "faze", "m80", "100-thieves",
  "fnatic", "heroic", "b8", "flyquest", "hotu", "gamerlegion", "big", "magic", "tyloo",
  "luminosity", "lynn-vision", "dendele", "imperial", "envy", "sangal", "sinners",
  "alliance", "wildcard", "inner-circle", "nrg", "jijiehao", "private", "5star", "bc-game",
  "pain", "bbl", "chinggis-warriors", "bb-team", "gosh", "pvision", "the-one",
];

// Display name, then the other names demos use for the same team.
const aliases = [
  ["100 Thieves", "100T"],
  ["1win", "1win Team"],
  ["5star", "5star Esports"],
  ["9z", "9z Team"],
  ["Aurora", "Aurora Gaming"],
  ["BB Team", "BBT"],
  ["BC.Game", "BC.Game Esports", "BCG"],
  ["BetBoom", "BetBoom Team"],
  ["B8", "B8 Esports"],
  ["Chinggis Warriors", "Chinggis"],
  ["DENDELE", "DENDELE CS"],
  ["Envy", "Team Envy", "EnVyUs"],
  ["Falcons", "Team Falcons", "Falcons Esports"],
  ["FaZe", "FaZe Clan"],
  ["FUT", "FUT Esports"],
  ["G2", "G2 Esports"],
  ["Imperial", "Imperial Esports"],
  ["Liquid", "Team Liquid"],
  ["Luminosity", "Luminosity Gaming"],
  ["Lynn Vision", "Lynn Vision Gaming", "LVG"],
  ["MIBR", "Made in Brazil"],
  ["Natus Vincere", "NAVI", "Na\u2019Vi"],
  ["Nemiga", "Nemiga Gaming"],
  ["Ninjas in Pyjamas", "NIP", "Ninjas in Pajamas"],
  ["NRG", "NRG Esports"],
  ["paiN", "paiN Gaming"],
  ["Sangal", "Sangal Esports"],
  ["SINNERS", "SINNERS Esports"],
  ["Spirit", "Team Spirit"],
  ["The MongolZ", "MongolZ"],
  ["Vitality", "Team Vitality"],
  ["Wildcard", "Wildcard Gaming"],
];

// Lower case, compatibility decomposition, then only a-z and 0-9 stay, so
// "Na’Vi" is navi and "BC.Game" is bcgame.
function normalise(name) {
  return String(name).toLowerCase().normalize("NFKD").replace(/[^a-z0-9]/g, "");
}

const slugByName = new Map();
for (const slug of logoSlugs) slugByName.set(normalise(slug), slug);
for (const [display, ...others] of aliases) {
  const slug = slugByName.get(normalise(display));
  if (!slug) continue;
  for (const alias of others) slugByName.set(normalise(alias), slug);
}

// The logo's path for a team name as the demo gives it, or "" when the team
// has no logo.
export function teamLogo(name) {
  const slug = slugByName.get(normalise(name ?? ""));
  return slug ? `/team-logos/${slug}.webp` : "";
}
