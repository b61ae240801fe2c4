/*
 * Maps equipment to display names and resolves the two ways a demo names a weapon: the name string
 * a game event writes, and the item definition index of a weapon entity. All three lookups are
 * linear scans over constant tables in the anonymous namespace. Nothing is cached or shared
 * between calls, so the functions can be called in any order. Name resolution runs fixed rules
 * first (knife words, then the m4a1_silencer and vesthelm prefixes), then an exact match, then a
 * longest prefix-or-suffix match over the same event table.
 */
#include "parser/equipment.h"

#include <array>
#include <utility>

namespace dem {
namespace {

// One row of the display table; equipmentName returns the first row whose kind matches, so a kind
// listed twice would only ever show its first name.
struct KindName {
  EquipmentKind kind;
  std::string_view display;
};

// Lists every EquipmentKind enumerator exactly once; a kind left out here would make equipmentName
// return an empty view rather than "UNKNOWN".
constexpr KindName kDisplayNames[] = {
    {EquipmentKind::Unknown, "UNKNOWN"},
    {EquipmentKind::AK47, "AK-47"},
    {EquipmentKind::AUG, "AUG"},
    {EquipmentKind::AWP, "AWP"},
    {EquipmentKind::Bizon, "PP-Bizon"},
    {EquipmentKind::C4, "C4"},
    {EquipmentKind::Deagle, "Desert Eagle"},
    {EquipmentKind::Decoy, "Decoy Grenade"},
    {EquipmentKind::DualBerettas, "Dual Berettas"},
    {EquipmentKind::Famas, "FAMAS"},
    {EquipmentKind::FiveSeven, "Five-SeveN"},
    {EquipmentKind::Flash, "Flashbang"},
    {EquipmentKind::G3SG1, "G3SG1"},
    {EquipmentKind::Galil, "Galil AR"},
    {EquipmentKind::Glock, "Glock-18"},
    {EquipmentKind::HE, "HE Grenade"},
    {EquipmentKind::P2000, "P2000"},
    {EquipmentKind::Incendiary, "Incendiary Grenade"},
    {EquipmentKind::M249, "M249"},
    {EquipmentKind::M4A4, "M4A4"},
    {EquipmentKind::Mac10, "MAC-10"},
    {EquipmentKind::Mag7, "MAG-7"},
    {EquipmentKind::Molotov, "Molotov"},
    {EquipmentKind::MP7, "MP7"},
    {EquipmentKind::MP5SD, "MP5-SD"},
    {EquipmentKind::MP9, "MP9"},
    {EquipmentKind::Negev, "Negev"},
    {EquipmentKind::Nova, "Nova"},
    {EquipmentKind::P250, "P250"},
    {EquipmentKind::P90, "P90"},
    {EquipmentKind::SawedOff, "Sawed-Off"},
    {EquipmentKind::Scar20, "SCAR-20"},
    {EquipmentKind::SG553, "SG 553"},
    {EquipmentKind::Smoke, "Smoke Grenade"},
    {EquipmentKind::SSG08, "SSG 08"},
    {EquipmentKind::Zeus, "Zeus x27"},
    {EquipmentKind::Tec9, "Tec-9"},
    {EquipmentKind::UMP, "UMP-45"},
    {EquipmentKind::XM1014, "XM1014"},
    {EquipmentKind::M4A1, "M4A1"},
    {EquipmentKind::CZ, "CZ75 Auto"},
    {EquipmentKind::USP, "USP-S"},
    {EquipmentKind::World, "World"},
    {EquipmentKind::Revolver, "R8 Revolver"},
    {EquipmentKind::Kevlar, "Kevlar Vest"},
    {EquipmentKind::Helmet, "Kevlar + Helmet"},
    {EquipmentKind::DefuseKit, "Defuse Kit"},
    {EquipmentKind::Knife, "Knife"},
};

// Many names may share a kind (aliases and projectile names); the exact pass returns the first
// equal name, and the fuzzy pass chooses by name length, not by position.
struct EventName {
  std::string_view name;
  EquipmentKind kind;
};

// Weapon names as game events write them (without the "weapon_" prefix).
constexpr EventName kEventNames[] = {
    {"ak47", EquipmentKind::AK47},
    {"aug", EquipmentKind::AUG},
    {"awp", EquipmentKind::AWP},
    {"bizon", EquipmentKind::Bizon},
    {"c4", EquipmentKind::C4},
    {"planted_c4", EquipmentKind::C4},
    {"deagle", EquipmentKind::Deagle},
    {"decoy", EquipmentKind::Decoy},
    {"decoygrenade", EquipmentKind::Decoy},
    {"decoyprojectile", EquipmentKind::Decoy},
    {"decoy_projectile", EquipmentKind::Decoy},
    {"elite", EquipmentKind::DualBerettas},
    {"famas", EquipmentKind::Famas},
    {"fiveseven", EquipmentKind::FiveSeven},
    {"flashbang", EquipmentKind::Flash},
    {"g3sg1", EquipmentKind::G3SG1},
    {"galilar", EquipmentKind::Galil},
    {"galil", EquipmentKind::Galil},
    {"glock", EquipmentKind::Glock},
    {"hegrenade", EquipmentKind::HE},
    {"hkp2000", EquipmentKind::P2000},
    {"incgrenade", EquipmentKind::Incendiary},
    {"incendiarygrenade", EquipmentKind::Incendiary},
    {"inferno", EquipmentKind::Incendiary},
    {"m249", EquipmentKind::M249},
    {"m4a1", EquipmentKind::M4A4},  // the plain m4a1 item is the M4A4
    {"m4a1_silencer", EquipmentKind::M4A1},
    {"m4a1_silencer_off", EquipmentKind::M4A1},
    {"mac10", EquipmentKind::Mac10},
    {"mag7", EquipmentKind::Mag7},
    {"molotov", EquipmentKind::Molotov},
    {"molotovgrenade", EquipmentKind::Molotov},
    {"molotovprojectile", EquipmentKind::Molotov},
    {"molotov_projectile", EquipmentKind::Molotov},
    {"mp5sd", EquipmentKind::MP5SD},
    {"mp7", EquipmentKind::MP7},
    {"mp9", EquipmentKind::MP9},
    {"negev", EquipmentKind::Negev},
    {"nova", EquipmentKind::Nova},
    {"p250", EquipmentKind::P250},
    {"p90", EquipmentKind::P90},
    {"sawedoff", EquipmentKind::SawedOff},
    {"scar20", EquipmentKind::Scar20},
    {"sg556", EquipmentKind::SG553},
    {"smokegrenade", EquipmentKind::Smoke},
    {"smokegrenadeprojectile", EquipmentKind::Smoke},
    {"smokegrenade_projectile", EquipmentKind::Smoke},
    {"ssg08", EquipmentKind::SSG08},
    {"taser", EquipmentKind::Zeus},
    {"tec9", EquipmentKind::Tec9},
    {"ump45", EquipmentKind::UMP},
    {"xm1014", EquipmentKind::XM1014},
    {"cz75a", EquipmentKind::CZ},
    {"usp_silencer", EquipmentKind::USP},
    {"usp_silencer_off", EquipmentKind::USP},
    {"usp", EquipmentKind::USP},
    {"revolver", EquipmentKind::Revolver},
    {"world", EquipmentKind::World},
    {"worldspawn", EquipmentKind::World},
    {"vest", EquipmentKind::Kevlar},
    {"vesthelm", EquipmentKind::Helmet},
    {"defuser", EquipmentKind::DefuseKit},
    // Old names the game no longer uses; named here so that the prefix rule
    // below does not map them onto a current weapon.
    {"scar17", EquipmentKind::Unknown},
    {"sensorgrenade", EquipmentKind::Unknown},
    {"mp5navy", EquipmentKind::Unknown},
    {"p228", EquipmentKind::Unknown},
    {"scout", EquipmentKind::Unknown},
    {"sg550", EquipmentKind::Unknown},
    {"sg552", EquipmentKind::Unknown},
    {"tmp", EquipmentKind::Unknown},
};

// Several indices share a kind, as the knife and defuse kit rows do; any index not listed here,
// apart from the knife range tested in equipmentFromItemIndex, resolves to Unknown.
struct ItemIndex {
  int index;
  EquipmentKind kind;
};

constexpr ItemIndex kItemIndices[] = {
    {1, EquipmentKind::Deagle},      {2, EquipmentKind::DualBerettas},
    {3, EquipmentKind::FiveSeven},   {4, EquipmentKind::Glock},
    {7, EquipmentKind::AK47},        {8, EquipmentKind::AUG},
    {9, EquipmentKind::AWP},         {10, EquipmentKind::Famas},
    {11, EquipmentKind::G3SG1},      {13, EquipmentKind::Galil},
    {14, EquipmentKind::M249},       {16, EquipmentKind::M4A4},
    {17, EquipmentKind::Mac10},      {19, EquipmentKind::P90},
    {23, EquipmentKind::MP5SD},      {24, EquipmentKind::UMP},
    {25, EquipmentKind::XM1014},     {26, EquipmentKind::Bizon},
    {27, EquipmentKind::Mag7},       {28, EquipmentKind::Negev},
    {29, EquipmentKind::SawedOff},   {30, EquipmentKind::Tec9},
    {31, EquipmentKind::Zeus},       {32, EquipmentKind::P2000},
    {33, EquipmentKind::MP7},        {34, EquipmentKind::MP9},
    {35, EquipmentKind::Nova},       {36, EquipmentKind::P250},
    {38, EquipmentKind::Scar20},     {39, EquipmentKind::SG553},
    {40, EquipmentKind::SSG08},      {41, EquipmentKind::Knife},
    {42, EquipmentKind::Knife},      {43, EquipmentKind::Flash},
    {44, EquipmentKind::HE},         {45, EquipmentKind::Smoke},
    {46, EquipmentKind::Molotov},    {47, EquipmentKind::Decoy},
    {48, EquipmentKind::Incendiary}, {49, EquipmentKind::C4},
    {50, EquipmentKind::Kevlar},     {51, EquipmentKind::Helmet},
    {55, EquipmentKind::DefuseKit},  {56, EquipmentKind::DefuseKit},
    {59, EquipmentKind::Knife},      {60, EquipmentKind::M4A1},
    {61, EquipmentKind::USP},        {63, EquipmentKind::CZ},
    {64, EquipmentKind::Revolver},   {80, EquipmentKind::Knife},
};

}  // namespace

// Linear scan of kDisplayNames; a value outside the table, such as an out-of-range cast to
// EquipmentKind, gets an empty view, not "UNKNOWN".
std::string_view equipmentName(EquipmentKind kind) {
  for (const auto& entry : kDisplayNames)
    if (entry.kind == kind) return entry.display;
  return "";
}

EquipmentKind equipmentFromEventName(std::string_view weapon) {
  // Strips the prefix once: "weapon_knife_t" becomes "knife_t", and a name that is only the prefix
  // becomes empty and yields Unknown on the next line.
  if (weapon.starts_with("weapon_")) weapon.remove_prefix(7);
  if (weapon.empty()) return EquipmentKind::Unknown;
  // Every knife model, present and future, carries one of these words.
  if (weapon.find("knife") != std::string_view::npos ||
      weapon.find("bayonet") != std::string_view::npos)
    return EquipmentKind::Knife;
  // "m4a1" and "vest" are prefixes of these, so they are decided first.
  if (weapon.starts_with("m4a1_silencer")) return EquipmentKind::M4A1;
  if (weapon.starts_with("vesthelm")) return EquipmentKind::Helmet;
  // Exact pass: "m4a1" stops here as M4A4, and the old names stop here as Unknown before the fuzzy
  // pass can see them.
  for (const auto& entry : kEventNames)
    if (entry.name == weapon) return entry.kind;
  // Variants such as skins or suffixed names: the longest known name that is
  // a prefix or a suffix wins, so the choice never depends on table order.
  const EventName* best = nullptr;
  // Example: "usp_silencer_off_x" starts with "usp" (3 characters), "usp_silencer" (12) and
  // "usp_silencer_off" (16), and the 16-character entry wins. On equal lengths the earlier entry
  // stays, since only a strictly longer name replaces best.
  for (const auto& entry : kEventNames) {
    // A table name may match at either end, so "xyz_p90" resolves to P90 through its suffix.
    if (!weapon.starts_with(entry.name) && !weapon.ends_with(entry.name)) continue;
    if (best == nullptr || entry.name.size() > best->name.size()) best = &entry;
  }
  // Unknown when no table name is a prefix or a suffix of the input.
  return best ? best->kind : EquipmentKind::Unknown;
}

EquipmentKind equipmentFromItemIndex(int index) {
  // The 500 to 526 range counts as knives without a table row per index; the other knife indices
  // (41, 42, 59, 80) are rows of kItemIndices.
  if (index >= 500 && index <= 526) return EquipmentKind::Knife;
  // Any other index, including zero and negatives, falls through to Unknown.
  for (const auto& entry : kItemIndices)
    if (entry.index == index) return entry.kind;
  return EquipmentKind::Unknown;
}

}  // namespace dem
