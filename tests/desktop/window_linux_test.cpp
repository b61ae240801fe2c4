// The window, the error dialog and game input against a real X server (a
// private Xvfb): the programs run as separate processes, as users start them.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "game/game_input.h"
#include "page_server_linux.h"
#include "private_display_linux.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

using namespace std::chrono_literals;
using testing::PrivateDisplay;
using testing::TempFolder;

// A started program; killed if the test ends before it does.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, const std::string& errFile,
        bool withDisplay = true) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, 2) < 0) _exit(127);
      if (!withDisplay) unsetenv("DISPLAY");
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit code, or -1 when it has not ended within the limit.
  int wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string slurp(const std::filesystem::path& path) { return testing::readFile(path); }

// Sets an environment variable, or removes it given nullptr, for its life.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) previous_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (previous_) {
      setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

class OnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed";
  }
  PrivateDisplay display;
  TempFolder folder;
};

TEST_F(OnXvfb, WindowOpensThePageOnceAtATime) {
  // Without $XDG_RUNTIME_DIR (su, sudo, startx) the lock was once a name in
  // the shared temporary folder, where another user could make it first.
  // The lock is the data folder's now: that name is never looked at.
  const std::filesystem::path shared = folder / "tmp";
  std::filesystem::create_directory(shared);
  std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  const std::filesystem::path planted = shared / ("cs2-kestrum-" + std::to_string(getuid()) + ".lock");
  testing::writeFile(planted, "");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  }
  ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnvironment sharedTemp("TMPDIR", shared.string().c_str());

  testing::PageServer server;
  const std::string key(64, 'a');
  const std::string data = (folder / "data").string();
  const std::string err = (folder / "err").string();
  {
    Child first(KESTRUM_WINDOW_PROBE, {server.address(key), data}, err);
    auto calls = server.waitForCalls(1, 60s);
    ASSERT_EQ(calls.size(), 1u) << slurp(err);
    EXPECT_EQ(calls[0].path, "/api/state");
    EXPECT_EQ(calls[0].key, key);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "data" / "WebKitGTK"));

    // Without a display the refused start only writes its message.
    Child second(KESTRUM_WINDOW_PROBE, {server.address(key), data}, err + "2", false);
    EXPECT_EQ(second.wait(10s), 1);
    EXPECT_EQ(slurp(err + "2"), "CS2 Kestrum уже открыт.\n");

    testing::writeFile(folder / "data" / "close", "");
    EXPECT_EQ(first.wait(20s), 0) << slurp(err);
  }
  std::filesystem::remove(folder / "data" / "close");
  Child again(KESTRUM_WINDOW_PROBE, {server.address(key), data}, err);
  EXPECT_EQ(server.waitForCalls(2, 60s).size(), 2u) << slurp(err);
  testing::writeFile(folder / "data" / "close", "");
  EXPECT_EQ(again.wait(20s), 0) << slurp(err);
}

TEST_F(OnXvfb, ErrorBoxWaitsForTheUserAndWritesStandardError) {
  const std::string err = (folder / "err").string();
  Child box(KESTRUM_WINDOW_PROBE, {"-error", "Что-то сломалось."}, err);
  EXPECT_EQ(box.wait(1500ms), -1) << "the box did not wait";
  // Press Enter in the box.
  ASSERT_EQ(std::system("xdotool search --sync --onlyvisible --name '^CS2 Kestrum$' "
                        "windowfocus --sync key Return"),
            0);
  EXPECT_EQ(box.wait(10s), 1);
  EXPECT_EQ(slurp(err), "Что-то сломалось.\n");
}

TEST_F(OnXvfb, GameInputTypesUnicodeLinesIntoTheGameWindow) {
  EXPECT_EQ(findGameWindow(), 0u);
  auto none = consoleCommands("x", "", "", 0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "Запусти CS2, включи консоль разработчика и повтори.");

  const auto log = folder / "keys";
  Child game(KESTRUM_STAND_IN_GAME, {log.string()}, (folder / "err").string());
  std::string shown;
  for (int i = 0; i < 200 && shown.empty(); ++i) {
    std::this_thread::sleep_for(25ms);
    shown = slurp(log);
  }
  ASSERT_TRUE(shown.starts_with("window ")) << shown;
  const WindowHandle window = findGameWindow();
  // The visible one, not the hidden one above it.
  EXPECT_EQ(window & 0xffffffffu, std::stoul(shown.substr(7)));
  EXPECT_TRUE(isGameWindow(window));
  EXPECT_FALSE(hasHLAE(window));

  auto typed = consoleCommands("Ёж 😀", "go", "hlae only", 0);
  ASSERT_TRUE(typed) << typed.error().message();
  EXPECT_EQ(*typed, window);
  std::string keys;
  for (int i = 0; i < 400; ++i) {
    std::this_thread::sleep_for(25ms);
    keys = slurp(log);
    if (keys.ends_with("enter\nU+0067\nU+006F\nenter\n")) break;
  }
  EXPECT_EQ(keys, shown +
                      "console\nU+0401\nU+0436\nU+0020\nU+1F600\nenter\n"
                      "U+0067\nU+006F\nenter\n");

  // Another window, and the same X window id in another game process (X
  // reuses the ids of closed windows, so a restarted game may get it).
  const WindowHandle otherProcess = window + (WindowHandle{1} << 32);
  EXPECT_FALSE(isGameWindow(otherProcess));
  for (const WindowHandle before : {window + 1, otherProcess}) {
    auto changed = consoleCommands("x", "", "", before);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().message(), "Окно CS2 изменилось. Снова открой демку из её колонки.");
  }
}

}  // namespace
}  // namespace kestrum
