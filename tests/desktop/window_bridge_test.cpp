// nativeDialog and requestWindowClose against a stand-in window: a thread
// with a message queue of its own, woken the way a platform window is.
#include "desktop/window_bridge.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "desktop/window.h"

namespace kestrum {
namespace {

// The Russian texts, as users have always read them.
const std::string kNoWindow = "Окно программы закрыто.";

class StandInWindow {
 public:
  StandInWindow() {
    openWindowBridge([this] { wake(); }, [this] { closing = true; });
    thread_ = std::thread([this] { loop(); });
  }
  ~StandInWindow() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      cv_.notify_all();
    }
    thread_.join();
    closeWindowBridge();
  }
  bool closing = false;  // only touched on the window's thread, read after join

 private:
  void wake() {
    std::lock_guard lock(mutex_);
    ++wakes_;
    cv_.notify_all();
  }
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return wakes_ > 0 || stop_; });
      if (wakes_ == 0 && stop_) return;
      wakes_ = 0;
      lock.unlock();
      runPostedOperations();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  int wakes_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

TEST(NativeDialog, AnswersOnTheWindowThreadAndTurnsCancelIntoAnEmptyPath) {
  StandInWindow window;
  const auto caller = std::this_thread::get_id();
  std::thread::id ranOn;
  auto chosen = nativeDialog([&]() -> Result<std::string> {
    ranOn = std::this_thread::get_id();
    return std::string("/home/me/demos");
  });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, "/home/me/demos");
  EXPECT_NE(ranOn, caller);

  auto cancelled = nativeDialog([]() -> Result<std::string> { return fail(dialogCancelled()); });
  ASSERT_TRUE(cancelled) << cancelled.error().message();
  EXPECT_EQ(*cancelled, "");

  auto failed = nativeDialog([]() -> Result<std::string> { return fail("the dialog broke"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "the dialog broke");
}

TEST(NativeDialog, ManyRequestThreadsEachGetTheirOwnAnswer) {
  StandInWindow window;
  std::vector<std::thread> threads;
  std::vector<std::string> answers(8);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    threads.emplace_back([&, i] {
      auto a = nativeDialog([i]() -> Result<std::string> { return std::to_string(i); });
      answers[i] = a ? *a : a.error().message();
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], std::to_string(i));
}

TEST(NativeDialog, FailsWithoutAWindowAndWhenTheWindowClosesFirst) {
  auto none = chooseFolder("", Language::Russian);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), kNoWindow);

  // A window that never runs what is posted, then closes.
  openWindowBridge([] {}, [] {});
  Result<std::string> answer;
  std::thread request([&] { answer = nativeDialog([]() -> Result<std::string> { return std::string("x"); }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  closeWindowBridge();
  request.join();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(), kNoWindow);
}

TEST(RequestWindowClose, RunsTheCloseOnTheWindowThreadAndIsHarmlessWithoutOne) {
  requestWindowClose();
  bool closing = false;
  {
    StandInWindow window;
    requestWindowClose();
    // A dialog posted after the close request runs after it: order is kept.
    auto after = nativeDialog([&]() -> Result<std::string> {
      closing = window.closing;
      return std::string();
    });
    ASSERT_TRUE(after);
  }
  EXPECT_TRUE(closing);
}

}  // namespace
}  // namespace kestrum
