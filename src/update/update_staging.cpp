#include "update/update_staging.h"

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
