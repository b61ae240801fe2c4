#include "game/game_control.h"

#include <utility>

#include "game/console_lines.h"
#include "game/preview_script.h"
#include "base/path_rules.h"
#include "platform/owner_file.h"
#include "platform/script_folder.h"

namespace kestrum {
namespace {

GameOutcome refused(Message message) { return {fail(message), std::nullopt}; }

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
  if (splitsConsoleLine(demo.Path)) return refused(Message::DemoPathUnsafe);
  return sendToGame(demo.ID, openLine(demo.Path), "", "", demo.Path);
}

GameOutcome GameControl::playMoment(const Source& demo, const Moment& moment, Language language) {
  if (splitsConsoleLine(demo.Path) || splitsConsoleLine(scriptPath_)) {
    return refused(Message::PathUnsafe);
  }
  const std::string steamID = steamIDText(moment.SteamID);
  if (moment.ObserverSlot <= 0 || !onlyDigits(steamID)) return refused(Message::NoPlayerToWatch);
  return sendToGame(demo.ID, seekLine(moment.PreviewTick), spectateLine(moment.ObserverSlot),
                    hlaeLine(scriptPath_, moment.PreviewTick, steamID, moment.ObserverSlot,
                             demo.Path),
                    demo.Path, language);
}

GameOutcome GameControl::sendToGame(const DemoID& demoId, const std::string& first,
                                    const std::string& second, const std::string& hlae,
                                    std::string_view demoPath, Language language) {
  std::unique_lock lock(game_, std::try_to_lock);
  if (!lock.owns_lock()) return refused(Message::GameBusy);
  if (recording_) return refused(Message::RecordingUnderWay);

  std::string command = first;
  WindowHandle expected = 0;
  if (!second.empty()) {
    command += "\n" + second;
    if (loaded_ != demoId) return {fail(Message::OpenDemoFirst), command};
    expected = gameWindow_;
  }
  // Written before it is known whether HLAE is loaded: finding that out is
  // part of typing the lines.
  if (!hlae.empty()) {
    if (auto written = writeScript(scriptPath_, previewScript(language)); !written) {
      return {fail(Error::wrap(Message::PreviewScriptNotSaved, std::move(written).error())), command};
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
  if (!lock.owns_lock()) return refused(Message::GameBusy);
  if (recording_) return refused(Message::RecordingUnderWay);
  for (const GameFile& file : files) {
    if (auto written = writeScript(file.path, file.content); !written) {
      return {fail(Error::wrap(Message::RecordingScriptNotSaved, std::move(written).error())),
              std::nullopt};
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
