// Where an installed CS2 keeps its demos.
//
// Windows asks Steam's uninstall entry for app 730 in the registry
// (HKEY_LOCAL_MACHINE, 64-bit view, value "InstallLocation"). Linux reads
// Steam's library list (libraryfolders.vdf) under the usual Steam folders of
// the home folder and takes the library that holds app 730. Either way the
// installation must hold the game's executable and csgo/gameinfo.gi, and
// the answer is the csgo folder with its symbolic links resolved.
//
// No shared state: safe to call from any number of threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrum {


// The demo folder of the installed CS2. Errors: Message::SteamGaveNoInstall when
// Steam names no installation (or a relative one), Message::InstallUnavailable when
// the executable or gameinfo.gi is missing or not a regular file, and the
// system's error unchanged when resolving the links fails.
Result<std::string> cs2DemoFolder();

// The checks and the answer shared by both platforms, given the absolute
// installation folder and the executable's path under its "game" folder
// ("bin/win64/cs2.exe" or "bin/linuxsteamrt64/cs2", '/'-separated).
Result<std::string> demoFolderOfInstall(const std::string& installLocation,
                                        std::string_view executable);

// The "path" of the library in Steam's libraryfolders.vdf text whose "apps"
// holds `appId`; nullopt when none does or the text cannot be read.
std::optional<std::string> steamLibraryWithApp(std::string_view vdf, std::string_view appId);

#ifndef _WIN32
// cs2DemoFolder with `home` as the home folder.
Result<std::string> cs2DemoFolderUnderHome(const std::string& home);
#endif

}  // namespace kestrum
