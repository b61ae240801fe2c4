// Which parses may read ahead on a thread of their own. Reading ahead halves
// one demo's wall time when a core is idle, but a folder analysed by two
// slots on two cores already keeps both busy: a third thread only adds its
// hand-overs and the scheduler's switching. So every parse in the process
// counts the threads it runs (one, or two while reading ahead), and a parse
// reads ahead only when the threads already running leave two cores for it.
// The choice is made once, when the parse starts, and kept until it ends.
//
// Threading: safe to use from any thread; `mu_` guards the count and is
// held only to change it.
#pragma once

#include <mutex>

namespace dem {

class CoreBudget {
 public:
  explicit CoreBudget(unsigned cores);
  CoreBudget(const CoreBudget&) = delete;
  CoreBudget& operator=(const CoreBudget&) = delete;

  // The process's budget, of std::thread::hardware_concurrency() cores (one
  // when that is unknown). Never destroyed, so a parse may end at exit.
  static CoreBudget& process();

  // One parse's share, held for the whole parse.
  class Share {
   public:
    explicit Share(CoreBudget& budget);
    ~Share();
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    // Whether the parse may read ahead on a second thread.
    bool readAhead() const { return readAhead_; }

   private:
    CoreBudget& budget_;
    bool readAhead_ = false;
  };

 private:
  const unsigned cores_;
  std::mutex mu_;
  unsigned threads_ = 0;  // threads the parses under way run
};

}  // namespace dem
