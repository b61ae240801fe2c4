#include "library/cs2_folder.h"

#include "platform/file_status.h"
#include "base/path_rules.h"

namespace kestrum {

Result<std::string> demoFolderOfInstall(const std::string& installLocation,
                                        std::string_view executable) {
  if (!isAbsolutePath(installLocation)) return fail(Message::SteamGaveNoInstall);
  const std::string game = joinPath(installLocation, "game");
  const std::string demoFolder = joinPath(game, "csgo");
  for (const std::string& file : {joinPath(game, executable), joinPath(demoFolder, "gameinfo.gi")}) {
    const auto status = statFollowingLinks(file);
    if (!status || !status->regular) return fail(Message::InstallUnavailable);
  }
  return resolveLinks(demoFolder);
}

}  // namespace kestrum
