#include "service/data_folder.h"

#include "base/path_rules.h"

namespace kestrum {

Result<std::string> chooseDataFolder(const std::string& dataDir) {
  if (!dataDir.empty()) return dataDir;
  KESTRUM_TRY_ASSIGN(std::string config, userConfigFolder());
  return joinPath(config, "CS2 Kestrum");
}

}  // namespace kestrum
