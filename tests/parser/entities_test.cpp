#include "parser/entities.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "demo_builder.h"

namespace {

using demtest::EntityRecords;

std::span<const uint8_t> asBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

class ClassBaselines : public dem::BaselineSource {
 public:
  std::map<int32_t, std::string> byClass;
  std::span<const uint8_t> classBaseline(int32_t classId) const override {
    auto it = byClass.find(classId);
    return it == byClass.end() ? std::span<const uint8_t>{} : asBytes(it->second);
  }
  std::span<const uint8_t> baselineEntry(int32_t) const override { return {}; }
};

class IgnoreChanges : public dem::EntityObserver {
 public:
  void entityChanged(const dem::Entity&, const dem::PropValues&, bool) override {}
};

std::string equipmentBaseline(uint64_t value) {
  demtest::BitWriter w;
  demtest::writeFields(w, {demtest::uintAt({demtest::kPawnEquipment}, value)});
  return w.str();
}

// A class baseline is decoded once and reused by later creates, so a reused
// result must never outlive the baseline bytes it came from.
TEST(Entities, CreatesFollowTheCurrentClassBaseline) {
  dem::SendTables tables;
  ASSERT_TRUE(tables.readSendTables(asBytes(demtest::DemoBuilder::sendTables(true))));
  ASSERT_TRUE(tables.readClassInfo(asBytes(demtest::DemoBuilder::classInfo())));
  dem::Entities entities;
  entities.setClassIdBits(3);
  ClassBaselines baselines;
  IgnoreChanges observer;
  auto apply = [&](const EntityRecords& records) {
    auto status = entities.readPacketEntities(asBytes(records.message()), tables, baselines, true, observer);
    ASSERT_TRUE(status) << status.error().message();
  };
  auto equipmentOf = [&](int index) {
    const dem::Entity* e = entities.get(index);
    return e ? e->prop(dem::kPropEquipmentValue) : -1;
  };
  using demtest::kPawn;

  baselines.byClass[kPawn] = equipmentBaseline(4700);
  apply(EntityRecords().create(5, kPawn, 1, {}).create(6, kPawn, 1, {}));
  EXPECT_EQ(equipmentOf(5), 4700);
  EXPECT_EQ(equipmentOf(6), 4700) << "second create of the class";

  apply(EntityRecords().remove(5).create(7, kPawn, 1, {demtest::uintAt({demtest::kPawnEquipment}, 100)}));
  EXPECT_EQ(equipmentOf(7), 100) << "the record's own value goes over the baseline";

  baselines.byClass[kPawn] = equipmentBaseline(900);
  apply(EntityRecords().create(5, kPawn, 2, {}));
  EXPECT_EQ(equipmentOf(5), 900) << "changed baseline bytes";

}

}  // namespace
