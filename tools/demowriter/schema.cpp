/*
 * Defines a fixed set of serializers (named field lists, some nesting others by name) and a list
 * of network classes, and answers lookups against them. Dotted property paths such as
 * "m_pInGameMoneyServices.m_iAccount" are resolved to per-level field indices plus a value kind,
 * then cached by class and path. hasProperty checks a path without failing, while resolve, classId
 * and serializer abort the process on unknown names. The same tables are encoded as the
 * send-tables and class-info protobuf payloads, so field order in buildSerializers fixes both the
 * index paths and the wire layout.
 */
#include "schema.h"

#include <cstdio>
#include <cstdlib>

#include "proto_writer.h"

namespace demowriter {

namespace {

FieldDef plain(std::string type, std::string name, std::string sendNode = "") {
  FieldDef f;
  f.type = std::move(type);
  f.name = std::move(name);
  f.sendNode = std::move(sendNode);
  return f;
}

FieldDef nested(std::string type, std::string name, std::string child, int version = 0) {
  FieldDef f = plain(std::move(type), std::move(name));
  f.child = std::move(child);
  f.childVersion = version;
  return f;
}

// A missing low is left out of the send tables and is treated as 0.0 when resolve builds the
// encoder.
FieldDef quantized(std::string name, int bits, std::optional<float> low, float high, int32_t flags,
                   std::string sendNode) {
  FieldDef f = plain("CNetworkedQuantizedFloat", std::move(name), std::move(sendNode));
  f.bitCount = bits;
  f.low = low;
  f.high = high;
  f.flags = flags;
  return f;
}

// The 32-bit count goes into the send tables, but scalarKind still classifies GameTime_t as
// NoScale.
FieldDef gameTime(std::string name) {
  FieldDef f = plain("GameTime_t", std::move(name));
  f.bitCount = 32;
  return f;
}

// Child serializers are pushed before the parents that name them, and this order is the order
// written to the send tables. With nativeRoundEvents false, nine extra round-end and round-start
// fields are appended after m_pGameModeRules, so the indices of the earlier CCSGameRules fields do
// not move.
std::vector<SerializerDef> buildSerializers(bool nativeRoundEvents) {
  std::vector<SerializerDef> s;
  s.push_back({"CCSPlayerController_InGameMoneyServices", 0,
               {plain("int32", "m_iAccount"), plain("int32", "m_iStartAccount"),
                plain("int32", "m_iTotalCashSpent"), plain("int32", "m_iCashSpentThisRound")}});
  s.push_back({"CSPerRoundStats_t", 0,
               {plain("int32", "m_iKills"), plain("int32", "m_iDeaths"), plain("int32", "m_iAssists"),
                plain("int32", "m_iDamage"), plain("int32", "m_iEquipmentValue")}});
  s.push_back({"CCSPlayerController_ActionTrackingServices", 0,
               {nested("CUtlVectorEmbeddedNetworkVar< CSPerRoundStats_t >", "m_perRoundStats", "CSPerRoundStats_t"),
                plain("int32", "m_iKills", "m_matchStats"), plain("int32", "m_iDeaths", "m_matchStats"),
                plain("int32", "m_iNumRoundKills")}});
  s.push_back({"CCSPlayerController", 0,
               {plain("uint8", "m_iTeamNum"),
                plain("CHandle< CBasePlayerPawn >", "m_hPawn"),
                plain("PlayerConnectedState", "m_iConnected"),
                plain("char[128]", "m_iszPlayerName"),
                [] {
                  // The encoder name makes scalarKind pick Fixed64 instead of VarUint for this
                  // uint64.
                  FieldDef f = plain("uint64", "m_steamID");
                  f.encoder = "fixed64";
                  return f;
                }(),
                nested("CCSPlayerController_InGameMoneyServices*", "m_pInGameMoneyServices",
                       "CCSPlayerController_InGameMoneyServices"),
                plain("uint8", "m_iPendingTeamNum"),
                nested("CCSPlayerController_ActionTrackingServices*", "m_pActionTrackingServices",
                       "CCSPlayerController_ActionTrackingServices"),
                plain("CUtlSymbolLarge", "m_szClan"),
                plain("CHandle< CCSPlayerPawn >", "m_hPlayerPawn"),
                plain("bool", "m_bPawnIsAlive"),
                plain("int32", "m_iPawnBotDifficulty"),
                plain("int32", "m_iScore"),
                plain("uint32", "m_iPawnHealth"),
                plain("int32", "m_iPawnArmor")}});
  s.push_back({"CCSPlayer_WeaponServices", 0,
               {plain("CNetworkUtlVectorBase< CHandle< CBasePlayerWeapon > >", "m_hMyWeapons"),
                plain("CHandle< CBasePlayerWeapon >", "m_hActiveWeapon")}});
  const std::string origin = "m_skeletonInstance.m_vecOrigin";
  // Version 3 matches the childVersion given where CCSPlayerPawn nests this serializer under
  // CBodyComponent; the three offsets share the origin send node.
  s.push_back({"CBodyComponentBaseAnimGraph", 3,
               {plain("uint16", "m_cellX", origin), plain("uint16", "m_cellY", origin),
                plain("uint16", "m_cellZ", origin),
                quantized("m_vecX", 15, std::nullopt, 1024.0f, 1, origin),
                quantized("m_vecY", 15, std::nullopt, 1024.0f, 1, origin),
                quantized("m_vecZ", 15, std::nullopt, 1024.0f, 1, origin)}});
  s.push_back({"CCSPlayerPawn", 0,
               {plain("float32", "m_flSimulationTime"),
                [] {
                  // An engaged bitCount of 0 is still written to the send tables, since presence
                  // rather than value is tested there.
                  FieldDef f = plain("QAngle", "m_angEyeAngles");
                  f.bitCount = 0;
                  f.encoder = "qangle_precise";
                  return f;
                }(),
                plain("int32", "m_iHealth"),
                plain("uint8", "m_lifeState"),
                nested("CBodyComponent", "CBodyComponent", "CBodyComponentBaseAnimGraph", 3),
                plain("uint8", "m_iTeamNum"),
                nested("CPlayer_WeaponServices*", "m_pWeaponServices", "CCSPlayer_WeaponServices"),
                plain("CHandle< CBasePlayerController >", "m_hController"),
                plain("int32", "m_ArmorValue"),
                plain("uint16", "m_unCurrentEquipmentValue"),
                plain("uint16", "m_unRoundStartEquipmentValue"),
                plain("uint16", "m_unFreezetimeEndEquipmentValue"),
                quantized("m_vecX", 20, -16384.0f, 16384.0f, 4, "m_vecVelocity"),
                quantized("m_vecY", 20, -16384.0f, 16384.0f, 4, "m_vecVelocity"),
                quantized("m_vecZ", 20, -16384.0f, 16384.0f, 4, "m_vecVelocity")}});
  s.push_back({"CCSTeam", 0,
               {plain("uint8", "m_iTeamNum"),
                plain("CNetworkUtlVectorBase< CHandle< CBasePlayerController > >", "m_aPlayers"),
                plain("int32", "m_iScore"), plain("char[129]", "m_szTeamname"),
                plain("int32", "m_scoreFirstHalf"), plain("int32", "m_scoreSecondHalf"),
                plain("char[129]", "m_szClanTeamname")}});
  // The game-mode rules behind a polymorphic pointer, as competitive
  // servers send them (the writer always picks Noop).
  s.push_back({"CCSGameModeRules", 0, {}});
  s.push_back({"CCSGameModeRules_ArmsRace", 0,
               {plain("CNetworkUtlVectorBase< CUtlString >", "m_WeaponSequence")}});
  s.push_back({"CCSGameModeRules_Deathmatch", 0,
               {gameTime("m_flDMBonusStartTime"), plain("float32", "m_flDMBonusTimeLength"),
                plain("CUtlString", "m_sDMBonusWeapon")}});
  s.push_back({"CCSGameModeRules_Noop", 0, {}});
  // Each polymorphic entry is written as a nested name and version in the send tables, and resolve
  // gives this field the Polymorphic kind.
  FieldDef modeRules = nested("CCSGameModeRules*", "m_pGameModeRules", "CCSGameModeRules");
  modeRules.polymorphic = {{"CCSGameModeRules_ArmsRace", 0}, {"CCSGameModeRules_Deathmatch", 0},
                           {"CCSGameModeRules_Noop", 0}};
  SerializerDef rules{"CCSGameRules", 0,
                      {plain("bool", "m_bFreezePeriod"), plain("bool", "m_bWarmupPeriod"),
                       gameTime("m_fWarmupPeriodEnd"), plain("int32", "m_iFreezeTime"),
                       plain("int32", "m_iRoundTime"), gameTime("m_fRoundStartTime"),
                       plain("int32", "m_gamePhase"), plain("int32", "m_totalRoundsPlayed"),
                       plain("int32", "m_nRoundsPlayedThisPhase"), plain("bool", "m_bHasMatchStarted"),
                       plain("int32", "m_iRoundWinStatus"), plain("int32", "m_eRoundWinReason"),
                       plain("int32[30]", "m_iMatchStats_RoundResults"),
                       plain("uint8", "m_nMatchEndCount"), modeRules}};
  if (!nativeRoundEvents) {
    for (FieldDef f : {plain("int32", "m_iRoundEndWinnerTeam"), plain("int32", "m_eRoundEndReason"),
                       plain("CUtlString", "m_sRoundEndMessage"), plain("int32", "m_iRoundEndPlayerCount"),
                       plain("bool", "m_bRoundEndNoMusic"), plain("int32", "m_iRoundEndLegacy"),
                       plain("uint8", "m_nRoundEndCount"), plain("int32", "m_iRoundStartRoundNumber"),
                       plain("uint8", "m_nRoundStartCount")})
      rules.fields.push_back(f);
  }
  s.push_back(rules);
  s.push_back({"CCSGameRulesProxy", 0, {nested("CCSGameRules*", "m_pGameRules", "CCSGameRules")}});
  // One field list shared by every weapon class, as in the game.
  std::vector<FieldDef> weapon = {
      plain("float32", "m_flSimulationTime"),
      plain("CHandle< CBaseEntity >", "m_hOwnerEntity"),
      plain("int32", "m_iClip1"),
      plain("uint16", "m_iItemDefinitionIndex", "m_AttributeManager.m_Item"),
      plain("uint32", "m_OriginalOwnerXuidLow"),
      plain("uint32", "m_OriginalOwnerXuidHigh")};
  // Each class gets its own copy of the list, so each adds its own run of six fields to the send
  // tables.
  for (const char* cls : {"CAK47", "CWeaponM4A1Silencer", "CWeaponAWP", "CDEagle", "CWeaponGlock",
                          "CWeaponUSPSilencer", "CKnife"})
    s.push_back({cls, 0, weapon});
  return s;
}

// Classifies a leaf by the type text before any '<', '[' or '*', with trailing spaces trimmed.
// "char[128]" becomes "char" and gives String, while "CHandle< CBasePlayerPawn >" becomes
// "CHandle" and falls through to VarUint. The two name checks come first, so m_flSimulationTime is
// SimTime even though its type is float32.
ValueKind scalarKind(const FieldDef& f) {
  const std::string& t = f.type;
  auto base = t.substr(0, t.find_first_of("<[*"));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (f.name == "m_iClip1") return ValueKind::Ammo;
  if (f.name == "m_flSimulationTime") return ValueKind::SimTime;
  if (base == "bool") return ValueKind::Bool;
  if (base == "int8" || base == "int16" || base == "int32") return ValueKind::VarInt;
  if (base == "uint64") return f.encoder == "fixed64" ? ValueKind::Fixed64 : ValueKind::VarUint;
  if (base == "char" || base == "CUtlSymbolLarge" || base == "CUtlString") return ValueKind::String;
  if (base == "GameTime_t" || base == "float32") return ValueKind::NoScale;
  if (base == "QAngle") return ValueKind::QAnglePrecise;
  if (base == "CNetworkedQuantizedFloat") return ValueKind::Quantized;
  return ValueKind::VarUint;
}

// CBodyComponent has no '*' but is nested like a pointer, so it is named here.
bool isPointer(const FieldDef& f) { return f.type.ends_with("*") || f.type == "CBodyComponent"; }
bool isVector(const FieldDef& f) {
  return f.type.starts_with("CNetworkUtlVectorBase") || f.type.starts_with("CUtlVectorEmbeddedNetworkVar");
}
// Char arrays are strings rather than element arrays, so "int32[30]" counts here and "char[129]"
// does not.
bool isFixedArray(const FieldDef& f) {
  return f.type.ends_with("]") && !f.type.starts_with("char");
}

// Reports the missing name on stderr and aborts, so lookups that call it need no error return.
[[noreturn]] void unknown(const std::string& cls, const std::string& prop) {
  std::fprintf(stderr, "demowriter: %s has no property %s\n", cls.c_str(), prop.c_str());
  std::abort();
}

}  // namespace

// A class id is the position in this list, so CCSPlayerController is 0 and CKnife is 10;
// classInfoPayload sends the same numbering.
Schema::Schema(bool nativeRoundEvents) : serializers_(buildSerializers(nativeRoundEvents)) {
  classes_ = {"CCSPlayerController", "CCSPlayerPawn", "CCSTeam", "CCSGameRulesProxy", "CAK47",
              "CWeaponM4A1Silencer", "CWeaponAWP", "CDEagle", "CWeaponGlock", "CWeaponUSPSilencer",
              "CKnife"};
}

// Linear search; an unknown name aborts inside unknown, which never returns.
int Schema::classId(const std::string& className) const {
  for (size_t i = 0; i < classes_.size(); ++i)
    if (classes_[i] == className) return static_cast<int>(i);
  unknown(className, "(class)");
}

const SerializerDef& Schema::serializer(const std::string& name) const {
  // The class's own serializer is the last one of that name.
  for (auto it = serializers_.rbegin(); it != serializers_.rend(); ++it)
    if (it->name == name) return *it;
  unknown(name, "(serializer)");
}

// Walks the path one dotted segment at a time and returns false for any missing name instead of
// aborting. When a segment names a vector or fixed array without a child serializer and more text
// follows, the rest is accepted unchecked, so "m_aPlayers.3" on CCSTeam is true.
bool Schema::hasProperty(const std::string& className, const std::string& property) const {
  const SerializerDef* s = &serializer(className);
  size_t pos = 0;
  while (pos <= property.size()) {
    size_t dot = property.find('.', pos);
    std::string part = property.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    const FieldDef* found = nullptr;
    for (const FieldDef& f : s->fields)
      if (f.name == part) found = &f;
    if (!found) return false;
    if (dot == std::string::npos) return true;
    if (found->child.empty()) return isVector(*found) || isFixedArray(*found);
    s = &serializer(found->child);
    pos = dot + 1;
  }
  return false;
}

// Builds the index path level by level, inserting the element number after a vector or array
// segment. For CCSPlayerController, "m_pActionTrackingServices.m_perRoundStats.2.m_iKills" gives
// field 7, then 0, element 2, then 0 inside CSPerRoundStats_t, with kind VarInt.
const ResolvedField& Schema::resolve(const std::string& className, const std::string& property) const {
  std::string key = className + "." + property;
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  ResolvedField r;
  const SerializerDef* s = &serializer(className);
  size_t pos = 0;
  for (;;) {
    size_t dot = property.find('.', pos);
    std::string part = property.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    int index = -1;
    for (size_t i = 0; i < s->fields.size(); ++i)
      if (s->fields[i].name == part) index = static_cast<int>(i);
    if (index < 0) unknown(className, property);
    const FieldDef& f = s->fields[index];
    r.path.push_back(index);
    r.field = &f;
    // A path ending on the field itself reports structure rather than a value: a pointer gives
    // PointerFlag and a vector gives VectorLength.
    if (dot == std::string::npos) {
      r.kind = !f.polymorphic.empty() ? ValueKind::Polymorphic
               : isPointer(f)           ? ValueKind::PointerFlag
               : isVector(f)            ? ValueKind::VectorLength
                                        : scalarKind(f);
      break;
    }
    pos = dot + 1;
    if (isVector(f) || isFixedArray(f)) {
      // atoi reads the element number up to the next dot; non-numeric text gives 0.
      r.path.push_back(std::atoi(property.c_str() + pos));
      size_t next = property.find('.', pos);
      // An element of a scalar vector or fixed array, or a path ending at the element, takes the
      // field's own scalar kind, so "m_aPlayers.3" is VarUint.
      if (f.child.empty() || next == std::string::npos) {
        r.kind = scalarKind(f);
        break;
      }
      // An element of a vector of structs: go on inside the struct.
      pos = next + 1;
      s = &serializer(f.child);
      continue;
    }
    // Only fields with a child serializer can have further segments.
    if (f.child.empty()) unknown(className, property);
    s = &serializer(f.child);
  }
  // Missing limits default to 0.0 and 1.0 and missing flags to 0; bitCount is dereferenced, so
  // quantized fields must carry one.
  if (r.kind == ValueKind::Quantized)
    r.quantized.emplace(*r.field->bitCount, r.field->flags.value_or(0), r.field->low.value_or(0.0f),
                        r.field->high.value_or(1.0f));
  // Later calls with the same class and path return the cached entry without walking again.
  return cache_.emplace(key, std::move(r)).first->second;
}

// Lists every non-array field depth-first, descending into pointer children with a dotted prefix;
// vectors appear only under their own name, not per element. For CCSGameRulesProxy this yields
// m_pGameRules, its fields, and m_pGameRules.m_pGameModeRules with nothing below it, because
// CCSGameModeRules has no fields.
void Schema::collect(const SerializerDef& s, const std::string& prefix, std::vector<std::string>& out) const {
  for (const FieldDef& f : s.fields) {
    std::string name = prefix + f.name;
    if (isFixedArray(f)) continue;  // elements default to zero without being sent
    out.push_back(name);
    if (isPointer(f)) collect(serializer(f.child), name + ".", out);
  }
}

std::vector<std::string> Schema::baselineProperties(const std::string& className) const {
  std::vector<std::string> out;
  collect(serializer(className), "", out);
  return out;
}

// Encodes all serializers as one flattened message with three parts. A symbol table stores each
// string once, with the empty string fixed at 0. A global list holds the field definitions, and
// serializers name their fields by running index in that list. Symbols are numbered on first use,
// so the first serializer name gets 1, "int32" 2 and "m_iAccount" 3.
std::string Schema::sendTablesPayload() const {
  std::vector<std::string> symbols{""};
  std::map<std::string, int> index{{"", 0}};
  auto sym = [&](const std::string& s) {
    auto [it, added] = index.emplace(s, static_cast<int>(symbols.size()));
    if (added) symbols.push_back(s);
    return it->second;
  };
  ProtoWriter msg;
  std::string fieldsPart, serializersPart;
  int fieldCount = 0;
  for (const SerializerDef& s : serializers_) {
    ProtoWriter ser;
    ser.varint(1, sym(s.name)).varint(2, s.version);
    for (const FieldDef& f : s.fields) {
      ProtoWriter fw;
      fw.varint(1, sym(f.type)).varint(2, sym(f.name));
      if (f.bitCount) fw.int32(3, *f.bitCount);
      if (f.low) fw.floatField(4, *f.low);
      if (f.high) fw.floatField(5, *f.high);
      if (f.flags) fw.int32(6, *f.flags);
      if (!f.child.empty()) fw.varint(7, sym(f.child)).varint(8, f.childVersion);
      // The send node is always written; an empty one refers to symbol 0.
      fw.varint(9, sym(f.sendNode));
      if (!f.encoder.empty()) fw.varint(10, sym(f.encoder));
      for (const auto& [name, version] : f.polymorphic) {
        ProtoWriter type;
        type.varint(1, sym(name)).varint(2, version);
        fw.message(11, type);
      }
      ProtoWriter holder;
      holder.message(3, fw);
      fieldsPart += holder.str();
      ser.varint(3, fieldCount++);  // unpacked, as the game sends it
    }
    ProtoWriter holder;
    holder.message(1, ser);
    serializersPart += holder.str();
  }
  std::string symbolsPart;
  for (const std::string& s : symbols) {
    ProtoWriter holder;
    holder.bytes(2, s);
    symbolsPart += holder.str();
  }
  // Serializers, symbols and fields are concatenated as repeated fields 1, 2 and 3 of one message.
  // That message is length-prefixed with a varint and wrapped as bytes field 1.
  std::string flattened = serializersPart + symbolsPart + fieldsPart;
  std::string data;
  ProtoWriter::appendVarint(data, flattened.size());
  data += flattened;
  ProtoWriter sendTables;
  sendTables.bytes(1, data);
  return sendTables.str();
}

// Each class becomes a nested entry with its list position as id in field 1 and its name in field
// 2.
std::string Schema::classInfoPayload() const {
  ProtoWriter info;
  for (size_t i = 0; i < classes_.size(); ++i) {
    ProtoWriter c;
    c.varint(1, i).bytes(2, classes_[i]);
    info.message(1, c);
  }
  return info.str();
}

}  // namespace demowriter
