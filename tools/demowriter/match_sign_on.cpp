// What a demo holds before its first tick: header, sign-on messages, send
// tables, class info, string tables, and the first full entity snapshot.
#include <string>

#include "parser/message_ids.h"
#include "match_builder.h"
#include "proto_writer.h"
#include "string_tables.h"

namespace demowriter {

// --- sign-on --------------------------------------------------------------

void MatchBuilder::signOn() {
  // Seconds per tick; 64 gives 0.015625. It is sent only when sendTickRate is set.
  const double interval = 1.0 / s_.tickRate;
  ProtoWriter header;
  // The first field is built with an explicit length of 8 so its trailing NUL is kept, since the
  // literal's own length would stop at it.
  header.bytes(1, std::string("PBDEMS2\0", 8))
      .int32(2, s_.build)
      .bytes(3, "Kestrum Test Server")
      .bytes(4, "SourceTV Demo")
      .bytes(5, s_.map)
      .bytes(6, "csgo")
      .int32(7, 2)
      .boolean(8, false)
      .boolean(9, false)
      .bytes(10, "")
      .bytes(11, "valve_demo_2")
      .int32(13, 10772)
      .int32(15, static_cast<int32_t>(kServerStartTick));
  file_.command(dem::kDemFileHeader, -1, header.str(), false);

  // userinfo: one entry per slot up to the recording client's.
  StringTable userinfo{"userinfo", 0, {}};
  // Each bot and the recorder takes the next generated id in slot order. For example, bots at
  // slots 0 and 2 get +0 and +1, and the recorder gets +2.
  int synthetic = 0;
  // Runs up to gotvSlot_ inclusive, which run sets one above the highest declared slot before
  // calling here. Empty slots still get an entry with no value, so each entry's position equals
  // its slot.
  for (int slot = 0; slot <= gotvSlot_; ++slot) {
    TableEntry entry{std::to_string(slot), std::nullopt};
    ProtoWriter info;
    if (slot == gotvSlot_) {
      info.bytes(1, "DemoRecorder").fixed64(2, 0).int32(3, slot)
          .fixed64(4, 0x0140000100000000ull + synthetic++).boolean(5, true).boolean(6, true);
      entry.value = info.str();
    } else if (auto it = players_.find(slot); it != players_.end()) {
      const ScriptPlayer& d = *it->second.decl;
      // For a bot, field 2 still carries its steamID of 0, and only field 4 gets the generated id.
      uint64_t steam = d.bot ? 0x0140000100000000ull + synthetic++ : d.steamID;
      info.bytes(1, d.name).fixed64(2, d.steamID).int32(3, slot)
          .fixed64(4, steam).boolean(5, d.bot).boolean(6, false);
      entry.value = info.str();
    }
    userinfo.entries.push_back(std::move(entry));
  }
  // instancebaseline: every class's default state.
  StringTable baselines{"instancebaseline", 1, {}};
  // Each class gets one baseline entry, keyed by its class id in decimal, with a zero-like default
  // chosen by field kind.
  for (const std::string& cls : schema_.classes()) {
    Props defaults;
    for (const std::string& prop : schema_.baselineProperties(cls)) {
      const ResolvedField& f = schema_.resolve(cls, prop);
      switch (f.kind) {
        case ValueKind::PointerFlag: defaults[prop] = true; break;
        case ValueKind::Polymorphic: defaults[prop] = int64_t{3}; break;  // the Noop rules
        case ValueKind::String: defaults[prop] = std::string(); break;
        case ValueKind::NoScale:
        case ValueKind::Quantized: defaults[prop] = 0.0f; break;
        case ValueKind::QAnglePrecise: defaults[prop] = Angles{}; break;
        default: defaults[prop] = int64_t{0};
      }
    }
    baselines.entries.push_back({std::to_string(schema_.classId(cls)), encodeFields(schema_, cls, defaults).str()});
  }

  BitWriter signon;
  ProtoWriter tick;
  // The sign-on tick is one below kServerStartTick, so the first packet's netTick(0) follows it.
  tick.varint(1, static_cast<uint64_t>(kServerStartTick - 1));
  addMessage(signon, dem::kNetTick, tick.str());
  ProtoWriter clear;
  clear.bytes(1, s_.map);
  addMessage(signon, dem::kSvcClearAllStringTables, clear.str());
  addMessage(signon, dem::kSvcCreateStringTable, createStringTableMessage(baselines));
  addMessage(signon, dem::kSvcCreateStringTable, createStringTableMessage(userinfo));
  ProtoWriter server;
  server.int32(1, s_.build).int32(2, 2).boolean(3, false).boolean(4, true).int32(6, 'w')
      .int32(10, 64).int32(11, static_cast<int32_t>(schema_.classes().size()))
      .int32(12, gotvSlot_);
  // With no tick rate the interval field is left out entirely.
  if (s_.sendTickRate) server.floatField(13, static_cast<float>(interval));
  server.bytes(14, "csgo").bytes(15, s_.map).bytes(16, "sky_dust").bytes(17, "Kestrum Test Server");
  addMessage(signon, dem::kSvcServerInfo, server.str());
  ProtoWriter cvars;
  auto cvar = [&](const std::string& name, const std::string& value) {
    ProtoWriter c;
    c.bytes(1, name).bytes(2, value);
    cvars.message(1, c);
  };
  // With maxRounds unset the mp_maxrounds convar is not sent.
  if (s_.maxRounds) cvar("mp_maxrounds", std::to_string(*s_.maxRounds));
  cvar("mp_freezetime", "15");
  cvar("mp_roundtime", "1.92");
  cvar("mp_halftime", "true");
  cvar("tv_transmitall", "true");
  ProtoWriter setConVar;
  setConVar.message(1, cvars);
  addMessage(signon, dem::kNetSetConVar, setConVar.str());
  // The event list goes out in sign-on. The ids gameEventMessage writes later refer to this list.
  addMessage(signon, dem::kGameEventList, gameEventListMessage());
  file_.packet(dem::kDemSignonPacket, -1, signon);

  // Send tables, class info, the string table snapshot and the sync tick all follow the sign-on
  // packet at tick -1.
  file_.command(dem::kDemSendTables, -1, schema_.sendTablesPayload(), true);
  file_.command(dem::kDemClassInfo, -1, schema_.classInfoPayload(), true);
  file_.command(dem::kDemStringTables, -1, stringTablesSnapshot({baselines, userinfo}), true);
  file_.command(dem::kDemSyncTick, -1, "", false);
}

// --- the initial snapshot ---------------------------------------------------

void MatchBuilder::snapshot() {
  for (auto& [slot, p] : players_) {
    int ctrl = controllerIndex(slot), pawn = pawnIndex(slot);
    // Serials are reset to 0 so create's pre-increment yields 1, matching the handles built below.
    // For slot 3, the pawn at 75 gets 75 | 1<<14 = 16459.
    serials_[ctrl] = serials_[pawn] = 0;
    // Both handles are needed up front, so take the serials before creating.
    int64_t ctrlHandle = ctrl | (int64_t{1} << 14), pawnHandle = pawn | (int64_t{1} << 14);
    const ScriptPlayer& d = *p.decl;
    create(ctrl, "CCSPlayerController",
           {{"m_iTeamNum", int64_t{p.side}},
            {"m_hPawn", pawnHandle},
            {"m_iszPlayerName", d.name},
            {"m_steamID", static_cast<int64_t>(d.steamID)},
            {"m_pInGameMoneyServices.m_iAccount", int64_t{800}},
            {"m_iPendingTeamNum", int64_t{p.side}},
            {"m_hPlayerPawn", pawnHandle},
            {"m_bPawnIsAlive", p.alive},
            {"m_iPawnBotDifficulty", int64_t{d.bot ? 2 : -1}},
            {"m_iPawnHealth", int64_t{p.alive ? 100 : 0}}});
    // Pawns share cell 32 and are spread by slot; slot 3 sits at x 48.0 with yaw 30.
    create(pawn, "CCSPlayerPawn",
           {{"m_iTeamNum", int64_t{p.side}},
            {"m_hController", ctrlHandle},
            {"m_iHealth", int64_t{p.alive ? 100 : 0}},
            {"m_lifeState", int64_t{p.alive ? 0 : 2}},
            {"CBodyComponent.m_cellX", int64_t{32}},
            {"CBodyComponent.m_cellY", int64_t{32}},
            {"CBodyComponent.m_cellZ", int64_t{32}},
            {"CBodyComponent.m_vecX", static_cast<float>(16 * slot)},
            {"m_angEyeAngles", Angles{0.0f, static_cast<float>(10 * slot), 0.0f}}});
  }
  // The recorder's controller sits at gotvSlot_ + 1, has null pawn handles, and gets no pawn
  // entity.
  create(controllerIndex(gotvSlot_), "CCSPlayerController",
         {{"m_iszPlayerName", std::string("DemoRecorder")},
          {"m_hPawn", kNullHandle},
          {"m_hPlayerPawn", kNullHandle},
          {"m_iPawnBotDifficulty", int64_t{-1}}});
  for (int team = 0; team < 4; ++team) {
    // clan_ mirrors the script's initial clan names so later timeline changes start from it.
    clan_[team] = s_.clan[team];
    create(kTeamBase + team, "CCSTeam",
           {{"m_iTeamNum", int64_t{team}},
            {"m_szTeamname", std::string(kTeamNames[team])},
            {"m_szClanTeamname", clan_[team]}});
  }
  Props rules{{"m_pGameRules.m_iRoundTime", int64_t{115}},
              {"m_pGameRules.m_iFreezeTime", int64_t{15}}};
  // Without native round events, the end reason starts at -1.
  if (!s_.nativeRoundEvents) rules["m_pGameRules.m_eRoundEndReason"] = int64_t{-1};
  create(kRulesIndex, "CCSGameRulesProxy", rules);
  syncRosters();
  for (auto& [slot, p] : players_) {
    // Players whose side is below kSideT get no weapons. The rest get their side's knife, then its
    // pistol.
    if (p.side < kSideT) continue;
    giveWeapon(p, p.side == kSideT ? kKnifeT : kKnifeCT);
    giveWeapon(p, p.side == kSideT ? kGlock : kUsp);
  }
  // A full, non-delta packet at tick 0. It adds the match end conditions and carries every create
  // made above.
  flush(0, true);
}

}  // namespace demowriter
