#include "service/clip_watch.h"

#include <system_error>

#include "base/path_rules.h"
#include "platform/owner_file.h"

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

// The size of every file under `folder`: the stream's video file, or its
// frames one file each.
uintmax_t sizeUnder(const fs::path& folder) {
  uintmax_t total = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kind;
    if (it->is_regular_file(kind)) {
      const uintmax_t size = it->file_size(kind);
      if (!kind) total += size;
    }
  }
  return total;
}

}  // namespace

ClipWatch::ClipWatch(std::vector<plannedClip> plan, clipTiming timing, WatchClock::time_point now)
    : plan_(std::move(plan)), statuses_(plan_.size()), timing_(timing), since_(now) {
  for (size_t i = 0; i < plan_.size(); ++i) {
    oldTakes_.push_back(takesIn(toFsPath(plan_[i].folder)));
    if (!plan_[i].clip) statuses_[i] = {clipState::failed, plan_[i].reason};
  }
  current_ = 0;
  while (current_ < plan_.size() && !plan_[current_].clip) ++current_;
  if (finished()) explainLeftOut();
}

int64_t ClipWatch::recorded() const {
  int64_t count = 0;
  for (const clipStatus& status : statuses_) count += status.state == clipState::done ? 1 : 0;
  return count;
}

fs::path ClipWatch::newTake(size_t index) const {
  const fs::path folder = toFsPath(plan_[index].folder);
  std::string newest;
  for (const std::string& name : takesIn(folder)) {
    if (!oldTakes_[index].contains(name)) newest = name;
  }
  return newest.empty() ? fs::path() : folder / toFsPath(newest);
}

void ClipWatch::advance(WatchClock::time_point now) {
  ++current_;
  while (current_ < plan_.size() && !plan_[current_].clip) ++current_;
  since_ = now;
  take_.clear();
  size_ = 0;
  if (stopAt_) finishFailing(kClipStopped);
  if (finished()) explainLeftOut();
}

void ClipWatch::finishFailing(std::string_view reason) {
  for (size_t i = current_; i < plan_.size(); ++i) {
    if (statuses_[i].state == clipState::waiting || statuses_[i].state == clipState::recording) {
      statuses_[i] = {clipState::failed, std::string(reason)};
    }
  }
  current_ = plan_.size();
  explainLeftOut();
}

void ClipWatch::requestStop(WatchClock::time_point now) {
  if (!stopAt_) stopAt_ = now;
}

void ClipWatch::step(WatchClock::time_point now, bool windowStill) {
  if (finished()) return;
  if (!windowStill) {
    finishFailing(kClipWindowChanged);
    return;
  }
  // A later clip's take shows that the script left out the ones between.
  if (take_.empty()) {
    for (size_t i = current_; i < plan_.size(); ++i) {
      if (!plan_[i].clip) continue;
      fs::path take = newTake(i);
      if (take.empty()) continue;
      for (size_t j = current_; j < i; ++j) {
        if (statuses_[j].state == clipState::waiting) statuses_[j].state = clipState::failed;
      }
      current_ = i;
      take_ = std::move(take);
      statuses_[i].state = clipState::recording;
      size_ = 0;
      grown_ = now;
      break;
    }
  }
  if (take_.empty()) {
    const bool opensDemo = [&] {
      for (size_t j = current_; j-- > 0;) {
        if (plan_[j].clip) return plan_[j].clip->Demo != plan_[current_].clip->Demo;
      }
      return true;
    }();
    const auto budget = opensDemo ? timing_.perDemo : timing_.perClip;
    if (stopAt_ && now - *stopAt_ > timing_.afterStop) {
      finishFailing(kClipStopped);
    } else if (now - since_ > budget) {
      statuses_[current_].state = clipState::failed;
      advance(now);
    }
    return;
  }
  const uintmax_t size = sizeUnder(take_);
  if (size != size_) {
    size_ = size;
    grown_ = now;
    return;
  }
  if (size > 0 && now - grown_ >= timing_.quiet) {
    const plannedClip& clip = plan_[current_];
    // The clip is there even when its text file cannot be: not a failure.
    (void)writeOwnerFile(joinPath(clip.folder, clip.name + ".txt"), clip.reportText);
    statuses_[current_].state = clipState::done;
    advance(now);
  }
}

void ClipWatch::explainLeftOut() {
  // The script names its reasons only in the game's console. From outside:
  // when every clip of a demo's run was left out and the script had to open
  // that demo first, the demo did not open; otherwise the camera could not
  // be verified.
  size_t i = 0;
  while (i < plan_.size()) {
    if (!plan_[i].clip) {
      ++i;
      continue;
    }
    size_t end = i;
    bool anyDone = false;
    std::vector<size_t> run;
    while (end < plan_.size() && (!plan_[end].clip || plan_[end].clip->Demo == plan_[i].clip->Demo)) {
      if (plan_[end].clip) {
        run.push_back(end);
        anyDone = anyDone || statuses_[end].state == clipState::done;
      }
      ++end;
    }
    for (size_t j : run) {
      clipStatus& status = statuses_[j];
      if (status.state == clipState::failed && status.reason.empty()) {
        status.reason = anyDone ? kClipCameraUnverified : kClipDemoNotOpened;
      }
    }
    i = end;
  }
}

}  // namespace kestrum
