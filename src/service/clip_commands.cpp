// The clip recording commands: start a recording of the session's starred
// moments, follow it, stop it after the current clip, choose its output
// folder in the window, join its clip files into a reel, and show the
// folder in the file manager.
#include <filesystem>

#include "base/path_rules.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "clips/clip_plan.h"
#include "clips/clip_recorder.h"
#include "game/console_input.h"
#include "game/console_lines.h"
#include "service/commands.h"

namespace kestrum {
namespace {

constexpr double kMostSeconds = 60;
// The longest path Windows' classic file calls take, without the final NUL.
constexpr size_t kLongestWindowsPath = 259;
// A new folder must leave room for an 8.3 name below that: 248 units with
// the final NUL. HLAE makes its take and stream folders with CreateDirectoryW.
constexpr size_t kLongestWindowsFolder = 247;
// What HLAE adds below a clip's folder, and the longest number a clip file
// may get when its name is taken (" (999)").
constexpr std::string_view kStreamTail = "\\take0000\\kestrum";
constexpr std::string_view kTakeTail = "\\take0000\\kestrum\\video.mp4";
constexpr size_t kNumberedNameRoom = 6;

// One clip as the page lists it.
struct ClipLine {
  int64_t Number = 0;
  std::string Demo;
  int64_t Round = 0;
  std::string Player;
  std::string Reason;  // omitted when ""
};

// A recorded clip's files as the summary lists them.
struct ClipFileLine {
  int64_t Number = 0;
  std::string File;     // the clip file, or the folder of its frames or its kept take
  std::string Problem;  // why no clip file was made; omitted when ""
};

ClipLine lineOf(const PlannedClip& clip, std::string reason = {}) {
  return {clip.number, clip.demoName, clip.round, clip.player, std::move(reason)};
}

bool isFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(toFsPath(path), error);
}

bool secondsInRange(double seconds) { return seconds >= 0 && seconds <= kMostSeconds; }

// Why a path a clip of the plan makes (its take's video, its clip file with
// a number, the stream folder HLAE creates) is past what Windows takes.
std::optional<Text> tooLongPath(const std::vector<PlannedClip>& plan) {
  for (const PlannedClip& clip : plan) {
    const std::string video = clip.folder + std::string(kTakeTail);
    const std::string file = clip.folder + ".mp4";
    const std::string stream = clip.folder + std::string(kStreamTail);
    if (utf16Length(video) > kLongestWindowsPath) return Text(Message::ClipPathTooLong).with(video);
    if (utf16Length(file) + kNumberedNameRoom > kLongestWindowsPath) {
      return Text(Message::ClipPathTooLong).with(file);
    }
    if (utf16Length(stream) > kLongestWindowsFolder) {
      return Text(Message::ClipFolderTooLong).with(stream);
    }
  }
  return std::nullopt;
}

Result<ClipOptions> optionsOf(const action& request) {
  ClipOptions options;
  options.folder = trimSpace(request.Folder);
  if (splitsConsoleLine(options.folder)) return fail(Message::ClipFolderUnsafe);
  if (options.folder.empty() || !isAbsolutePath(options.folder)) return fail(Message::ClipFolderMissing);
  // The folder checked is the folder used: "link/../x" names another folder
  // before cleaning than after.
  options.folder = cleanPath(options.folder);
  if (!isFolder(options.folder)) return fail(Message::ClipFolderMissing);
  if (request.Fps) options.fps = *request.Fps;
  if (!request.Format.empty()) options.format = request.Format;
  options.before = request.Before;
  if (request.After) options.after = *request.After;
  options.language = request.ReplyLanguage;
  const bool good = (options.fps == 30 || options.fps == 60 || options.fps == 120) &&
                    (options.format == "video" || options.format == "tga") &&
                    (!options.before || secondsInRange(*options.before)) &&
                    secondsInRange(options.after);
  if (!good) return fail(Message::BadClipOptions);
  return options;
}

}  // namespace
}  // namespace kestrum

