#include "base/error.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(Error, WrapKeepsCauseAndCode) {
  auto root = Error::system("open", "/x", std::make_error_code(std::errc::no_such_file_or_directory));
  auto e = Error::wrap("failed to open file: %w", root);
  EXPECT_EQ(e.message(), "failed to open file: " + root.message());
  ASSERT_NE(e.cause(), nullptr);
  EXPECT_EQ(e.cause()->message(), root.message());
  EXPECT_TRUE(e.isNotFound());
  EXPECT_FALSE(Error::wrap("x: %w", Error("plain")).isNotFound());
}

TEST(Error, WrapWithoutVerbKeepsFormat) {
  EXPECT_EQ(Error::wrap("no verb", Error("c")).message(), "no verb");
  EXPECT_EQ(Error::wrap("%w (again)", Error("c")).message(), "c (again)");
}

// A name and a cause put into one message: marks inside either (a demo
// named "%w.dem", a cause that quotes "%s") arrive as they are, in every
// language.
TEST(Error, WrapWithAValueFillsBothMarksInOnePass) {
  const Error cause(Text("access %s denied"));
  const Error e = Error::wrap(Message::CleanupDemoNotChecked, Text("%w.dem"), cause);
  EXPECT_EQ(e.message(Language::Russian), "Не удалось проверить демку %w.dem: access %s denied");
  EXPECT_EQ(e.message(Language::English), "Couldn't check demo %w.dem: access %s denied");
  ASSERT_NE(e.cause(), nullptr);
  EXPECT_EQ(e.cause()->message(), "access %s denied");
}

TEST(Error, JoinTwoFailures) {
  auto e = Error::join(Error("write failed"),
                       Error("close failed", std::make_error_code(std::errc::io_error)));
  EXPECT_EQ(e.message(), "write failed\nclose failed");
  EXPECT_TRUE(e.is(std::errc::io_error));
}

Result<int> half(int v) {
  if (v % 2) return fail("odd");
  return v / 2;
}

Result<int> quarter(int v) {
  KESTRUM_TRY_ASSIGN(int h, half(v));
  KESTRUM_TRY(half(h));
  return h / 2;
}

TEST(Error, TryMacrosPropagate) {
  EXPECT_EQ(quarter(8).value(), 2);
  EXPECT_EQ(quarter(6).error().message(), "odd");
  EXPECT_EQ(quarter(3).error().message(), "odd");
}

}  // namespace
}  // namespace kestrum
