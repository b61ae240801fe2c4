// "/api/check-update" and "/api/install-update": the update action of the
// self-update over the application's own members.
#include "service/app.h"
#include "update/update_action.h"

namespace kestrum {

ApiResult App::updateAction(const RequestContext& context, bool install, const std::string& version) {
  const UpdateHost host{
      .updates = updates.get(),
      .browserMode = browserMode,
      .dataDir = dataDir,
      .updateLock = updateLock,
      .updateStarted = updateStarted,
  };
  const UpdateReply reply = kestrum::updateAction(host, context, install, version);

  ApiResult result;
  result.answer.setFields(reply.answer);
  if (!reply.status) result.error = reply.status.error();
  return result;
}

}  // namespace kestrum
