#include "update/update_staging.h"

#include <filesystem>
#include <thread>
#include <vector>

#include "base/path_rules.h"
#include "update/update_files.h"
#include "update/update_process.h"

namespace kestrum {

void cleanUpdateFiles(const std::string& folder) {
  for (const char* name : {"latest.json", "downloaded.exe", "updater.exe"}) {
    (void)removeUpdateFile(joinPath(folder, name));
  }
  (void)removeEmptyUpdateFolder(folder);
}

void removeLeftoverStaging(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<std::string> found;
  for (fs::directory_iterator it(toFsPath(folder), error), end; !error && it != end; it.increment(error)) {
    const std::string name = fromFsPath(it->path().filename());
    std::error_code kindError;
    if (name.starts_with(kStagingPrefix) && it->symlink_status(kindError).type() == fs::file_type::directory) {
      found.push_back(joinPath(folder, name));
    }
  }
  for (const std::string& staging : found) {
    // The claim is let go before the removal, which a claim would block on
    // Windows; a process that claims the folder in between finds its files
    // gone and fails, as it would have after a kill.
    if (!StagingClaim::take(staging)) continue;
    cleanUpdateFiles(staging);
  }
}

void startLeftoverSweep() {
  std::thread([] {
    if (const Result<std::string> self = ownExecutablePath()) removeLeftoverStaging(parentFolder(*self));
  }).detach();
}

Status copyUpdateFile(const std::string& source, const std::string& target) {
  KESTRUM_TRY_ASSIGN(std::unique_ptr<OpenedFile> in, OpenedFile::open(source));
  KESTRUM_TRY_ASSIGN(std::unique_ptr<NewFile> out, NewFile::create(target, true));
  Status result;
  char buffer[65536];
  for (;;) {
    Result<size_t> n = in->read(buffer);
    if (!n) {
      result = fail(n.error());
      break;
    }
    if (*n == 0) break;
    result = out->write(std::string_view(buffer, *n));
    if (!result) break;
  }
  if (result) result = out->flush();
  if (Status closed = out->close(); !closed) {
    result = result ? closed : fail(Error::join(result.error(), closed.error()));
  }
  (void)in->close();
  return result;
}

Status startUpdateHelper(const std::string& stagingDir, const std::string& executable,
                         const std::string& dataDir) {
  const std::string helper = joinPath(stagingDir, "updater.exe");
  KESTRUM_TRY(copyUpdateFile(executable, helper));
  return startWithParentHandle(helper, {"-update-install", executable, "-update-parent",
                                        std::string(kParentHandlePlaceholder), "-data", dataDir});
}

}  // namespace kestrum
