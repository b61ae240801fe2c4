// Equipment kinds and their display names: the one table of weapon names.
#pragma once

#include <string_view>

namespace dem {

enum class EquipmentKind {
  Unknown,
  AK47, AUG, AWP, Bizon, C4, Deagle, Decoy, DualBerettas, Famas, FiveSeven,
  Flash, G3SG1, Galil, Glock, HE, P2000, Incendiary, M249, M4A4, Mac10, Mag7,
  Molotov, MP7, MP5SD, MP9, Negev, Nova, P250, P90, SawedOff, Scar20, SG553,
  Smoke, SSG08, Zeus, Tec9, UMP, XM1014, M4A1, CZ, USP, World, Revolver,
  Kevlar, Helmet, DefuseKit, Knife,
};

// Display name of a kind ("AK-47", ..., "Knife", "UNKNOWN").
std::string_view equipmentName(EquipmentKind kind);

// The kind of a weapon as a game event writes it ("ak47", "weapon_knife_t",
// "m4a1_silencer", ...). Every knife model is Knife; unknown names Unknown.
EquipmentKind equipmentFromEventName(std::string_view weapon);

// The kind of an item definition index (weapon entities).
EquipmentKind equipmentFromItemIndex(int index);

}  // namespace dem
