#include "clips/clip_recorder.h"

#include <filesystem>

#include "base/path_rules.h"
#include "clips/clip_media.h"
#include "clips/clip_reel.h"
#include "clips/hlae_ffmpeg.h"
#include "game/game_input.h"
#include "game/recording_script.h"
#include "platform/file_io.h"
#include "platform/new_file.h"
#include "platform/open_folder.h"
#include "platform/owner_file.h"

namespace kestrum {
namespace {

bool isFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(toFsPath(path), error);
}

}  // namespace

ClipTools systemClipTools() {
  return {.hookModule = gameHlaeModule, .ffmpeg = {}, .openFolder = openFolderInFileManager};
}

ClipRecorder::ClipRecorder(std::string dataFolder, ClipTiming timing, std::chrono::milliseconds poll,
                           ClipTools tools)
    : dataFolder_(std::move(dataFolder)), timing_(timing), poll_(poll), tools_(std::move(tools)) {}

ClipRecorder::~ClipRecorder() {
  {
    std::lock_guard lock(mu_);
    closing_ = true;
    stopMedia_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::string ClipRecorder::scriptPath() const { return joinPath(dataFolder_, kRecordingScriptName); }
std::string ClipRecorder::reelPath() const { return joinPath(dataFolder_, kReelFileName); }
std::string ClipRecorder::stopPath() const { return joinPath(dataFolder_, kStopFileName); }

std::string ClipRecorder::mediaTool() const {
  if (!tools_.ffmpeg.empty()) return tools_.ffmpeg;
#ifdef _WIN32
  return hlaeFfmpeg_;
#else
  return "ffmpeg";
#endif
}

bool ClipRecorder::mediaLeft() const {
  if (making_) return true;
  for (size_t i = 0; i < handled_.size(); ++i) {
    if (!handled_[i] && watch_->statuses()[i].state == ClipState::done) return true;
  }
  return false;
}

bool ClipRecorder::stopAsked() const {
  std::lock_guard lock(mu_);
  return stopMedia_;
}

Status ClipRecorder::start(GameControl& game, std::vector<PlannedClip> plan,
                           const ClipOptions& options, const std::string& session) {
  {
    std::lock_guard lock(mu_);
    const bool busy = starting_ || reeling_ || (watch_ && (!gameFreed_ || mediaLeft()));
    if (busy) return fail(Message::RecordingUnderWay);
    starting_ = true;
  }
  // Whatever happens below, the next start may run.
  struct Release {
    ClipRecorder* recorder;
    ~Release() {
      std::lock_guard lock(recorder->mu_);
      recorder->starting_ = false;
    }
  } release{this};

  // Without HLAE the game's input refuses below, with its own message.
  std::string hlaesFfmpeg;
  if (const std::string hook = tools_.hookModule ? tools_.hookModule() : std::string(); !hook.empty()) {
    hlaesFfmpeg = hlaeFfmpeg(hlaeFolderOf(hook));
    if (options.format == "video" && !isFile(hlaesFfmpeg)) {
      return fail(Text(Message::NoHlaeFfmpeg).with(hlaesFfmpeg));
    }
  }

  ClipReel reel{options.format, options.fps, stopPath(), {}};
  for (const PlannedClip& clip : plan) {
    if (clip.clip) reel.Clips.push_back(*clip.clip);
  }
  // A stop file of the last recording would end this one at once.
  (void)fileio::removeFile(toFsPath(stopPath()));
  const size_t count = plan.size();
  // The takes already there are noted before the script can make new ones.
  ClipWatch watch(std::move(plan), timing_, WatchClock::now());

  if (!reel.Clips.empty()) {
    const std::string reelText = reelScript(reel);
    const std::string script = recordingScript(options.language);
    GameOutcome outcome = game.startRecording(
        {{scriptPath(), script}, {reelPath(), reelText}},
        recordingLine(reelPath(), scriptPath()));
    KESTRUM_TRY(std::move(outcome.status));
    watch.assumeOpen(std::move(outcome.lastDemo));
  }

  // The last watcher has freed the game and made its files: it is ending.
  std::thread previous;
  {
    std::lock_guard lock(mu_);
    previous = std::move(thread_);
  }
  if (previous.joinable()) previous.join();
  std::lock_guard lock(mu_);
  watch_.emplace(std::move(watch));
  gameFreed_ = watch_->finished();
  outputs_.assign(count, {});
  handled_.assign(count, false);
  options_ = options;
  session_ = session;
  hlaeFfmpeg_ = std::move(hlaesFfmpeg);
  stopMedia_ = false;
  if (!watch_->finished()) {
    thread_ = std::thread([this, g = &game] { follow(g); });
  }
  return {};
}

void ClipRecorder::stop() {
  std::lock_guard lock(mu_);
  if (reeling_) stopMedia_ = true;
  if (!watch_) return;
  if (!watch_->finished() && !watch_->stopping()) {
    (void)writeOwnerFile(stopPath(), "");
    watch_->requestStop(WatchClock::now());
  }
  if (!watch_->finished() || mediaLeft()) stopMedia_ = true;
  wake_.notify_all();
}

ClipProgress ClipRecorder::progress() const {
  std::lock_guard lock(mu_);
  ClipProgress out;
  if (!watch_) return out;
  out.running = !watch_->finished() || mediaLeft();
  out.stopping = watch_->stopping();
  out.plan = watch_->plan();
  out.statuses = watch_->statuses();
  out.outputs = outputs_;
  out.current = watch_->current();
  out.recorded = watch_->recorded();
  out.capturing = watch_->capturing();
  out.folder = options_.folder;
  return out;
}

ClipOutput ClipRecorder::finishClip(const PlannedClip& clip, const std::string& take) const {
  ClipOutput output;
  // The clip is there even when its text cannot be: not a failure.
  if (auto text = writeNewFile(options_.folder, clip.name, ".txt", clip.reportText)) output.text = *text;
  if (options_.format != "video") {
    // Frames are for editors who want them as they are.
    output.file = take;
    return output;
  }
  if (stopAsked()) {
    output.file = take;
    output.problem = Message::ClipStopped;
    return output;
  }
  const FfmpegTool ffmpeg(mediaTool(), tools_.ffmpegLimit, [this] { return stopAsked(); });
  auto made = makeClipFile(ffmpeg, take, kClipStream, options_.folder, clip.name);
  if (!made) {
    output.file = take;
    output.problem = made.error().text();
    return output;
  }
  output.file = *made;
  std::error_code ignored;
  std::filesystem::remove_all(toFsPath(take), ignored);
  // The clip folder held only the take.
  (void)fileio::removeEmptyDir(toFsPath(clip.folder));
  return output;
}

void ClipRecorder::follow(GameControl* game) {
  std::unique_lock lock(mu_);
  bool gameFreed = false;
  while (!closing_) {
    if (watch_->finished() && !gameFreed) {
      lock.unlock();
      game->endRecording();
      lock.lock();
      gameFreed = true;
      gameFreed_ = true;
      continue;
    }
    // The next recorded clip whose file is still to be made.
    std::optional<size_t> next;
    for (size_t i = 0; i < handled_.size() && !next; ++i) {
      if (!handled_[i] && watch_->statuses()[i].state == ClipState::done) next = i;
    }
    if (next) {
      handled_[*next] = true;
      making_ = true;
      const PlannedClip clip = watch_->plan()[*next];
      const std::string take = watch_->statuses()[*next].take;
      lock.unlock();
      ClipOutput output = finishClip(clip, take);
      lock.lock();
      outputs_[*next] = std::move(output);
      making_ = false;
      continue;
    }
    if (watch_->finished()) break;
    wake_.wait_for(lock, poll_, [&] { return closing_; });
    if (closing_) break;
    // The window check takes the game lock: never while holding ours.
    lock.unlock();
    const bool windowStill = game->recordingWindowStill();
    lock.lock();
    watch_->step(WatchClock::now(), windowStill);
  }
}

Result<std::string> ClipRecorder::makeReel(const std::string& session, Language language) {
  std::vector<ReelPart> parts;
  std::string folder;
  {
    std::lock_guard lock(mu_);
    if (reeling_) return fail(Message::ReelUnderWay);
    if (!watch_) return fail(Message::NoRecordingYet);
    if (!watch_->finished() || mediaLeft()) return fail(Message::RecordingUnderWay);
    if (session_ != session) return fail(Message::NoClipFiles);
    for (size_t i = 0; i < outputs_.size(); ++i) {
      const ClipOutput& output = outputs_[i];
      if (output.problem.empty() && pathExtension(output.file) == ".mp4") {
        parts.push_back({watch_->plan()[i].name, output.file});
      }
    }
    if (parts.empty()) return fail(Message::NoClipFiles);
    folder = options_.folder;
    reeling_ = true;
    stopMedia_ = false;
  }
  const FfmpegTool ffmpeg(mediaTool(), tools_.ffmpegLimit, [this] { return stopAsked(); });
  const std::string stem = Text(Message::ReelFileName).with(session).in(language);
  auto reel = kestrum::makeReel(ffmpeg, parts, folder, stem);
  std::lock_guard lock(mu_);
  reeling_ = false;
  return reel;
}

Status ClipRecorder::openOutputFolder() {
  std::string folder;
  {
    std::lock_guard lock(mu_);
    folder = options_.folder;
  }
  if (folder.empty()) return fail(Message::NoRecordingYet);
  if (!tools_.openFolder) return {};
  return tools_.openFolder(folder);
}

}  // namespace kestrum
