#include "game/game_control.h"

#include <utility>

#include "game/console_lines.h"
#include "game/preview_script.h"
#include "base/path_rules.h"
#include "platform/owner_file.h"
#include "platform/script_folder.h"

namespace kestrum {
namespace {

GameOutcome refused(std::string_view message) {
  return {fail(std::string(message)), std::nullopt};
}

bool onlyDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A script the game will run: its folder is made private (and checked)
// first, so that no one else can swap it before the game loads it.
Status writeScript(const std::string& path, std::string_view content) {
  KESTRUM_TRY(protectScriptFolder(fromFsPath(toFsPath(path).parent_path())));
  return writeOwnerFile(path, content);
}

}  // namespace

GameControl::GameControl(std::string scriptPath, ConsoleInput input, HlaeInput hlae,
                         WindowFinder finder)
    : scriptPath_(std::move(scriptPath)),
      input_(std::move(input)),
      hlae_(std::move(hlae)),
      finder_(std::move(finder)) {}

GameOutcome GameControl::openDemo(const Source& demo) {
  if (splitsConsoleLine(demo.Path)) return refused(kDemoPathUnsafe);
  return sendToGame(demo.ID, openLine(demo.Path), "", "", demo.Path);
}

GameOutcome GameControl::playMoment(const Source& demo, const Moment& moment) {
  if (splitsConsoleLine(demo.Path) || splitsConsoleLine(scriptPath_)) return refused(kPathUnsafe);
  const std::string steamID = steamIDText(moment.SteamID);
  if (moment.ObserverSlot <= 0 || !onlyDigits(steamID)) return refused(kNoPlayerToWatch);
  return sendToGame(demo.ID, seekLine(moment.PreviewTick), spectateLine(moment.ObserverSlot),
                    hlaeLine(scriptPath_, moment.PreviewTick, steamID, moment.ObserverSlot,
                             demo.Path),
                    demo.Path);
}

GameOutcome GameControl::sendToGame(const DemoID& demoId, const std::string& first,
                                    const std::string& second, const std::string& hlae,
                                    std::string_view demoPath) {
  std::unique_lock lock(game_, std::try_to_lock);
  if (!lock.owns_lock()) return refused(kGameBusy);
  if (recording_) return refused(kRecordingUnderWay);

  std::string command = first;
  WindowHandle expected = 0;
  if (!second.empty()) {
    command += "\n" + second;
    if (loaded_ != demoId) return {fail(std::string(kOpenDemoFirst)), command};
    expected = gameWindow_;
  }
  // Written before it is known whether HLAE is loaded: finding that out is
  // part of typing the lines.
  if (!hlae.empty()) {
    if (auto written = writeScript(scriptPath_, previewScript()); !written) {
      return {fail(Error::wrap(kScriptNotSaved, std::move(written).error())), command};
    }
  }
  auto window = input_(first, second, hlae, expected);
  if (!window) return {fail(std::move(window).error()), command};
  loaded_ = demoId;
  loadedPath_ = std::string(demoPath);
  gameWindow_ = *window;
  return {{}, std::nullopt, {}};
}

GameOutcome GameControl::startRecording(const std::vector<GameFile>& files,
                                        const std::string& line) {
  std::unique_lock lock(game_, std::try_to_lock);
  if (!lock.owns_lock()) return refused(kGameBusy);
  if (recording_) return refused(kRecordingUnderWay);
  for (const GameFile& file : files) {
    if (auto written = writeScript(file.path, file.content); !written) {
      return {fail(Error::wrap(kRecordingScriptNotSaved, std::move(written).error())), std::nullopt};
    }
  }
  auto window = hlae_(line);
  if (!window) return {fail(std::move(window).error()), std::nullopt};
  recording_ = true;
  GameOutcome started{{}, std::nullopt, std::exchange(loadedPath_, {})};
  // The demo counts as last opened only in the window it was sent to.
  if (*window != gameWindow_) started.lastDemo.clear();
  loaded_ = DemoID();
  gameWindow_ = *window;
  return started;
}

bool GameControl::recordingWindowStill() {
  std::unique_lock lock(game_, std::try_to_lock);
  if (!lock.owns_lock()) return true;
  return finder_() == gameWindow_;
}

void GameControl::endRecording() {
  std::lock_guard lock(game_);
  recording_ = false;
}

}  // namespace kestrum
