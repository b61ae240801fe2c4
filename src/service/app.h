// The application object every request shares, and the request gate's view
// of one HTTP request and its answer.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/request_context.h"
#include "game/game_control.h"
#include "library/source_index.h"
#include "service/api.h"
#include "clips/clip_recorder.h"
#include "service/shell.h"
#include "storage/catalog.h"
#include "storage/session_store.h"

namespace kestrum {

// Defined by the units that own them: the pending demo cleanup plan with its
// mutex, and the configured update source.
class demoCleanup;
struct updateSource;

// One HTTP request as the gate reads it.
struct GateRequest {
  std::string method;
  std::string path;                // decoded, without the query
  std::string host;                // the Host header, "" when absent
  std::optional<std::string> key;  // X-Kestrum-Key
  // X-Kestrum-Language: the language of the answer's texts. Russian when
  // the header is absent or names no language the program speaks.
  Language language = Language::Russian;
  std::string origin;              // "" when absent
  // The body's first bodyLimitOf(path) + 1 bytes at most: one byte more
  // than allowed shows that the body was too long.
  std::string body;
  // Ends when the client goes away; a default one never ends.
  RequestContext context;
};

// The answer the server writes.
struct GateAnswer {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Run once, if set, when the server is done with the answer: after it
  // was written out to the client, or after writing it failed.
  std::function<void()> afterAnswer;
};

// The largest command body the gate reads.
inline constexpr size_t kMaxBody = 8192;
// The stars of many moments at once ("/api/favorite" with `moments`): up to
// kMostMomentsAtOnce items of at most about 170 bytes each (a team kill's
// moment ID is the longest), with room to spare.
inline constexpr size_t kMaxMarksBody = 128 * 1024;

// The largest body the gate reads for a command path.
inline size_t bodyLimitOf(std::string_view path) {
  return path == "/api/favorite" ? kMaxMarksBody : kMaxBody;
}

struct App {
  // Set at start-up, read-only afterwards.
  // Shared with a later App over the same data folder (the browser after a
  // window that could not open).
  std::shared_ptr<SessionStore> store;
  std::shared_ptr<Catalog> catalog;
  std::string key;         // 64 lower-case hex digits
  std::string host;        // "127.0.0.1:" + port
  bool browserMode = false;  // started with -serve: no window, no native dialogs
  std::string scriptPath;  // absolute path of the in-game preview script
  std::string dataDir;     // the data folder as chosen, not made absolute
  std::shared_ptr<const updateSource> updates;  // null: updates are off
  // Every listing of a demo folder goes through here, so that a command
  // naming one demo finds it without listing the folder again.
  SourceIndex sources;

  std::mutex updateLock;       // one update installation at a time
  bool updateStarted = false;  // an update helper was started; under updateLock
  // Game control with its lock `game`, the demo last loaded and the game
  // window it went to (game/game_control.h). Made before the listener.
  std::unique_ptr<GameControl> game;
  // The clip recording under way or last finished (clips/clip_recorder.h).
  std::unique_ptr<ClipRecorder> clips;
  std::mutex picker;           // one native dialog at a time; only ever tried
  std::shared_ptr<demoCleanup> cleanup;  // the pending cleanup plan
  // The window's dialogs and its closing; set at start-up. Tests put
  // stand-ins here.
  Shell shell;

  // The request gate: the server's only handler.
  GateAnswer handle(const GateRequest& request);

  // Every command but the update ones, by request path.
  ApiResult dispatch(const std::string& path, const action& request);

  // "/api/check-update" (install false) and "/api/install-update".
  ApiResult updateAction(const RequestContext& context, bool install, const std::string& version);
};

// The answer of "/api/install-update": the result as the gate writes it,
// and, when it answered `installing` true without an error, `exit` arranged
// to run once on a timer thread 250 ms after the server is done with the
// answer, whether or not it reached the page (the helper is running and
// waits for this process to end). The gate passes its shell's requestClose.
GateAnswer installUpdateAnswer(ApiResult result, Language language, std::function<void()> exit);

}  // namespace kestrum
