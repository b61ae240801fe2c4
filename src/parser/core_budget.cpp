#include "parser/core_budget.h"

#include <thread>

namespace dem {

CoreBudget::CoreBudget(unsigned cores) : cores_(cores == 0 ? 1 : cores) {}

CoreBudget& CoreBudget::process() {
  static CoreBudget* budget = new CoreBudget(std::thread::hardware_concurrency());
  return *budget;
}

CoreBudget::Share::Share(CoreBudget& budget) : budget_(budget) {
  std::lock_guard lock(budget_.mu_);
  readAhead_ = budget_.threads_ + 2 <= budget_.cores_;
  budget_.threads_ += readAhead_ ? 2 : 1;
}

CoreBudget::Share::~Share() {
  std::lock_guard lock(budget_.mu_);
  budget_.threads_ -= readAhead_ ? 2 : 1;
}

}  // namespace dem
