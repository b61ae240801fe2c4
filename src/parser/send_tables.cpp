/*
 * Decodes the send-tables message into raw serializer and field records that refer to names by
 * symbol index, then resolves them in wire order into shared Field objects, each with a model and
 * decoders chosen once, and into Serializers looked up by name and version or by name alone. Each
 * tracked property is bound to one simple field of its serializer, and the game-rules serializer's
 * round counters decide whether rounds come from the game rules. Class info, read afterwards, maps
 * each class id to a serializer by name. Per-field plans are built on first use and decide, for
 * each value, whether it is decoded or skipped. Both reads bump the generation, so anything
 * derived from older tables can tell it is stale.
 */
#include "parser/send_tables.h"

#include <charconv>

#include "parser/proto_reader.h"

namespace dem {

using kestrum::fail;

namespace {

// The field as it appears on the wire. type, name, encoder and childName are symbol indices, with
// -1 meaning absent. low and high default to 0 and 1 when the message omits them. hasBitCount is
// needed because a bit count of zero is itself a valid value.
struct RawField {
  int32_t type = -1, name = -1, encoder = -1;
  int32_t bitCount = 0;
  bool hasBitCount = false;
  float low = 0.0f, high = 1.0f;
  int32_t flags = 0;
  int32_t childName = -1, childVersion = 0;
  std::vector<std::pair<int32_t, int32_t>> polymorphic;
};

// name is a symbol index, and fields lists indices into the raw field list in field order.
struct RawSerializer {
  int32_t name = -1, version = 0;
  std::vector<int32_t> fields;
};

// Fields of these types are pointers even though the type has no '*'.
constexpr std::string_view kPointerTypes[] = {
    "CBodyComponent", "CBodyComponentBaseAnimating", "CBodyComponentBaseAnimatingOverlay",
    "CBodyComponentBaseModelEntity", "CBodyComponentDCGBaseAnimating",
    "CBodyComponentSkeletonInstance", "CBodyComponentPoint", "CLightComponent",
    "CRenderComponent", "CPhysicsComponent",
};

// An explicit '*' or a base listed in kPointerTypes counts as a pointer. When the field also has a
// child serializer, this makes it a FixedTable instead of a VarTable.
bool isPointerType(const FieldType& t) {
  if (t.pointer) return true;
  for (auto p : kPointerTypes)
    if (t.base == p) return true;
  return false;
}

// Strips spaces only; type text pads generics with spaces, as in "CHandle< X >".
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Reads its own copy of the sub-message because the reader is passed by value. Unknown field
// numbers are ignored. Returns false on a corrupt message.
bool parseRawField(ProtoReader m, RawField& f) {
  while (m.next()) {
    switch (m.field()) {
      case 1: f.type = m.i32(); break;
      case 2: f.name = m.i32(); break;
      case 3: f.bitCount = m.i32(); f.hasBitCount = true; break;
      case 4: f.low = m.f32(); break;
      case 5: f.high = m.f32(); break;
      case 6: f.flags = m.i32(); break;
      case 7: f.childName = m.i32(); break;
      case 8: f.childVersion = m.i32(); break;
      case 10: f.encoder = m.i32(); break;
      // Each field-11 message adds one polymorphic pair. A missing name stays -1, so the later
      // symbol lookup fails and the whole read fails.
      case 11: {
        ProtoReader p = m.message();
        int32_t name = -1, version = 0;
        while (p.next()) {
          if (p.field() == 1) name = p.i32();
          if (p.field() == 2) version = p.i32();
        }
        if (p.error()) return false;
        f.polymorphic.emplace_back(name, version);
        break;
      }
      default: break;
    }
  }
  return !m.error();
}

// The model decides which values a field has. Only Simple binds the tracked prop. A FixedTable's
// own value is its "is set" flag, and it is read only when polymorphic types exist. VarArray and
// VarTable have a length value. Arrays plan one element value.
FieldPlan planField(const Field& f, Prop prop) {
  FieldPlan p;
  p.field = &f;
  p.child = f.child;
  p.model = f.model;
  switch (f.model) {
    case FieldModel::Simple: p.own = planValue(&f.decoder, prop, nullptr); break;
    case FieldModel::FixedTable:
      p.own = planValue(&f.decoder, kPropNone, f.polymorphic.empty() ? nullptr : &f);
      break;
    case FieldModel::VarArray:
      p.own = planValue(&kLengthDecoder, kPropNone, nullptr);
      p.element = planValue(&f.element, kPropNone, nullptr);
      break;
    case FieldModel::VarTable: p.own = planValue(&kLengthDecoder, kPropNone, nullptr); break;
    case FieldModel::FixedArray: p.element = planValue(&f.element, kPropNone, nullptr); break;
  }
  return p;
}

}  // namespace

// read is set only for a tracked prop or a polymorphic pointer. Unread values get a merge class by
// skip kind. Example: unread Bits values of widths 3 and 5 both get merge 1 and add up to one
// 8-bit skip. Two unread varints each have bits 1 and merge to a count of 2. Flagged skips never
// merge.
ValuePlan planValue(const FieldDecoder* decoder, Prop prop, const Field* polymorphic) {
  ValuePlan p;
  p.decoder = decoder;
  p.polymorphic = polymorphic;
  p.prop = prop;
  p.read = prop != kPropNone || polymorphic != nullptr;
  p.skip = decoder->skip;
  p.bits = decoder->skip == SkipKind::Varint ? 1 : decoder->skipBits;
  if (!p.read && p.skip == SkipKind::Bits) p.merge = 1;
  if (!p.read && p.skip == SkipKind::Varint) p.merge = 2;
  return p;
}

// Rebuilds the plan from scratch and marks it done. The plan is mutable, so this works on a const
// serializer. fields and props are parallel, with equal length set by readSendTables.
const std::vector<FieldPlan>& planFields(const Serializer& s) {
  s.plan.clear();
  s.plan.reserve(s.fields.size());
  for (size_t i = 0; i < s.fields.size(); ++i) s.plan.push_back(planField(*s.fields[i], s.props[i]));
  s.planned = true;
  return s.plan;
}

// Splits at the first '<', '[' or '*'. Example: "CHandle< CCSPlayerPawn >[4]" gives base
// "CHandle", generic "CCSPlayerPawn" and count 4.
FieldType parseFieldType(std::string_view text) {
  FieldType t;
  size_t cut = text.find_first_of("<[*");
  t.base = std::string(trim(text.substr(0, cut)));
  if (cut == std::string_view::npos) return t;
  std::string_view rest = text.substr(cut);
  if (rest.front() == '<') {
    // Searching from the end pairs the outer '<' with the outer '>', so a nested generic stays
    // whole. Without a '>', only the base is kept.
    size_t close = rest.rfind('>');
    if (close == std::string_view::npos) return t;
    t.generic = std::string(trim(rest.substr(1, close - 1)));
    rest = trim(rest.substr(close + 1));
  }
  if (!rest.empty() && rest.front() == '*') {
    t.pointer = true;
    rest = trim(rest.substr(1));
  }
  if (!rest.empty() && rest.front() == '[') {
    // Takes the text between '[' and ']', or up to the end when there is no ']'.
    std::string_view count = rest.substr(1, rest.find(']') == std::string_view::npos ? rest.size() - 1 : rest.find(']') - 1);
    int32_t n = 0;
    auto [ptr, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
    // A whole decimal is used as it stands. The two named counts get the lengths given here, and
    // any other text falls back to 1024.
    if (ec == std::errc() && ptr == count.data() + count.size()) {
      t.count = n;
    } else if (count == "MAX_ITEM_STOCKS") {
      t.count = 8;
    } else if (count == "MAX_ABILITY_DRAFT_ABILITIES") {
      t.count = 48;
    } else {
      t.count = 1024;
    }
  }
  return t;
}

const Serializer* SendTables::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// All earlier fields, serializers and classes are dropped before parsing starts. After a failure,
// only what was built before that failure remains.
kestrum::Status SendTables::readSendTables(std::span<const uint8_t> payload) {
  ++generation_;
  fields_.clear();
  serializers_.clear();
  byKey_.clear();
  byName_.clear();
  classes_.clear();

  std::span<const uint8_t> data;
  ProtoReader outer(payload);
  while (outer.next())
    if (outer.field() == 1) data = outer.bytes();
  if (outer.error()) return fail("corrupt send tables");
  // The field-1 bytes hold a varint length followed by the serializer message, and that length
  // must fit in the bytes that remain.
  const uint8_t* p = data.data();
  uint64_t length = 0;
  if (!ProtoReader::decodeVarint(p, data.data() + data.size(), length) ||
      length > static_cast<uint64_t>(data.data() + data.size() - p))
    return fail("corrupt send tables");

  std::vector<std::string_view> symbols;
  std::vector<RawField> rawFields;
  std::vector<RawSerializer> rawSerializers;
  ProtoReader m(std::span<const uint8_t>(p, static_cast<size_t>(length)));
  while (m.next()) {
    switch (m.field()) {
      case 1: {
        RawSerializer s;
        ProtoReader sm = m.message();
        while (sm.next()) {
          if (sm.field() == 1) s.name = sm.i32();
          if (sm.field() == 2) s.version = sm.i32();
          // Field 3 is a list of varints; forEachVarint appends each field index.
          if (sm.field() == 3 && !sm.forEachVarint([&](uint64_t v) { s.fields.push_back(static_cast<int32_t>(v)); }))
            return fail("corrupt send tables");
        }
        if (sm.error()) return fail("corrupt send tables");
        rawSerializers.push_back(std::move(s));
        break;
      }
      // Symbols stay as views into the payload, so every name that is kept is copied into a
      // std::string.
      case 2: symbols.push_back(m.str()); break;
      case 3: {
        RawField f;
        if (!parseRawField(m.message(), f)) return fail("corrupt send tables");
        rawFields.push_back(std::move(f));
        break;
      }
      default: break;
    }
  }
  if (m.error()) return fail("corrupt send tables");

  auto symbol = [&](int32_t i, std::string_view& out) {
    if (i < 0 || i >= static_cast<int32_t>(symbols.size())) return false;
    out = symbols[i];
    return true;
  };

  // A field object is shared by every serializer listing its index.
  std::vector<const Field*> built(rawFields.size(), nullptr);
  // Memoised, so each raw field index is built once and its Field is shared. fields_ is a deque,
  // so addresses stay valid as more fields are added. Returns null on a bad index or symbol, or on
  // an unknown child or polymorphic serializer.
  auto buildField = [&](int32_t index) -> const Field* {
    if (index < 0 || index >= static_cast<int32_t>(rawFields.size())) return nullptr;
    if (built[index]) return built[index];
    const RawField& raw = rawFields[index];
    std::string_view typeText, name, encoder;
    if (!symbol(raw.type, typeText) || !symbol(raw.name, name)) return nullptr;
    if (raw.encoder >= 0 && !symbol(raw.encoder, encoder)) return nullptr;
    FieldType type = parseFieldType(typeText);
    Field& f = fields_.emplace_back();
    f.name = std::string(name);
    if (raw.childName >= 0) {
      std::string_view childName;
      if (!symbol(raw.childName, childName)) return nullptr;
      auto it = byKey_.find({std::string(childName), raw.childVersion});
      if (it == byKey_.end()) return nullptr;  // the game defines children first
      f.child = it->second;
      for (auto [polyName, polyVersion] : raw.polymorphic) {
        std::string_view pn;
        if (!symbol(polyName, pn)) return nullptr;
        auto pit = byKey_.find({std::string(pn), polyVersion});
        if (pit == byKey_.end()) return nullptr;
        f.polymorphic.push_back(pit->second);
      }
    }
    FieldTraits traits{f.name, type.base, encoder, raw.bitCount, raw.hasBitCount, raw.low, raw.high, raw.flags};
    // The first match wins. A pointer with a child becomes a FixedTable whose own value is a Bool
    // or, with polymorphic types, a Polymorphic. Any other child makes a VarTable. A counted type
    // other than char is a FixedArray, so char[N] stays one Simple value. The vector bases become
    // VarArray, and anything else is Simple.
    if (f.child && isPointerType(type)) {
      f.model = FieldModel::FixedTable;
      f.decoder.kind = f.polymorphic.empty() ? DecoderKind::Bool : DecoderKind::Polymorphic;
      planSkip(f.decoder);
    } else if (f.child) {
      f.model = FieldModel::VarTable;
    } else if (type.count > 0 && type.base != "char") {
      f.model = FieldModel::FixedArray;
      f.element = selectDecoder(traits);
    } else if (type.base == "CUtlVector" || type.base == "CNetworkUtlVectorBase" ||
               type.base == "CUtlVectorEmbeddedNetworkVar") {
      f.model = FieldModel::VarArray;
      // Example: the generic "CHandle< X >" gives the element base "CHandle", and that base
      // decides the element decoder.
      FieldType element = parseFieldType(type.generic);
      FieldTraits elementTraits = traits;
      elementTraits.baseType = element.base;
      f.element = selectDecoder(elementTraits);
    } else {
      f.decoder = selectDecoder(traits);
    }
    built[index] = &f;
    return &f;
  };

  // A serializer is registered only after all its fields are built. A field can therefore refer
  // only to serializers that come earlier in the list.
  for (const RawSerializer& raw : rawSerializers) {
    std::string_view name;
    if (!symbol(raw.name, name)) return fail("corrupt send tables");
    Serializer& s = serializers_.emplace_back();
    s.name = std::string(name);
    s.version = raw.version;
    for (int32_t index : raw.fields) {
      const Field* f = buildField(index);
      if (!f) return fail("corrupt send tables: bad field " + std::to_string(index) + " in " + s.name);
      s.fields.push_back(f);
    }
    s.props.assign(s.fields.size(), kPropNone);
    // Each tracked prop binds to at most one field per serializer, and only to a Simple one.
    for (const TrackedProp& t : kTrackedProps) {
      if (t.serializer != s.name) continue;
      for (size_t i = 0; i < s.fields.size(); ++i) {
        if (s.fields[i]->name == t.field && s.fields[i]->model == FieldModel::Simple) {
          s.props[i] = t.prop;
          break;  // names can repeat in one serializer; the first one counts
        }
      }
    }
    // A repeated name and version replaces the earlier map entry, and byName_ ends up pointing at
    // the last one seen.
    byKey_[{s.name, s.version}] = &s;
    byName_[s.name] = &s;
  }

  // Both counters must be bound; with only one, rounds keep coming from game events.
  roundsFromRules_ = false;
  if (const Serializer* rules = find(std::string(kGameRulesSerializer))) {
    bool start = false, end = false;
    for (Prop p : rules->props) {
      start = start || p == kPropRoundStartCount;
      end = end || p == kPropRoundEndCount;
    }
    roundsFromRules_ = start && end;
  }
  return {};
}

// Replaces only the classes, so the serializers stay. The class table grows to the largest id, and
// any gaps keep a null serializer and kind Other. A name without a serializer gives a null
// serializer.
kestrum::Status SendTables::readClassInfo(std::span<const uint8_t> payload) {
  if (serializers_.empty()) return fail("class info before send tables");
  ++generation_;
  classes_.clear();
  ProtoReader m(payload);
  while (m.next()) {
    if (m.field() != 1) continue;
    ProtoReader c = m.message();
    int32_t id = -1;
    std::string name;
    while (c.next()) {
      if (c.field() == 1) id = c.i32();
      if (c.field() == 2) name = std::string(c.str());
    }
    // An id that is missing (-1) or not below 65536 fails the whole read.
    if (c.error() || id < 0 || id >= (1 << 16)) return fail("corrupt class info");
    if (id >= static_cast<int32_t>(classes_.size())) classes_.resize(id + 1);
    EntityClass& ec = classes_[id];
    ec.serializer = find(name);
    // If several tracked entries match the name, the last one sets the kind.
    for (const TrackedClass& tracked : kTrackedClasses)
      if (name == tracked.name) ec.kind = tracked.kind;
    ec.name = std::move(name);
  }
  if (m.error()) return fail("corrupt class info");
  return {};
}

}  // namespace dem
