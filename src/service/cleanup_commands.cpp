// The cleanup of the game's demo folder: always the folder of the installed
// CS2, never a session's.
#include "cleanup/demo_cleanup.h"
#include "library/cs2_folder.h"
#include "service/commands.h"

namespace kestrum {

ApiResult demoCleanupCommand(App& app, bool remove, const std::string& token) {
  auto folder = cs2DemoFolder();
  if (!folder) return commandFailed(folder.error());
  auto done = app.cleanup->run(*folder, remove, token);
  if (!done) return commandFailed(done.error());
  ApiResult result;
  if (remove) {
    result.answer.set("deleted", done->deleted);
    result.answer.set("failed", done->failed);
  } else {
    result.answer.set("folder", done->folder);
    result.answer.set("files", done->files);
    result.answer.set("token", done->token);
  }
  return result;
}

}  // namespace kestrum
