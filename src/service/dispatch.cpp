// The dispatcher: every command goes through the same lookups in the same
// order (session, folder listing, demo, analysis, moment), and each command
// acts at its place in that order.

#include "service/app.h"
#include "service/commands.h"

namespace kestrum {

ApiResult App::dispatch(const std::string& path, const action& request) {
  if (path == "/api/demo-cleanup-preview" || path == "/api/demo-cleanup") {
    return demoCleanupCommand(*this, path == "/api/demo-cleanup", request.Token);
  }
  if (path == "/api/session") return openSession(*this, request);
  if (path == "/api/language") return chooseLanguage(*this, request);
  if (path == "/api/clips-progress") return clipProgressAnswer(*this, request.ReplyLanguage);
  if (path == "/api/clips-stop") return stopClipRecording(*this, request.ReplyLanguage);
  if (path == "/api/pick-clip-folder") return pickClipFolder(*this, request.ReplyLanguage);
  if (path == "/api/clips-open-folder") return openClipFolder(*this);

  auto session = store->get(request.Session);
  if (!session) return commandFailed(session.error());
  if (path == "/api/export") return exportReport(*this, *session, request.ReplyLanguage);
  if (path == "/api/clips-start") return startClipRecording(*this, *session, request);
  if (path == "/api/clips-reel") return makeClipReel(*this, *session, request.ReplyLanguage);
  if (path == "/api/folder") return setFolder(*this, *session, request);
  if (path == "/api/sources") return listFolder(*this, *session);
  if (path == "/api/pick-folder") return pickFolder(*this, *session, request.ReplyLanguage);
  if (path == "/api/analyze" && request.Demos) {
    return analyzeDemos(*this, *session, *request.Demos, request.ReplyLanguage);
  }
  if (path == "/api/favorite" && request.Moments) {
    return favoriteMoments(*this, *session, *request.Moments, request.Selected);
  }

  // The source ID changes with the file, so a demo rewritten since the page
  // listed it is not found either.
  auto found = sources.find(session->Folder, request.Demo);
  if (!found) return commandFailed(found.error());
  if (!*found) return commandFailed(Message::DemoChanged);
  const Source* source = &**found;
  if (path == "/api/demo-visibility") {
    return setDemoVisibility(*this, *session, *source, request.Hidden);
  }
  if (path == "/api/open-demo") return openDemoInGame(*this, *source);

  auto demo = catalog->read(*source);
  if (!demo) return commandFailed(demo.error());
  if (path == "/api/analyze") {
    ApiResult result;
    result.answer.set("demo", *demo);
    return result;
  }

  for (const Moment& moment : demo->Moments) {
    if (moment.ID != request.Moment) continue;
    if (path == "/api/play") return playMomentInGame(*this, *source, moment, request.ReplyLanguage);
    if (path == "/api/rate") return rateMoment(*this, *session, moment, request.Rating);
    if (path == "/api/reject") return rejectMoment(*this, *session, moment, request.Selected);
    if (path == "/api/favorite") {
      return favoriteMoment(*this, *session, *demo, moment, request.Selected);
    }
  }
  return commandFailed(Message::MomentNotFound);
}

}  // namespace kestrum
