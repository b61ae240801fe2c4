#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/background_work.h"

namespace kestrum {
namespace {

int ownNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

TEST(RunInBackground, RunsBelowTheCallersPriorityAndLeavesTheCallerAsItWas) {
  const int before = ownNice();
  if (before >= 19) GTEST_SKIP() << "already at the lowest priority";
  const int inside = runInBackground(ownNice);
  EXPECT_GT(inside, before);
  EXPECT_EQ(ownNice(), before);
}

}  // namespace
}  // namespace kestrum
