// The clip recording commands: start a recording of the session's starred
// moments, follow it, stop it after the current clip, and choose its output
// folder in the window.
#include <filesystem>

#include "base/path_rules.h"
#include "base/white_space.h"
#include "game/console_input.h"
#include "game/console_lines.h"
#include "service/clip_plan.h"
#include "service/clip_recorder.h"
#include "service/commands.h"

namespace kestrum {
namespace {

constexpr std::string_view kPickClipFolderInBrowser = "Введи путь в поле «Папка для клипов».";
constexpr std::string_view kClipFolderMissing = "Укажи существующую папку для клипов.";
constexpr std::string_view kClipFolderUnsafe =
    "Путь к папке для клипов содержит символы, которые консоль CS2 воспринимает как команды.";
constexpr std::string_view kBadClipOptions =
    "Частота кадров — 30, 60 или 120, формат — видео или кадры TGA, секунды — от 0 до 60.";
constexpr double kMostSeconds = 60;

// One clip as the page lists it.
struct clipLine {
  int64_t Number = 0;
  std::string Demo;
  int64_t Round = 0;
  std::string Player;
  std::string Reason;  // omitted when ""
};

clipLine lineOf(const plannedClip& clip, std::string reason = {}) {
  return {clip.number, clip.demoName, clip.round, clip.player, std::move(reason)};
}

bool isFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(toFsPath(path), error);
}

bool secondsInRange(double seconds) { return seconds >= 0 && seconds <= kMostSeconds; }

Result<clipOptions> optionsOf(const action& request) {
  clipOptions options;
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
struct Binding<clipLine> {
  static constexpr auto fields = std::make_tuple(
      field("number", &clipLine::Number),
      field("demo", &clipLine::Demo),
      field("round", &clipLine::Round),
      field("player", &clipLine::Player),
      field("reason", &clipLine::Reason, omitEmpty));
};
}  // namespace kestrum::json

namespace kestrum {

apiResult clipProgressAnswer(App& app) {
  const clipProgress progress = app.clips->progress();
  apiResult result;
  result.answer.set("running", progress.running);
  result.answer.set("stopping", progress.stopping);
  result.answer.set("total", static_cast<int64_t>(progress.plan.size()));
  result.answer.set("recorded", progress.recorded);
  result.answer.set("capturing", progress.capturing);
  if (progress.running && progress.current < progress.plan.size()) {
    result.answer.set("current", lineOf(progress.plan[progress.current]));
  }
  std::vector<clipLine> failed;
  for (size_t i = 0; i < progress.plan.size(); ++i) {
    const clipStatus& status = progress.statuses[i];
    if (status.state == clipState::failed && !status.reason.empty()) {
      failed.push_back(lineOf(progress.plan[i], status.reason));
    }
  }
  result.answer.set("failed", failed);
  result.answer.set("folder", app.store->list().ClipFolder);
  return result;
}

apiResult startClipRecording(App& app, const Session& session, const action& request) {
  if (!session.Favorites || session.Favorites->empty()) {
    return commandFailed(std::string(kNothingStarred));
  }
  auto options = optionsOf(request);
  if (!options) return commandFailed(options.error());
  for (const std::string& path :
       {app.clips->scriptPath(), app.clips->reelPath(), app.clips->stopPath()}) {
    if (splitsConsoleLine(path)) return commandFailed(std::string(kPathUnsafe));
  }
  std::vector<plannedClip> plan = planClips(session, *options, [&](const DemoID& id) {
    return app.sources.find(session.Folder, id);
  });
  if (Status started = app.clips->start(*app.game, std::move(plan), *options); !started) {
    apiResult refused = commandFailed(started.error());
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

apiResult stopClipRecording(App& app) {
  app.clips->stop();
  return clipProgressAnswer(app);
}

apiResult pickClipFolder(App& app) {
  if (app.browserMode) return commandFailed(std::string(kPickClipFolderInBrowser));
  std::unique_lock dialog(app.picker, std::try_to_lock);
  if (!dialog.owns_lock()) return commandFailed(std::string(kDialogOpen));
  auto chosen = app.shell.chooseFolder(app.store->list().ClipFolder);
  apiResult result;
  result.answer.set("folder", chosen ? *chosen : std::string());
  return withErrorOf(result, chosen);
}

}  // namespace kestrum
