#include "clips/clip_watch.h"

#include <algorithm>
#include <system_error>

#include "base/path_rules.h"
#include "base/unicode_case.h"
#include "clips/clip_media.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;

bool isTakeName(const std::string& name) {
  return name.size() > 4 && name.compare(0, 4, "take") == 0;
}

std::set<std::string> takesIn(const fs::path& folder) {
  std::set<std::string> takes;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    const std::string name = fromFsPath(it->path().filename());
    if (isTakeName(name) && it->is_directory(kind)) takes.insert(name);
  }
  return takes;
}

// The size of the stream's picture files in the take: its video, else its
// frames. The sound beside them does not count.
uintmax_t streamSize(const fs::path& take) {
  const fs::path stream = take / toFsPath(kClipStream);
  std::error_code error;
  const uintmax_t video = fs::file_size(stream / toFsPath(kStreamVideo), error);
  if (!error) return video;
  uintmax_t frames = 0;
  for (fs::directory_iterator it(stream, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (!it->is_regular_file(kind) || !equalFold(fromFsPath(it->path().extension()), ".tga")) continue;
    const uintmax_t size = it->file_size(kind);
    if (!kind) frames += size;
  }
  return frames;
}

std::string separatorsAlike(std::string_view path) {
  std::string same(path);
  std::replace(same.begin(), same.end(), '/', '\\');
  return same;
}

}  // namespace

bool samePath(std::string_view a, std::string_view b) {
  return equalFold(separatorsAlike(a), separatorsAlike(b));
}

ClipWatch::ClipWatch(std::vector<PlannedClip> plan, ClipTiming timing, WatchClock::time_point now)
    : plan_(std::move(plan)), statuses_(plan_.size()), timing_(timing), since_(now) {
  for (size_t i = 0; i < plan_.size(); ++i) {
    oldTakes_.push_back(takesIn(toFsPath(plan_[i].folder)));
    if (!plan_[i].clip) statuses_[i] = {ClipState::failed, plan_[i].reason, {}};
  }
  current_ = 0;
  while (current_ < plan_.size() && !plan_[current_].clip) ++current_;
  if (finished()) explainLeftOut();
}

int64_t ClipWatch::recorded() const {
  return std::count_if(statuses_.begin(), statuses_.end(),
                       [](const ClipStatus& status) { return status.state == ClipState::done; });
}

fs::path ClipWatch::newTake(size_t index) const {
  const fs::path folder = toFsPath(plan_[index].folder);
  std::string newest;
  for (const std::string& name : takesIn(folder)) {
    if (!oldTakes_[index].contains(name)) newest = name;
  }
  return newest.empty() ? fs::path() : folder / toFsPath(newest);
}

void ClipWatch::advance(WatchClock::time_point from) {
  ++current_;
  while (current_ < plan_.size() && !plan_[current_].clip) ++current_;
  since_ = from;
  take_.clear();
  size_ = 0;
  if (finished()) explainLeftOut();
}

void ClipWatch::failCurrent(const Text& reason, WatchClock::time_point from) {
  statuses_[current_].state = ClipState::failed;
  statuses_[current_].reason = reason;
  advance(from);
}

void ClipWatch::finishFailing(const Text& reason) {
  for (size_t i = current_; i < plan_.size(); ++i) {
    if (statuses_[i].state == ClipState::waiting || statuses_[i].state == ClipState::recording) {
      statuses_[i].state = ClipState::failed;
      statuses_[i].reason = reason;
    }
  }
  current_ = plan_.size();
  explainLeftOut();
}

void ClipWatch::requestStop(WatchClock::time_point now) {
  if (!stopAt_) stopAt_ = now;
}

bool ClipWatch::opensDemo() const {
  // The first clip always counts as opening: the game may play another
  // demo than the one the program last sent, and loading takes longest.
  for (size_t j = current_; j-- > 0;) {
    if (plan_[j].clip) return plan_[j].clip->Demo != plan_[current_].clip->Demo;
  }
  return true;
}

void ClipWatch::step(WatchClock::time_point now, bool windowStill) {
  if (finished()) return;
  if (!windowStill) {
    finishFailing(Message::ClipWindowChanged);
    return;
  }
  // A later clip's take shows that the script left out the ones between.
  if (take_.empty()) {
    for (size_t i = current_; i < plan_.size(); ++i) {
      if (!plan_[i].clip) continue;
      fs::path take = newTake(i);
      if (take.empty()) continue;
      for (size_t j = current_; j < i; ++j) {
        if (statuses_[j].state == ClipState::waiting) statuses_[j].state = ClipState::failed;
      }
      current_ = i;
      take_ = std::move(take);
      takeSeen_ = now;
      statuses_[i].state = ClipState::recording;
      statuses_[i].take = fromFsPath(take_);
      size_ = 0;
      grown_ = now;
      break;
    }
  }
  if (take_.empty()) {
    if (now - since_ <= (opensDemo() ? timing_.perDemo : timing_.perClip)) return;
    // The script's deadlines for this clip have passed: after a stop it
    // can start nothing more, else it has moved on without this clip.
    if (stopAt_) {
      finishFailing(Message::ClipStopped);
    } else {
      failCurrent(Text(), now);
    }
    return;
  }

  const PlannedClip& clip = plan_[current_];
  const auto length = std::chrono::duration_cast<WatchClock::duration>(std::chrono::duration<double>(clip.seconds));
  const uintmax_t size = streamSize(take_);
  if (size == 0) {
    // The script goes on recording this clip up to its end tick.
    if (now - takeSeen_ >= timing_.noVideo) failCurrent(Message::ClipNoVideo, std::max(now, takeSeen_ + length));
    return;
  }
  if (size != size_) {
    size_ = size;
    grown_ = now;
  } else if (now - grown_ >= timing_.quiet) {
    statuses_[current_].state = ClipState::done;
    advance(now);
    return;
  }
  if (now - takeSeen_ > length + timing_.overrun) failCurrent(Message::ClipOverran, now);
}

void ClipWatch::explainLeftOut() {
  // The script names its reasons only in the game's console. From outside:
  // when every clip of a demo's run was left out and the script had to open
  // that demo first, the demo did not open; otherwise the camera could not
  // be verified.
  size_t i = 0;
  bool first = true;
  while (i < plan_.size()) {
    if (!plan_[i].clip) {
      ++i;
      continue;
    }
    const std::string& demo = plan_[i].clip->Demo;
    const bool hadToOpen = !(first && !openDemo_.empty() && samePath(openDemo_, demo));
    first = false;
    size_t end = i;
    bool anyDone = false;
    std::vector<size_t> run;
    while (end < plan_.size() && (!plan_[end].clip || plan_[end].clip->Demo == demo)) {
      if (plan_[end].clip) {
        run.push_back(end);
        anyDone = anyDone || statuses_[end].state == ClipState::done;
      }
      ++end;
    }
    for (size_t j : run) {
      ClipStatus& status = statuses_[j];
      if (status.state == ClipState::failed && status.reason.empty()) {
        status.reason =
            anyDone || !hadToOpen ? Message::ClipCameraUnverified : Message::ClipDemoNotOpened;
      }
    }
    i = end;
  }
}

}  // namespace kestrum
