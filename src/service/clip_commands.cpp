// The clip recording commands: start a recording of the session's starred
// moments, follow it, stop it after the current clip, choose its output
// folder in the window, join its clip files into a reel, and show the
// folder in the file manager.
#include <filesystem>

#include "base/message_format.h"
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

constexpr std::string_view kPickClipFolderInBrowser = "Введи путь в поле «Папка для клипов».";
constexpr std::string_view kClipFolderMissing = "Укажи существующую папку для клипов.";
constexpr std::string_view kClipFolderUnsafe =
    "Путь к папке для клипов содержит символы, которые консоль CS2 воспринимает как команды.";
constexpr std::string_view kBadClipOptions =
    "Частота кадров — 30, 60 или 120, формат — видео или кадры TGA, секунды — от 0 до 60.";
constexpr std::string_view kClipPathTooLong =
    "Путь к файлам клипа длиннее 259 знаков, которые допускает Windows: %s. Выбери папку с "
    "путём покороче.";
constexpr std::string_view kClipFolderTooLong =
    "Путь к папке, которую HLAE создаёт для клипа, длиннее 247 знаков, которые Windows допускает "
    "для новых папок: %s. Выбери папку с путём покороче.";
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
std::optional<std::string> tooLongPath(const std::vector<PlannedClip>& plan) {
  for (const PlannedClip& clip : plan) {
    const std::string video = clip.folder + std::string(kTakeTail);
    const std::string file = clip.folder + ".mp4";
    const std::string stream = clip.folder + std::string(kStreamTail);
    if (utf16Length(video) > kLongestWindowsPath) return formatMessage(kClipPathTooLong, video);
    if (utf16Length(file) + kNumberedNameRoom > kLongestWindowsPath) {
      return formatMessage(kClipPathTooLong, file);
    }
    if (utf16Length(stream) > kLongestWindowsFolder) return formatMessage(kClipFolderTooLong, stream);
  }
  return std::nullopt;
}

Result<ClipOptions> optionsOf(const action& request) {
  ClipOptions options;
  options.folder = trimSpace(request.Folder);
  if (splitsConsoleLine(options.folder)) return fail(std::string(kClipFolderUnsafe));
  if (options.folder.empty() || !isAbsolutePath(options.folder)) return fail(std::string(kClipFolderMissing));
  // The folder checked is the folder used: "link/../x" names another folder
  // before cleaning than after.
  options.folder = cleanPath(options.folder);
  if (!isFolder(options.folder)) return fail(std::string(kClipFolderMissing));
  if (request.Fps) options.fps = *request.Fps;
  if (!request.Format.empty()) options.format = request.Format;
  options.before = request.Before;
  if (request.After) options.after = *request.After;
  const bool good = (options.fps == 30 || options.fps == 60 || options.fps == 120) &&
                    (options.format == "video" || options.format == "tga") &&
                    (!options.before || secondsInRange(*options.before)) &&
                    secondsInRange(options.after);
  if (!good) return fail(std::string(kBadClipOptions));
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

ApiResult clipProgressAnswer(App& app) {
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
      failed.push_back(lineOf(progress.plan[i], status.reason));
    }
  }
  result.answer.set("failed", failed);
  std::vector<ClipFileLine> files;
  for (size_t i = 0; i < progress.outputs.size(); ++i) {
    const ClipOutput& output = progress.outputs[i];
    if (!output.file.empty()) files.push_back({progress.plan[i].number, output.file, output.problem});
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
    if (splitsConsoleLine(path)) return commandFailed(std::string(kPathUnsafe));
  }
  std::vector<PlannedClip> plan = planClips(session, *options, [&](const DemoID& id) {
    return app.sources.find(session.Folder, id);
  });
  if (auto tooLong = tooLongPath(plan)) {
    return commandFailed(std::move(*tooLong));
  }
  if (Status started = app.clips->start(*app.game, std::move(plan), *options, session.ID); !started) {
    ApiResult refused = commandFailed(started.error());
    // Without HLAE the report is what the user can still take to an editor.
    if (started.error().message() == kRecordingNeedsHLAE) refused.answer.set("report", true);
    return refused;
  }
  // Remembered for the next recording; a failed write costs only that.
  (void)app.store->change(session.ID, [&](Session&, sessionData& working) {
    working.ClipFolder = options->folder;
  });
  return clipProgressAnswer(app);
}

ApiResult stopClipRecording(App& app) {
  app.clips->stop();
  return clipProgressAnswer(app);
}

ApiResult makeClipReel(App& app, const Session& session) {
  auto reel = app.clips->makeReel(session.ID);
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

ApiResult pickClipFolder(App& app) {
  if (app.browserMode) return commandFailed(std::string(kPickClipFolderInBrowser));
  std::unique_lock dialog(app.picker, std::try_to_lock);
  if (!dialog.owns_lock()) return commandFailed(Message::DialogOpen);
  auto chosen = app.shell.chooseFolder(app.store->list().ClipFolder, Language::Russian);
  ApiResult result;
  result.answer.set("folder", chosen ? *chosen : std::string());
  return withErrorOf(result, chosen);
}

}  // namespace kestrum
