#include "main/run.h"

#include "base/standard_output.h"
#include "desktop/error_box.h"
#include "desktop/window.h"
#include "main/parse_mode.h"
#include "service/service.h"
#include "update/update_install.h"
#include "base/version.h"

namespace kestrum {

Mode chooseMode(const Flags& flags) {
  if (!flags.updateInstall.empty()) return Mode::installUpdate;
  if (flags.version) return Mode::version;
  if (!flags.parse.empty()) return Mode::parse;
  return Mode::service;
}

Status run(const Flags& flags) {
  switch (chooseMode(flags)) {
    case Mode::installUpdate:
      return installPreparedUpdate(flags.updateInstall, flags.updateParent, flags.data);
    case Mode::version:
      return writeStandardOutput(std::string(appVersion) + "\n");
    case Mode::parse: {
      KESTRUM_TRY_ASSIGN(std::string json, analyzeToJSON(flags.parse));
      return writeStandardOutput(json);
    }
    case Mode::service:
      break;
  }
  return runService(flags.serve, flags.data, flags.updateReadyEvent, flags.updateCleanup);
}

int runProgram(std::span<const std::string> args) {
  auto flags = parseFlags(args);
  if (!flags) {
    if (!flags.error().help) std::fprintf(stderr, "%s\n", flags.error().complaint.c_str());
    std::fputs(usageText().c_str(), stderr);
    return flags.error().help ? 0 : 2;
  }
  Status status = run(*flags);
  // Shown already, in the box that offered the browser instead.
  if (!status && isWindowUnavailable(status.error())) return 1;
  if (!status) {
    showError(status.error().message());
    return 1;
  }
  return 0;
}

}  // namespace kestrum
