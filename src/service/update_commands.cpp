// The update check and installation as far as this build has them: without
// an update source, updates are off and both answer so at once.
#include "desktop/window.h"
#include "base/version.h"
#include "service/app.h"

namespace kestrum {

apiResult App::updateAction(const requestContext&, bool install, const std::string&) {
  apiResult result;
  result.answer.set("version", std::string(appVersion));
  result.answer.set("enabled", updates != nullptr);
  if (updates == nullptr) return result;
  result.error = Error(install ? "installing updates is not available in this build yet"
                               : "checking for updates is not available in this build yet");
  return result;
}

void requestUpdateExit() { requestWindowClose(); }

}  // namespace kestrum
