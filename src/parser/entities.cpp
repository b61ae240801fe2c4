#include "parser/entities.h"

#include <algorithm>

#include "parser/proto_reader.h"

namespace dem {

using kestrum::fail;

namespace {

// No real record holds more than a few thousand paths; anything near this
// is corrupt data trying to make the path list huge.
constexpr size_t kMaxPathsPerRecord = 1 << 17;

}  // namespace

Entities::Entities() : actions_(256), opTable_(fieldPathDecodeTable()) {}

void Entities::clear() {
  for (auto& e : table_) e.reset();
  classBaselines_.clear();
  memos_.clear();
  live_ = 0;
  sawFullSnapshot_ = false;
}

const Entity* Entities::byHandle(uint64_t handle) const {
  const Entity* e = get(static_cast<int64_t>(handle & 0x3FFF));
  return e && e->serial == ((handle >> 14) & 0x1FFFF) ? e : nullptr;
}

const Entity* Entities::byEventHandle(int64_t handle) const {
  if (handle < 0) return nullptr;
  auto v = static_cast<uint64_t>(handle);
  const Entity* e = get(static_cast<int64_t>(v & 0x3FFF));
  return e && (e->serial & 0x3FF) == ((v >> 15) & 0x3FF) ? e : nullptr;
}

bool Entities::resolve(const Entity& e, const FieldPath& path, const FieldDecoder*& decoder, Prop& prop,
                       const Field*& polymorphic) {
  prop = kPropNone;
  polymorphic = nullptr;
  int i = 0;
  const Serializer* s = e.cls->serializer;
  // Plain top-level fields need no walk and leave the cache as it is.
  if (path.len == 1) {
    auto index = static_cast<uint32_t>(path.v[0]);
    if (index < s->fields.size() && s->fields[index]->model == FieldModel::Simple) {
      decoder = &s->fields[index]->decoder;
      prop = s->props[index];
      return true;
    }
  }
  if (cache_.valid) {
    int common = 0;
    int shorter = std::min(cache_.path.len, path.len);
    while (common < shorter && cache_.path.v[common] == path.v[common]) ++common;
    i = std::min(common, cache_.path.len - 1);
    if (cache_.element[i]) --i;  // resume at the vector the element belongs to
    s = cache_.serializer[i];
  }
  cache_.valid = false;
  cache_.path = path;
  for (; i < path.len; ++i) {
    cache_.serializer[i] = s;
    cache_.element[i] = false;
    int32_t index = path.v[i];
    if (index < 0 || static_cast<size_t>(index) >= s->fields.size()) return false;
    const Field* f = s->fields[static_cast<size_t>(index)];
    bool last = i == path.len - 1;
    switch (f->model) {
      case FieldModel::Simple:
        if (!last) return false;
        decoder = &f->decoder;
        prop = s->props[static_cast<size_t>(index)];
        cache_.valid = true;
        return true;
      case FieldModel::FixedArray:
        if (path.len != i + 2) return false;
        decoder = &f->element;
        cache_.element[i + 1] = true;
        cache_.valid = true;
        return true;
      case FieldModel::VarArray:
        if (!last && path.len != i + 2) return false;
        decoder = last ? &kLengthDecoder : &f->element;
        if (!last) cache_.element[i + 1] = true;
        cache_.valid = true;
        return true;
      case FieldModel::FixedTable: {
        if (last) {
          decoder = &f->decoder;
          if (!f->polymorphic.empty()) polymorphic = f;
          cache_.valid = true;
          return true;
        }
        const Serializer* child = f->child;
        for (const auto& [field, chosen] : e.polymorphic)
          if (field == f) child = chosen;
        s = child;
        break;
      }
      case FieldModel::VarTable:
        if (last) {
          decoder = &kLengthDecoder;
          cache_.valid = true;
          return true;
        }
        if (path.len < i + 3) return false;
        ++i;  // the element index; every element has the same fields
        cache_.serializer[i] = nullptr;
        cache_.element[i] = true;
        s = f->child;
        break;
    }
  }
  return false;
}

bool Entities::descend(const Entity& e, const FieldPath& fp, int& ready) {
  for (int d = ready; d < fp.len; ++d) {
    const Level& up = levels_[static_cast<size_t>(d - 1)];
    Level& level = levels_[static_cast<size_t>(d)];
    level = Level{};
    if (up.table) {
      const auto& plans = fieldPlans(*up.table);
      level.fields = plans.data();
      level.count = static_cast<uint32_t>(plans.size());
      ready = d + 1;
      continue;
    }
    auto index = static_cast<uint32_t>(fp.v[static_cast<size_t>(d - 1)]);
    if (!up.fields || index >= up.count) return false;
    const FieldPlan& f = up.fields[index];
    switch (f.model) {
      case FieldModel::Simple: return false;
      case FieldModel::FixedArray:
      case FieldModel::VarArray:
        if (d != fp.len - 1) return false;
        level.element = &f.element;
        break;
      case FieldModel::FixedTable: {
        const Serializer* child = f.child;
        if (f.own.polymorphic) memoizable_ = false;
        if (f.own.polymorphic)
          for (const auto& [field, chosen] : e.polymorphic)
            if (field == f.field) child = chosen;
        const auto& plans = fieldPlans(*child);
        level.fields = plans.data();
        level.count = static_cast<uint32_t>(plans.size());
        break;
      }
      case FieldModel::VarTable: level.table = f.child; break;
    }
    ready = d + 1;
  }
  return true;
}

inline const ValuePlan* Entities::planOf(const Entity& e, const FieldPath& fp, int& ready) {
  if (ready < fp.len && !descend(e, fp, ready)) return nullptr;
  const Level& level = levels_[static_cast<size_t>(fp.len - 1)];
  if (level.element) return level.element;
  auto index = static_cast<uint32_t>(fp.last());
  if (index >= level.count) return nullptr;  // also a vector element's level (count 0)
  const ValuePlan* plan = &level.fields[index].own;
  return plan->decoder ? plan : nullptr;
}

namespace {

// Limits of what a memo keeps, so that its memory stays small.
constexpr size_t kMaxMemoBits = 2048;
constexpr size_t kMaxMemoActions = 128;

bool samePathBits(const BitReader& r, size_t bits, const std::vector<uint32_t>& words) {
  if (bits == 0 || bits > r.bitsLeft()) return false;
  size_t at = r.position();
  size_t i = 0;
  for (; bits >= 32; bits -= 32, at += 32, ++i)
    if (r.peekAt(at, 32) != words[i]) return false;
  return bits == 0 || r.peekAt(at, static_cast<int>(bits)) == words[i];
}

}  // namespace

kestrum::Status Entities::readFields(Entity& e, BitReader& r) {
  if (!e.cls || !e.cls->serializer) return fail("entity of a class without serializer");
  RecordMemo* memo = nullptr;
  if (e.classId >= 0 && static_cast<size_t>(e.classId) < (1u << 16)) {
    if (static_cast<size_t>(e.classId) >= memos_.size()) memos_.resize(static_cast<size_t>(e.classId) + 1);
    memo = &memos_[static_cast<size_t>(e.classId)];
    if (memo->cls == e.cls && memo->generation == generation_ && samePathBits(r, memo->bits, memo->words)) {
      r.skip(memo->bits);
      readValues(e, r, memo->actions.data(), memo->actions.data() + memo->actions.size());
      if (r.overflowed()) return fail("entity data runs past the end");
      return {};
    }
  }
  size_t start = r.position();
  size_t count = 0;
  KESTRUM_TRY(readPaths(e, r, count));
  size_t bits = r.position() - start;
  if (memo && memoizable_ && paths_.empty() && bits <= kMaxMemoBits && count <= kMaxMemoActions) {
    memo->cls = e.cls;
    memo->generation = generation_;
    memo->bits = bits;
    memo->words.resize((bits + 31) / 32);
    for (size_t i = 0; i < memo->words.size(); ++i)
      memo->words[i] = r.peekAt(start + 32 * i, static_cast<int>(std::min<size_t>(32, bits - 32 * i)));
    memo->actions.assign(actions_.begin(), actions_.begin() + static_cast<ptrdiff_t>(count));
  } else if (memo) {
    memo->cls = nullptr;
  }
  readValues(e, r, actions_.data(), actions_.data() + count);
  for (const FieldPath& path : paths_) {
    Step step;
    if (!resolve(e, path, step.decoder, step.prop, step.polymorphic))
      return fail("field path outside the fields of " + e.cls->name);
    decodeStep(e, step, r);
  }
  if (r.overflowed()) return fail("entity data runs past the end");
  return {};
}

void Entities::readValues(Entity& e, BitReader& r, const Action* begin, const Action* end) {
  for (const Action* a = begin; a != end; ++a) {
    const ValuePlan& plan = *a->plan;
    if (!plan.read) {
      if (plan.skip == SkipKind::Varint) {
        for (uint32_t n = a->bits; n > 0; --n) r.skipVarUint32();
      } else {
        skipBy(plan.skip, a->bits, *plan.decoder, r);
      }
    } else {
      decodeStep(e, Step{plan.decoder, plan.prop, plan.polymorphic}, r);
    }
  }
}

// Reads the paths of one record up to its end marker into actions_ (and
// paths_ once a pointer of a chosen type makes later paths wait).
kestrum::Status Entities::readPaths(Entity& e, BitReader& r, size_t& actionCount) {
  memoizable_ = true;
  // Paths are resolved as they are read. Only once a path names a
  // polymorphic pointer, whose value (read later) can change the fields
  // below it, are the remaining paths kept and resolved at value time.
  paths_.clear();
  if (!slowPlans_.empty()) slowPlans_.clear();
  cache_.valid = false;
  const Serializer* root = e.cls->serializer;
  const auto& rootPlans = fieldPlans(*root);
  levels_[0] = Level{rootPlans.data(), static_cast<uint32_t>(rootPlans.size())};
  int ready = 1;  // levels_[0, ready) belong to the current path
  Action* out = actions_.data();
  Action* outEnd = out + actions_.size();
  uint8_t lastMerge = 0;
  bool late = false;
  size_t count = 0;
  FieldPath fp;
  fp.v[0] = -1;
  fp.len = 1;
  const uint16_t* table = opTable_;
  auto addLast = [&](int64_t delta) { fp.last() = static_cast<int32_t>(fp.last() + delta); };
  for (;;) {
    if (r.overflowed()) return fail("entity data runs past the end");
    FieldPathOp op = readFieldPathOp(r, table);
    // The operations real records are made of, inline; levels below a
    // changed component no longer apply.
    switch (op) {
      case FieldPathOp::PlusOne: addLast(1); break;
      case FieldPathOp::PlusTwo: addLast(2); break;
      case FieldPathOp::PlusThree: addLast(3); break;
      case FieldPathOp::PlusFour: addLast(4); break;
      case FieldPathOp::PlusN: addLast(int64_t{r.readUBitVarFP()} + 5); break;
      case FieldPathOp::PopAllButOnePlusOne:
      case FieldPathOp::PopAllButOnePlusN:
      case FieldPathOp::PopAllButOnePlusNPack3Bits:
      case FieldPathOp::PopAllButOnePlusNPack6Bits: {
        while (fp.len > 1) fp.v[static_cast<size_t>(--fp.len)] = 0;
        ready = 1;
        int64_t delta = op == FieldPathOp::PopAllButOnePlusOne ? 0
                        : op == FieldPathOp::PopAllButOnePlusN ? int64_t{r.readUBitVarFP()}
                        : op == FieldPathOp::PopAllButOnePlusNPack3Bits ? int64_t{r.read(3)}
                                                                      : int64_t{r.read(6)};
        addLast(delta + 1);
        break;
      }
      case FieldPathOp::PushOneLeftDeltaNRightZero:
      case FieldPathOp::PushOneLeftDeltaNRightNonZero:
      case FieldPathOp::PushOneLeftDeltaNRightNonZeroPack6Bits: {
        // The pushed level hangs below the changed last component, which is
        // past `ready`, so no level goes stale.
        if (fp.len >= kMaxFieldPathDepth) return fail("corrupt field path");
        int64_t left, right;
        if (op == FieldPathOp::PushOneLeftDeltaNRightZero) {
          left = r.readUBitVarFP();
          right = 0;
        } else if (op == FieldPathOp::PushOneLeftDeltaNRightNonZero) {
          left = int64_t{r.readUBitVarFP()} + 2;
          right = int64_t{r.readUBitVarFP()} + 1;
        } else {
          left = int64_t{r.read(3)} + 2;
          right = int64_t{r.read(3)} + 1;
        }
        addLast(left);
        fp.v[static_cast<size_t>(fp.len++)] = static_cast<int32_t>(right);
        break;
      }
      case FieldPathOp::FieldPathEncodeFinish: goto values;
      default: {
        FieldPath before = fp;
        if (!applyFieldPathOp(op, fp, r)) return fail("corrupt field path");
        int common = 0;
        int shorter = std::min(before.len, fp.len);
        while (common < shorter && before.v[static_cast<size_t>(common)] == fp.v[static_cast<size_t>(common)])
          ++common;
        ready = std::min(ready, common + 1);
      }
    }
    if (count++ >= kMaxPathsPerRecord) return fail("too many field paths in one record");
    if (late) {
      paths_.push_back(fp);
      continue;
    }
    const ValuePlan* plan = planOf(e, fp, ready);
    if (!plan) [[unlikely]] {
      memoizable_ = false;
      Step step;
      if (!resolve(e, fp, step.decoder, step.prop, step.polymorphic))
        return fail("field path outside the fields of " + e.cls->name);
      plan = &slowPlans_.emplace_back(planValue(step.decoder, step.prop, step.polymorphic));
    }
    if (plan->merge != 0 && plan->merge == lastMerge) {
      out[-1].bits += plan->bits;
      continue;
    }
    if (out == outEnd) [[unlikely]] {
      size_t used = actions_.size();
      actions_.resize(used * 2);
      out = actions_.data() + used;
      outEnd = actions_.data() + actions_.size();
    }
    *out++ = Action{plan, plan->bits};
    lastMerge = plan->merge;
    late = plan->polymorphic != nullptr;
  }
values:
  actionCount = static_cast<size_t>(out - actions_.data());
  return {};
}

void Entities::decodeStep(Entity& e, const Step& step, BitReader& r) {
  std::string* text = step.prop == kPropText ? &e.text : nullptr;
  int64_t value = decodeValue(*step.decoder, r, text);
  if (step.prop != kPropNone && step.prop != kPropText) e.props[static_cast<size_t>(step.prop)] = value;
  const Field* polymorphic = step.polymorphic;
  if (polymorphic && value >= 1 && static_cast<size_t>(value) <= polymorphic->polymorphic.size()) {
    const Serializer* chosen = polymorphic->polymorphic[static_cast<size_t>(value - 1)];
    bool found = false;
    for (auto& [field, current] : e.polymorphic) {
      if (field == polymorphic) {
        current = chosen;
        found = true;
      }
    }
    if (!found) e.polymorphic.emplace_back(polymorphic, chosen);
    cache_.valid = false;  // later paths may walk into the new type
  }
}

kestrum::Result<size_t> Entities::readBaseline(Entity& e, std::span<const uint8_t> bytes) {
  BitReader r(bytes.data(), bytes.size());
  KESTRUM_TRY(readFields(e, r));
  if (r.bitsLeft() > maxLeftover_) maxLeftover_ = r.bitsLeft();
  return r.bitsLeft();
}

kestrum::Status Entities::checkBaselineConsumed(const Entity& e, size_t bitsLeft, bool strict) {
  if (strict && bitsLeft >= 8) return fail("baseline of " + e.cls->name + " not consumed");
  return {};
}

kestrum::Status Entities::applyBaseline(Entity& e, std::span<const uint8_t> bytes, bool strict) {
  if (bytes.empty()) return {};
  KESTRUM_TRY_ASSIGN(size_t left, readBaseline(e, bytes));
  return checkBaselineConsumed(e, left, strict);
}

kestrum::Status Entities::applyClassBaseline(Entity& e, uint64_t tablesGeneration, std::span<const uint8_t> bytes,
                                             bool strict) {
  if (bytes.empty()) return {};
  DecodedBaseline& cached = classBaselines_[e.classId];
  bool hit = cached.cls == e.cls && cached.tablesGeneration == tablesGeneration &&
             std::equal(bytes.begin(), bytes.end(), cached.bytes.begin(), cached.bytes.end());
  if (!hit) {
    cached.cls = nullptr;  // until this decode succeeds
    KESTRUM_TRY_ASSIGN(size_t left, readBaseline(e, bytes));
    cached.cls = e.cls;
    cached.tablesGeneration = tablesGeneration;
    cached.bytes.assign(bytes.begin(), bytes.end());
    cached.props = e.props;
    cached.text = e.text;
    cached.polymorphic = e.polymorphic;
    cached.bitsLeft = left;
  } else {
    e.props = cached.props;
    e.text = cached.text;
    e.polymorphic = cached.polymorphic;
  }
  return checkBaselineConsumed(e, cached.bitsLeft, strict);
}

kestrum::Status Entities::readPacketEntities(std::span<const uint8_t> message, const SendTables& tables,
                                             const BaselineSource& baselines, bool strict,
                                             EntityObserver& observer) {
  int32_t updated = 0;
  bool isDelta = false;
  bool hasPvsBits = false;
  std::span<const uint8_t> data;
  alternates_.clear();
  ProtoReader m(message);
  while (m.next()) {
    switch (m.field()) {
      case 2: updated = m.i32(); break;
      case 3: isDelta = m.boolean(); break;
      case 7: data = m.bytes(); break;
      case 15: {
        ProtoReader a = m.message();
        int32_t entity = -1, baseline = -1;
        while (a.next()) {
          if (a.field() == 1) entity = a.i32();
          if (a.field() == 2) baseline = a.i32();
        }
        if (a.error()) return fail("corrupt packet entities");
        alternates_.emplace_back(entity, baseline);
        break;
      }
      case 16: hasPvsBits = m.u32() != 0; break;
      default: break;
    }
  }
  if (m.error()) return fail("corrupt packet entities");
  if (!tables.ready() || classIdBits_ == 0) return fail("entities before class information");
  generation_ = tables.generation();
  // Later full snapshots repeat what the deltas already built.
  if (!isDelta) {
    if (sawFullSnapshot_) return {};
    sawFullSnapshot_ = true;
  }
  ++stats_.packetEntities;
  if (updated < 0 || static_cast<uint64_t>(updated) > data.size() * 8) return fail("corrupt packet entities");

  BitReader r(data.data(), data.size());
  int64_t index = -1;
  PropValues before;
  const uint32_t observed = observer.observedKinds() & ~kindBit(EntityKind::Other);
  auto told = [observed](const Entity& e) { return (observed & kindBit(e.kind())) != 0; };
  for (int32_t k = 0; k < updated; ++k) {
    index += int64_t{r.readUBitVar()} + 1;
    if (r.overflowed()) return fail("entity data runs past the end");
    if (index >= kMaxEntities) return fail("entity index out of range");
    uint32_t cmd = r.read(2);
    if (static_cast<size_t>(index) >= table_.size()) table_.resize(static_cast<size_t>(index) + 1);
    auto& slot = table_[static_cast<size_t>(index)];
    if ((cmd & 1) == 0 && (cmd & 2) != 0) {
      auto classId = static_cast<int32_t>(r.read(classIdBits_));
      uint32_t serial = r.read(17);
      r.readVarUint32();  // unknown; CS2 writes it after the serial
      const EntityClass* cls = tables.entityClass(classId);
      if (!cls || !cls->serializer) return fail("entity of an unknown class " + std::to_string(classId));
      bool sameEntity = slot && slot->serial == serial && slot->classId == classId;
      if (!sameEntity) {
        if (!slot) ++live_;
        slot = std::make_unique<Entity>();
        slot->index = static_cast<int32_t>(index);
        slot->serial = serial;
        slot->classId = classId;
        slot->cls = cls;
        KESTRUM_TRY(applyClassBaseline(*slot, tables.generation(), baselines.classBaseline(classId), strict));
      }
      slot->active = true;
      bool tell = told(*slot);
      if (tell) before = slot->props;
      KESTRUM_TRY(readFields(*slot, r));
      ++stats_.creates;
      if (tell) observer.entityChanged(*slot, before, !sameEntity);
    } else if ((cmd & 1) == 0) {
      if (hasPvsBits && (r.read(2) & 1) != 0) continue;  // unchanged
      if (!slot) return fail("update of an entity that does not exist");
      for (auto [entity, baseline] : alternates_)
        if (entity == index) KESTRUM_TRY(applyBaseline(*slot, baselines.baselineEntry(baseline), strict));
      bool tell = told(*slot);
      if (tell) before = slot->props;
      KESTRUM_TRY(readFields(*slot, r));
      ++stats_.updates;
      if (tell) observer.entityChanged(*slot, before, false);
    } else {
      // Leaving the view keeps the entity known; bit 2 also deletes it.
      if (slot) slot->active = false;
      if (cmd == 3 && slot) {
        slot.reset();
        --live_;
        ++stats_.deletes;
      } else {
        ++stats_.leaves;
      }
    }
  }
  if (r.overflowed()) return fail("entity data runs past the end");
  if (r.bitsLeft() > maxLeftover_) maxLeftover_ = r.bitsLeft();
  if (strict && r.bitsLeft() >= 8) return fail("entity data not consumed");
  return {};
}

}  // namespace dem
