// Linux has no uninstall entry; Steam's own library list says where app 730
// lives. The Steam client keeps its folder under the home folder in one of a
// few places depending on how it was installed (native package, Flatpak,
// Snap); ~/.steam/steam and ~/.steam/root are links the client maintains.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/path_rules.h"
#include "library/cs2_folder.h"

namespace kestrum {
namespace {

constexpr std::string_view kSteamRoots[] = {
    ".steam/steam",
    ".steam/root",
    ".local/share/Steam",
    ".var/app/com.valvesoftware.Steam/.local/share/Steam",
    "snap/steam/common/.local/share/Steam",
};

// Newer clients keep the list in steamapps/, older ones in config/.
constexpr std::string_view kLibraryLists[] = {
    "steamapps/libraryfolders.vdf",
    "config/libraryfolders.vdf",
};

constexpr std::string_view kAppId = "730";
constexpr std::string_view kInstallUnderLibrary = "steamapps/common/Counter-Strike Global Offensive";
constexpr std::string_view kExecutable = "bin/linuxsteamrt64/cs2";

std::optional<std::string> readText(const std::string& path) {
  std::ifstream in(toFsPath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

Result<std::string> cs2DemoFolderUnderHome(const std::string& home) {
  if (!isAbsolutePath(home)) return fail(Message::SteamGaveNoInstall);
  for (std::string_view root : kSteamRoots) {
    for (std::string_view list : kLibraryLists) {
      const auto text = readText(joinPath(joinPath(home, root), list));
      if (!text) continue;
      const auto library = steamLibraryWithApp(*text, kAppId);
      if (!library) continue;
      // A relative library path would be read against our working folder.
      if (!isAbsolutePath(*library)) return fail(Message::SteamGaveNoInstall);
      return demoFolderOfInstall(joinPath(*library, kInstallUnderLibrary), kExecutable);
    }
  }
  return fail(Message::SteamGaveNoInstall);
}

Result<std::string> cs2DemoFolder() {
  const char* home = std::getenv("HOME");
  return cs2DemoFolderUnderHome(home != nullptr ? home : "");
}

}  // namespace kestrum
