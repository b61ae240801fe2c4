#include "parser/equipment.h"

#include <gtest/gtest.h>

namespace {

TEST(Equipment, EventNamesMapToDisplayNames) {
  struct Case {
    const char* weapon;
    const char* display;
  };
  const Case cases[] = {
      {"ak47", "AK-47"}, {"weapon_ak47", "AK-47"}, {"galilar", "Galil AR"}, {"sg556", "SG 553"},
      {"ssg08", "SSG 08"}, {"hkp2000", "P2000"}, {"usp_silencer", "USP-S"}, {"usp_silencer_off", "USP-S"},
      {"m4a1", "M4A4"}, {"m4a1_silencer", "M4A1"}, {"m4a1_silencer_off", "M4A1"}, {"elite", "Dual Berettas"},
      {"taser", "Zeus x27"}, {"bizon", "PP-Bizon"}, {"mp5sd", "MP5-SD"}, {"revolver", "R8 Revolver"},
      {"cz75a", "CZ75 Auto"}, {"inferno", "Incendiary Grenade"}, {"planted_c4", "C4"}, {"hegrenade", "HE Grenade"},
      {"worldspawn", "World"}, {"vesthelm", "Kevlar + Helmet"}, {"vest", "Kevlar Vest"}, {"defuser", "Defuse Kit"},
      {"knife", "Knife"}, {"knife_t", "Knife"}, {"weapon_knife_karambit", "Knife"}, {"bayonet", "Knife"},
      {"knife_some_future_model", "Knife"}, {"scar17", "UNKNOWN"}, {"", "UNKNOWN"}, {"nonsense", "UNKNOWN"},
      {"molotov_projectile", "Molotov"}, {"smokegrenade_projectile", "Smoke Grenade"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dem::equipmentName(dem::equipmentFromEventName(c.weapon)), c.display) << c.weapon;
}

TEST(Equipment, ItemIndicesAndEveryKindHasADisplayName) {
  EXPECT_EQ(dem::equipmentFromItemIndex(7), dem::EquipmentKind::AK47);
  EXPECT_EQ(dem::equipmentFromItemIndex(60), dem::EquipmentKind::M4A1);
  EXPECT_EQ(dem::equipmentFromItemIndex(16), dem::EquipmentKind::M4A4);
  for (int knife : {41, 42, 59, 80, 500, 507, 526}) EXPECT_EQ(dem::equipmentFromItemIndex(knife), dem::EquipmentKind::Knife);
  EXPECT_EQ(dem::equipmentFromItemIndex(37), dem::EquipmentKind::Unknown);
  for (int k = 0; k <= static_cast<int>(dem::EquipmentKind::Knife); ++k)
    EXPECT_FALSE(dem::equipmentName(static_cast<dem::EquipmentKind>(k)).empty()) << k;
}

}  // namespace
