#include <gtest/gtest.h>
#include <windows.h>

#include "platform/background_work.h"

namespace kestrum {
namespace {

int ownPriority() { return GetThreadPriority(GetCurrentThread()); }

TEST(RunInBackground, RunsBelowTheCallersPriorityAndLeavesTheCallerAsItWas) {
  const int before = ownPriority();
  const int inside = runInBackground(ownPriority);
  EXPECT_LT(inside, before);
  EXPECT_EQ(ownPriority(), before);
}

}  // namespace
}  // namespace kestrum