namespace kestrum::json {
template <>
struct Binding<ClipLine> {
  static constexpr auto fields = std::make_tuple(
      field("number", &ClipLine::Number),
      field("demo", &ClipLine::Demo),
      field("round", &ClipLine::Round),
      field("player", &ClipLine::Player),
      field("reason", &ClipLine::Reason, omitEmpty));
};
template <>
struct Binding<ClipFileLine> {
  static constexpr auto fields = std::make_tuple(
      field("number", &ClipFileLine::Number),
      field("file", &ClipFileLine::File),
      field("problem", &ClipFileLine::Problem, omitEmpty));
};
}  // namespace kestrum::json

namespace kestrum {

ApiResult clipProgressAnswer(App& app, Language language) {
  const ClipProgress progress = app.clips->progress();
  ApiResult result;
  result.answer.set("running", progress.running);
  result.answer.set("stopping", progress.stopping);
  result.answer.set("total", static_cast<int64_t>(progress.plan.size()));
  result.answer.set("recorded", progress.recorded);
  result.answer.set("capturing", progress.capturing);
  if (progress.running && progress.current < progress.plan.size()) {
    result.answer.set("current", lineOf(progress.plan[progress.current]));
  }
  std::vector<ClipLine> failed;
  for (size_t i = 0; i < progress.plan.size(); ++i) {
    const ClipStatus& status = progress.statuses[i];
    if (status.state == ClipState::failed && !status.reason.empty()) {
      failed.push_back(lineOf(progress.plan[i], status.reason.in(language)));
    }
  }
  result.answer.set("failed", failed);
  std::vector<ClipFileLine> files;
  for (size_t i = 0; i < progress.outputs.size(); ++i) {
    const ClipOutput& output = progress.outputs[i];
    if (!output.file.empty()) {
      files.push_back({progress.plan[i].number, output.file, output.problem.in(language)});
    }
  }
  result.answer.set("files", files);
  result.answer.set("folder", app.store->list().ClipFolder);
  return result;
}

ApiResult startClipRecording(App& app, const Session& session, const action& request) {
  if (!session.Favorites || session.Favorites->empty()) {
    return commandFailed(Message::NothingStarred);
  }
  auto options = optionsOf(request);
  if (!options) return commandFailed(options.error());
  for (const std::string& path :
       {app.clips->scriptPath(), app.clips->reelPath(), app.clips->stopPath()}) {
    if (splitsConsoleLine(path)) return commandFailed(Message::PathUnsafe);
  }
  std::vector<PlannedClip> plan = planClips(session, *options, [&](const DemoID& id) {
    return app.sources.find(session.Folder, id);
  });
  if (auto tooLong = tooLongPath(plan)) {
    return commandFailed(Error(std::move(*tooLong)));
  }
  if (Status started = app.clips->start(*app.game, std::move(plan), *options, session.ID); !started) {
    ApiResult refused = commandFailed(started.error());
    // Without HLAE the report is what the user can still take to an editor.
    if (started.error().text() == Text(Message::RecordingNeedsHlae)) refused.answer.set("report", true);
    return refused;
  }
  // Remembered for the next recording; a failed write costs only that.
  (void)app.store->change(session.ID, [&](Session&, sessionData& working) {
    working.ClipFolder = options->folder;
  });
  return clipProgressAnswer(app, request.ReplyLanguage);
}

ApiResult stopClipRecording(App& app, Language language) {
  app.clips->stop();
  return clipProgressAnswer(app, language);
}

ApiResult makeClipReel(App& app, const Session& session, Language language) {
  auto reel = app.clips->makeReel(session.ID, language);
  ApiResult result;
  result.answer.set("file", reel ? *reel : std::string());
  return withErrorOf(result, reel);
}

ApiResult openClipFolder(App& app) {
  // Only the folder the program itself recorded into: a request names none.
  Status opened = app.clips->openOutputFolder();
  if (!opened) return commandFailed(opened.error());
  ApiResult result;
  result.answer.set("ok", true);
  return result;
}

ApiResult pickClipFolder(App& app, Language language) {
  if (app.browserMode) return commandFailed(Message::PickClipFolderInBrowser);
  std::unique_lock dialog(app.picker, std::try_to_lock);
  if (!dialog.owns_lock()) return commandFailed(Message::DialogOpen);
  auto chosen = app.shell.chooseFolder(app.store->list().ClipFolder, language);
  ApiResult result;
  result.answer.set("folder", chosen ? *chosen : std::string());
  return withErrorOf(result, chosen);
}

}  // namespace kestrum
