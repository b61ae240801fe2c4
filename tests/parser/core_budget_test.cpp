// A parse reads ahead on a second thread only while the parses under way
// leave it two cores; the share is counted until the parse ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parser/core_budget.h"

namespace {

using dem::CoreBudget;

// Which of four parses started one after the other may read ahead.
std::string readAheadOfFour(CoreBudget& budget) {
  std::vector<std::unique_ptr<CoreBudget::Share>> shares;
  std::string got;
  for (int i = 0; i < 4; ++i) {
    shares.push_back(std::make_unique<CoreBudget::Share>(budget));
    got += shares.back()->readAhead() ? 'A' : '-';
  }
  return got;
}

TEST(CoreBudget, AParseReadsAheadOnlyWithTwoCoresLeft) {
  struct Case {
    unsigned cores;
    const char* want;
  };
  const Case cases[] = {
      {0, "----"},  // unknown: one core
      {1, "----"},
      {2, "A---"},
      {3, "A---"},  // the second would need two of the one left
      {4, "AA--"},
  };
  for (const auto& c : cases) {
    CoreBudget budget(c.cores);
    EXPECT_EQ(readAheadOfFour(budget), c.want) << c.cores << " cores";
    // Every share was given back when its parse ended.
    EXPECT_EQ(readAheadOfFour(budget), c.want) << c.cores << " cores, again";
  }
}

TEST(CoreBudget, TwoSlotsOnTwoCoresSettleOnReadingInline) {
  CoreBudget budget(2);
  auto first = std::make_unique<CoreBudget::Share>(budget);
  CoreBudget::Share second(budget);
  EXPECT_TRUE(first->readAhead());
  EXPECT_FALSE(second.readAhead());
  // The first ends while the second still runs: its successor finds one
  // core busy and reads inline too.
  first.reset();
  CoreBudget::Share third(budget);
  EXPECT_FALSE(third.readAhead());
}

}  // namespace
