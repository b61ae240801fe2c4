// "/api/check-update" and "/api/install-update": the update action of the
// self-update over the application's own members.
#include "service/app.h"
#include "update/update_action.h"

namespace kestrum {

apiResult App::updateAction(const requestContext& context, bool install, const std::string& version) {
  const UpdateHost host{
      .updates = updates.get(),
      .preview = preview,
      .dataDir = dataDir,
      .updateLock = updateLock,
      .updateStarted = updateStarted,
  };
  // The request's context ends when the page's connection goes away.
  const RequestContext request(context.clientGone);
  const UpdateReply reply = kestrum::updateAction(host, request, install, version);

  apiResult result;
  result.answer.set("version", reply.answer.Version);
  result.answer.set("enabled", reply.answer.Enabled);
  if (!reply.answer.Available.empty()) result.answer.set("available", reply.answer.Available);
  if (reply.answer.Installing) result.answer.set("installing", true);
  if (!reply.status) result.error = reply.status.error();
  return result;
}

}  // namespace kestrum
