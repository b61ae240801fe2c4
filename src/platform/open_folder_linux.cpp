#include "platform/child_process.h"
#include "platform/open_folder.h"

namespace kestrum {
namespace {

// xdg-open returns once it has handed the folder on; a desktop that hangs
// does not hold the request longer than this.
constexpr std::chrono::seconds kOpenerLimit{15};

}  // namespace

Status openFolderInFileManager(const std::string& folder) {
  auto opened = runChild({"xdg-open", {folder}, kOpenerLimit, {}});
  if (!opened) return fail(Error::wrap(Message::FolderNotOpened, std::move(opened).error()));
  if (opened->exitCode != 0) {
    std::string why = lastLines(opened->output, 3);
    if (why.empty()) why = "xdg-open: " + std::to_string(opened->exitCode);
    return fail(Error::wrap(Message::FolderNotOpened, Error(std::move(why))));
  }
  return {};
}

}  // namespace kestrum
