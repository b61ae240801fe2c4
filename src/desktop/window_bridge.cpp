#include "desktop/window_bridge.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "desktop/window.h"

namespace kestrum {
namespace {

struct Bridge {
  std::mutex mutex;
  bool open = false;
  bool running = false;  // runPostedOperations is under way on the window's thread
  std::deque<std::function<void()>> queue;
  std::function<void()> wake;
  std::function<void()> close;
};

// Never destroyed: a detached thread (the exit after an update) may still
// post to it while the process ends.
Bridge& bridge() {
  static Bridge& b = *new Bridge;
  return b;
}

// The one-slot queue between a request thread and the window's thread. When
// the operation is dropped unrun (the window closed first), the last copy of
// the posted closure goes away and answers Message::NoWindow, so nobody waits forever.
class AnswerSlot {
 public:
  void put(Result<std::string> answer) {
    std::lock_guard lock(mutex_);
    if (answer_) return;
    answer_ = std::move(answer);
    ready_.notify_all();
  }
  Result<std::string> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return answer_.has_value(); });
    return std::move(*answer_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<Result<std::string>> answer_;
};

class AnswerOnDrop {
 public:
  explicit AnswerOnDrop(std::shared_ptr<AnswerSlot> slot) : slot_(std::move(slot)) {}
  ~AnswerOnDrop() { slot_->put(fail(Message::NoWindow)); }
  AnswerOnDrop(const AnswerOnDrop&) = delete;
  AnswerOnDrop& operator=(const AnswerOnDrop&) = delete;

 private:
  std::shared_ptr<AnswerSlot> slot_;
};

}  // namespace

void openWindowBridge(std::function<void()> wake, std::function<void()> close) {
  std::lock_guard lock(bridge().mutex);
  bridge().open = true;
  bridge().wake = std::move(wake);
  bridge().close = std::move(close);
}

void closeWindowBridge() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(bridge().mutex);
    bridge().open = false;
    bridge().wake = nullptr;
    bridge().close = nullptr;
    dropped.swap(bridge().queue);
  }
  // Destroyed outside the lock: dropping answers waiting requests.
}

void runPostedOperations() {
  std::unique_lock lock(bridge().mutex);
  if (bridge().running) return;
  bridge().running = true;
  while (!bridge().queue.empty()) {
    auto operation = std::move(bridge().queue.front());
    bridge().queue.pop_front();
    lock.unlock();
    operation();
    operation = nullptr;
    lock.lock();
  }
  bridge().running = false;
}

bool postToWindow(std::function<void()> operation) {
  std::function<void()> wake;
  {
    std::lock_guard lock(bridge().mutex);
    if (!bridge().open) return false;
    bridge().queue.push_back(std::move(operation));
    wake = bridge().wake;
  }
  wake();
  return true;
}

namespace {

// Marks launchWindow's failure to open the window itself.
class WindowCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "window"; }
  std::string message(int) const override { return "the window cannot be opened"; }
};
const WindowCategory windowCategory;

}  // namespace

Error windowUnavailable(Text message) {
  return Error(std::move(message), std::error_code(1, windowCategory));
}

bool isWindowUnavailable(const Error& error) { return error.code() == std::error_code(1, windowCategory); }

Error dialogCancelled() {
  return Error("dialog cancelled", std::make_error_code(std::errc::operation_canceled));
}

Result<std::string> nativeDialog(const DialogOperation& operation) {
  auto slot = std::make_shared<AnswerSlot>();
  auto guard = std::make_shared<AnswerOnDrop>(slot);
  if (!postToWindow([operation, slot, guard] { slot->put(operation()); })) {
    return fail(Message::NoWindow);
  }
  guard.reset();
  Result<std::string> answer = slot->take();
  if (!answer && answer.error().is(std::errc::operation_canceled)) return std::string();
  return answer;
}

Result<std::string> chooseFolder(const std::string& startFolder, Language language) {
  const std::string title = Text(Message::DemoFolderChooserTitle).in(language);
  return nativeDialog([=] { return showFolderChooser(title, startFolder, language); });
}

Result<std::string> chooseSaveFile(const std::string& title, const std::string& suggestedName,
                                   const std::string& typeName, const std::string& extension,
                                   Language language) {
  return nativeDialog([=] { return showSaveDialog(title, suggestedName, typeName, extension, language); });
}

void requestWindowClose() {
  // The close itself runs on the window's thread; taken from the bridge there,
  // so a window that closed in between is left alone.
  postToWindow([] {
    std::function<void()> close;
    {
      std::lock_guard lock(bridge().mutex);
      close = bridge().close;
    }
    if (close) close();
  });
}

}  // namespace kestrum
