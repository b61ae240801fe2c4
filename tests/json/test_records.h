// A small record holding one member of every supported kind, bound twice:
// once with every member always written, once with every member omitEmpty.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "json/json.h"

namespace kestrum::testing {

struct Inner {
  int64_t N = 0;
  bool operator==(const Inner&) const = default;
};

struct AllKinds {
  bool B = false;
  int64_t I = 0;
  std::optional<int64_t> MaybeI;
  double D = 0;
  std::string S;
  std::vector<std::string> List;
  std::optional<std::vector<std::string>> MaybeList;
  std::map<std::string, int64_t> Dict;
  std::optional<std::map<std::string, bool>> MaybeDict;
  std::optional<Inner> MaybeInner;
  std::shared_ptr<const std::map<std::string, bool>> SharedDict;
  LocalTime When;
};

struct OmitAll : AllKinds {};

// The text of `value`, failing the test when it cannot be written.
inline std::string encoded(const auto& value) {
  auto text = json::encode(value);
  EXPECT_TRUE(text.has_value()) << text.error().message();
  return text.value_or("");
}

}  // namespace kestrum::testing

namespace kestrum::json {

template <>
struct Binding<testing::Inner> {
  static constexpr auto fields = std::make_tuple(field("n", &testing::Inner::N));
};

template <>
struct Binding<testing::AllKinds> {
  using T = testing::AllKinds;
  static constexpr auto fields = std::make_tuple(
      field("b", &T::B), field("i", &T::I), field("maybeI", &T::MaybeI), field("d", &T::D),
      field("s", &T::S),
      field("list", &T::List), field("maybeList", &T::MaybeList), field("dict", &T::Dict),
      field("maybeDict", &T::MaybeDict), field("maybeInner", &T::MaybeInner),
      field("sharedDict", &T::SharedDict), field("when", &T::When));
};

template <>
struct Binding<testing::OmitAll> {
  using T = testing::AllKinds;
  static constexpr auto fields = std::make_tuple(
      field("b", &T::B, omitEmpty), field("i", &T::I, omitEmpty),
      field("maybeI", &T::MaybeI, omitEmpty), field("d", &T::D, omitEmpty),
      field("s", &T::S, omitEmpty), field("list", &T::List, omitEmpty),
      field("maybeList", &T::MaybeList, omitEmpty), field("dict", &T::Dict, omitEmpty),
      field("maybeDict", &T::MaybeDict, omitEmpty),
      field("maybeInner", &T::MaybeInner, omitEmpty),
      field("sharedDict", &T::SharedDict, omitEmpty), field("when", &T::When, omitEmpty));
};

}  // namespace kestrum::json
