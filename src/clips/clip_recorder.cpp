#include "service/clip_recorder.h"

#include "base/path_rules.h"
#include "game/clip_reel.h"
#include "game/recording_script.h"
#include "platform/file_io.h"
#include "platform/owner_file.h"

namespace kestrum {

ClipRecorder::ClipRecorder(std::string dataFolder, clipTiming timing, std::chrono::milliseconds poll)
    : dataFolder_(std::move(dataFolder)), timing_(timing), poll_(poll) {}

ClipRecorder::~ClipRecorder() {
  {
    std::lock_guard lock(mu_);
    closing_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::string ClipRecorder::scriptPath() const { return joinPath(dataFolder_, kRecordingScriptName); }
std::string ClipRecorder::reelPath() const { return joinPath(dataFolder_, kReelFileName); }
std::string ClipRecorder::stopPath() const { return joinPath(dataFolder_, kStopFileName); }

Status ClipRecorder::start(GameControl& game, std::vector<plannedClip> plan,
                           const clipOptions& options) {
  {
    std::lock_guard lock(mu_);
    if (starting_ || (watch_ && !watch_->finished())) return fail(std::string(kRecordingUnderWay));
    starting_ = true;
  }
  clipReel reel{options.format, options.fps, stopPath(), {}};
  for (const plannedClip& clip : plan) {
    if (clip.clip) reel.Clips.push_back(*clip.clip);
  }
  (void)fileio::removeFile(toFsPath(stopPath()));  // a stale one would end the new reel at once

  Status typed;
  if (!reel.Clips.empty()) {
    const std::string reelText = reelScript(reel);
    GameOutcome outcome = game.startRecording(
        {{scriptPath(), recordingScript()}, {reelPath(), reelText}},
        recordingLine(reelPath(), scriptPath()));
    typed = std::move(outcome.status);
  }

  std::lock_guard lock(mu_);
  starting_ = false;
  if (!typed) return typed;
  if (thread_.joinable()) thread_.join();  // the last one has finished
  watch_.emplace(std::move(plan), timing_, WatchClock::now());
  if (!watch_->finished()) thread_ = std::thread([this, g = &game] { follow(g); });
  return {};
}

void ClipRecorder::stop() {
  std::lock_guard lock(mu_);
  if (!watch_ || watch_->finished() || watch_->stopping()) return;
  (void)writeOwnerFile(stopPath(), "");
  watch_->requestStop(WatchClock::now());
  wake_.notify_all();
}

clipProgress ClipRecorder::progress() const {
  std::lock_guard lock(mu_);
  clipProgress out;
  if (!watch_) return out;
  out.running = !watch_->finished();
  out.stopping = watch_->stopping();
  out.plan = watch_->plan();
  out.statuses = watch_->statuses();
  out.current = watch_->current();
  out.recorded = watch_->recorded();
  out.capturing = watch_->capturing();
  return out;
}

void ClipRecorder::follow(GameControl* game) {
  std::unique_lock lock(mu_);
  while (!closing_ && !watch_->finished()) {
    wake_.wait_for(lock, poll_, [&] { return closing_; });
    if (closing_) break;
    // The window check takes the game lock: never while holding ours.
    lock.unlock();
    const bool windowStill = game->recordingWindowStill();
    lock.lock();
    watch_->step(WatchClock::now(), windowStill);
  }
  if (!watch_->finished()) return;
  (void)fileio::removeFile(toFsPath(stopPath()));
  game->endRecording();
}

}  // namespace kestrum
