#include "platform/background_work.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace kestrum {
namespace {

TEST(RunInBackground, AnswersFromAnotherThreadAndPassesItsExceptionBack) {
  const auto caller = std::this_thread::get_id();
  auto answer = runInBackground([&] {
    EXPECT_NE(std::this_thread::get_id(), caller);
    return std::make_unique<std::string>("moved out");  // move-only results too
  });
  EXPECT_EQ(*answer, "moved out");

  EXPECT_THROW(runInBackground([]() -> int { throw std::runtime_error("analysis failed"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace kestrum
