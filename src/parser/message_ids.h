// Numbers of the demo's commands and of the messages inside its packets that
// the parser reads. Shared with the demo writer.
#pragma once

#include <cstdint>

namespace dem {

// Top-level demo commands; kDemIsCompressed is or-ed into the command number.
enum DemoCommand : uint32_t {
  kDemStop = 0,
  kDemFileHeader = 1,
  kDemFileInfo = 2,
  kDemSyncTick = 3,
  kDemSendTables = 4,
  kDemClassInfo = 5,
  kDemStringTables = 6,
  kDemPacket = 7,
  kDemSignonPacket = 8,
  kDemConsoleCmd = 9,
  kDemUserCmd = 12,
  kDemFullPacket = 13,
  kDemSpawnGroups = 15,
  kDemIsCompressed = 64,
};

inline constexpr char kDemoMagic[8] = {'P', 'B', 'D', 'E', 'M', 'S', '2', '\0'};
inline constexpr uint32_t kNoTick = 0xFFFFFFFFu;  // command tick during sign-on

// Message types inside a packet's bit stream.
enum PacketMessage : uint32_t {
  kNetTick = 4,
  kNetSetConVar = 6,
  kSvcServerInfo = 40,
  kSvcCreateStringTable = 44,
  kSvcUpdateStringTable = 45,
  kSvcClearAllStringTables = 51,
  kSvcPacketEntities = 55,
  kGameEventList = 205,
  kGameEvent = 207,
  kMatchEndConditions = 334,
};

// Game-event key types (the descriptor's key type).
enum GameEventKeyType : int32_t {
  kKeyString = 1,
  kKeyFloat = 2,
  kKeyLong = 3,
  kKeyShort = 4,
  kKeyByte = 5,
  kKeyBool = 6,
  kKeyUint64 = 7,
  kKeyPawnHandle = 8,
  kKeyPlayerSlot = 9,
};

}  // namespace dem
