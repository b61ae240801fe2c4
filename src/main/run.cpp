#include "main/run.h"

#include "base/version.h"
#include "desktop/error_box.h"
#include "desktop/window.h"
#include "main/parse_mode.h"
#include "platform/parent_console.h"
#include "platform/standard_output.h"
#include "platform/system_language.h"
#include "service/service.h"
#include "update/update_install.h"

namespace kestrum {

Mode chooseMode(const Flags& flags) {
  if (!flags.updateInstall.empty()) return Mode::installUpdate;
  if (flags.version) return Mode::version;
  if (!flags.parse.empty()) return Mode::parse;
  return Mode::service;
}

bool writesToPrompt(const Flags& flags) {
  switch (chooseMode(flags)) {
    case Mode::version:
    case Mode::parse:
      return true;
    case Mode::service:
      return flags.serve;
    case Mode::installUpdate:
      break;
  }
  return false;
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
    useParentConsole();
    const bool help = flags.error().help;
    // The exit code says what happened even when the text reaches no one.
    (void)writeStandardError((help ? "" : flags.error().complaint + "\n") + usageText(systemLanguage()));
    return help ? 0 : 2;
  }
  if (writesToPrompt(*flags)) useParentConsole();
  Status status = run(*flags);
  // Shown already, in the box that offered the browser instead.
  if (!status && isWindowUnavailable(status.error())) return 1;
  if (!status) {
    showError(status.error().message(systemLanguage()));
    return 1;
  }
  return 0;
}

}  // namespace kestrum
