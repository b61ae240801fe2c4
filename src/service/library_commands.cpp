// Opening a session, choosing its demo folder and listing it, hiding demos.
#include <chrono>
#include <filesystem>
#include <system_error>

#include "base/path_rules.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "library/sources.h"
#include "service/commands.h"
#include "storage/sessions_json.h"

namespace kestrum {
namespace {

// The saved folders as they stand now.
std::optional<std::vector<std::string>> savedFolders(const App& app) {
  return app.store->list().Folders;
}

// A demo as the folder listing answers it: its file's modification time
// beside the identifier and name, in milliseconds since 1970, so that the
// page can tell a player's latest name by the demo recorded last.
struct ListedSource {
  DemoID ID;
  std::string Name;
  int64_t Modified = 0;
};

std::vector<ListedSource> listed(const std::vector<Source>& sources) {
  std::vector<ListedSource> out;
  out.reserve(sources.size());
  for (const Source& source : sources) {
    // Floored, so that a time before 1970 keeps its order.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(std::chrono::nanoseconds(source.ModifiedNs));
    out.push_back(ListedSource{source.ID, source.Name, ms.count()});
  }
  return out;
}

bool isFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(toFsPath(path), error);
}

}  // namespace

template <>
struct json::Binding<ListedSource> {
  static constexpr auto fields = std::make_tuple(
      field("id", &ListedSource::ID),
      field("name", &ListedSource::Name),
      field("modified", &ListedSource::Modified));
};

ApiResult openSession(App& app, const action& request) {
  auto changed = app.store->change(request.ID, {});
  ApiResult result;
  result.answer.set("session", changed ? *changed : Session{});
  // The page's name for the browser mode.
  result.answer.set("preview", app.browserMode);
  result.answer.set("folders", savedFolders(app));
  result.answer.set("language", app.store->list().Language);
  return withErrorOf(result, changed);
}

ApiResult chooseLanguage(App& app, const action& request) {
  if (request.Language) {
    if (!request.Language->empty() && !languageOfTag(*request.Language)) {
      return commandFailed(Message::UnknownLanguage);
    }
    if (auto saved = app.store->setLanguage(*request.Language); !saved) {
      return commandFailed(saved.error());
    }
  }
  ApiResult result;
  result.answer.set("language", app.store->list().Language);
  return result;
}

ApiResult setFolder(App& app, const Session& session, const action& request) {
  const std::string typed = trimSpace(request.Folder);
  // The system ends a path at a NUL, so "demos\0/x" would be listed as one
  // folder and stored as another; no control character belongs in a folder.
  if (holdsControlCharacter(typed)) return commandFailed(Message::FolderHasControls);
  if (!isAbsolutePath(typed)) return commandFailed(Message::FolderNotAbsolute);
  const std::string folder = cleanPath(typed);

  ApiResult result;
  if (folder == session.Folder) {
    // The same folder again: only check that it is still there.
    if (!isFolder(folder)) return commandFailed(Message::FolderUnavailable);
  } else {
    auto sources = app.sources.list(folder);
    if (!sources) return commandFailed(sources.error());
    result.answer.set("sources", listed(*sources));
  }

  const bool remember = request.Remember;
  auto changed = app.store->change(session.ID, [&](Session& target, sessionData& working) {
    target.Folder = folder;
    if (remember) working.rememberFolder(folder);
  });
  result.answer.set("session", changed ? *changed : Session{});
  result.answer.set("folders", savedFolders(app));
  return withErrorOf(result, changed);
}

ApiResult listFolder(App& app, const Session& session) {
  auto sources = app.sources.list(session.Folder);
  ApiResult result;
  result.answer.set("sources", sources ? std::optional(listed(*sources)) : std::nullopt);
  return withErrorOf(result, sources);
}

ApiResult pickFolder(App& app, const Session& session, Language language) {
  if (app.browserMode) return commandFailed(Message::PickFolderInBrowser);
  std::unique_lock dialog(app.picker, std::try_to_lock);
  if (!dialog.owns_lock()) return commandFailed(Message::DialogOpen);
  auto chosen = app.shell.chooseFolder(session.Folder, language);
  ApiResult result;
  result.answer.set("folder", chosen ? *chosen : std::string());
  return withErrorOf(result, chosen);
}

ApiResult setDemoVisibility(App& app, const Session& session, const Source& demo, bool hidden) {
  auto changed = app.store->change(session.ID, [&](Session& target, sessionData&) {
    target.HiddenDemos = hidden ? withEntry(target.HiddenDemos, demo.ID.text(), true)
                                : withoutEntry(target.HiddenDemos, demo.ID.text());
  });
  ApiResult result;
  result.answer.set("hidden", hidden);
  return withErrorOf(result, changed);
}

}  // namespace kestrum
