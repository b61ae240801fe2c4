#include "library/cs2_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

namespace kestrum {
namespace {

// The Russian texts, as users have always read them.
const std::string kSteamGaveNoInstall = "Steam не сообщил путь к установленной CS2.";
const std::string kInstallUnavailable = "Папка установленной CS2 недоступна.";

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

constexpr char kLibraryList[] = R"("libraryfolders"
{
	"0"
	{
		"path"		"/nowhere/first"
		"apps"
		{
			"228980"		"123"
		}
	}
	// the game lives in the second library
	"1"
	{
		"label"		"games \"fast\""
		"Path"		"LIBRARY"
		"apps" { "730" "4567" }
	}
}
)";

TEST(SteamLibrary, FindsTheLibraryHoldingTheApp) {
  EXPECT_EQ(steamLibraryWithApp(kLibraryList, "730"), "LIBRARY");
  EXPECT_EQ(steamLibraryWithApp(kLibraryList, "228980"), "/nowhere/first");
  EXPECT_EQ(steamLibraryWithApp(kLibraryList, "570"), std::nullopt);
  EXPECT_EQ(steamLibraryWithApp("\"libraryfolders\" { \"0\" { \"path\" \"/x\"", "730"),
            std::nullopt);  // cut short
  EXPECT_EQ(steamLibraryWithApp("", "730"), std::nullopt);
}

TEST(Cs2Folder, ChecksTheInstallationSteamNames) {
  TempFolder install;
  writeFile(install / "game/bin/win64/cs2.exe", "");
  writeFile(install / "game/csgo/gameinfo.gi", "");

  auto folder = demoFolderOfInstall(install.string(), "bin/win64/cs2.exe");
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_TRUE(fs::equivalent(fs::path(*folder), install / "game/csgo"));

  // A relative location is Steam's fault, even when the files are there.
  const fs::path relative = fs::relative(install.path());
  EXPECT_EQ(demoFolderOfInstall(relative.string(), "bin/win64/cs2.exe").error().message(),
            kSteamGaveNoInstall);
  EXPECT_EQ(demoFolderOfInstall(install.string(), "bin/win64/missing.exe").error().message(),
            kInstallUnavailable);
}

#ifndef _WIN32
// A home folder with a Steam library list that names `library` for app 730.
void fakeSteam(const fs::path& home, const std::string& library) {
  std::string list = kLibraryList;
  list.replace(list.find("LIBRARY"), 7, library);
  writeFile(home / ".local/share/Steam/steamapps/libraryfolders.vdf", list);
}

void fakeInstall(const fs::path& library) {
  const fs::path game = library / "steamapps/common/Counter-Strike Global Offensive/game";
  writeFile(game / "bin/linuxsteamrt64/cs2", "");
  writeFile(game / "csgo/gameinfo.gi", "");
}

TEST(Cs2Folder, FindsTheDemoFolderThroughSteam) {
  TempFolder home;
  TempFolder disk;
  fakeInstall(disk / "lib");
  // The library is reached through a link; the answer has it resolved.
  fs::create_symlink(disk / "lib", home / "games");
  fakeSteam(home.path(), (home / "games").string());

  auto folder = cs2DemoFolderUnderHome(home.string());
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_EQ(*folder, fs::canonical(disk / "lib/steamapps/common/Counter-Strike Global Offensive/game/csgo").string());
}

TEST(Cs2Folder, ReportsWhatIsMissing) {
  const std::string noInstall(kSteamGaveNoInstall);
  const std::string unavailable(kInstallUnavailable);
  const struct {
    const char* name;
    void (*setUp)(const fs::path& home);
    const std::string& want;
  } cases[] = {
      {"no steam", [](const fs::path&) {}, noInstall},
      {"relative library", [](const fs::path& home) { fakeSteam(home, "games"); }, noInstall},
      {"no game files",
       [](const fs::path& home) { fakeSteam(home, (home / "lib").string()); }, unavailable},
      {"no executable",
       [](const fs::path& home) {
         fakeSteam(home, (home / "lib").string());
         fakeInstall(home / "lib");
         fs::remove(home / "lib/steamapps/common/Counter-Strike Global Offensive/game/bin/linuxsteamrt64/cs2");
       },
       unavailable},
      {"gameinfo is a folder",
       [](const fs::path& home) {
         fakeSteam(home, (home / "lib").string());
         fakeInstall(home / "lib");
         const fs::path gi = home / "lib/steamapps/common/Counter-Strike Global Offensive/game/csgo/gameinfo.gi";
         fs::remove(gi);
         fs::create_directory(gi);
       },
       unavailable},
  };
  for (const auto& c : cases) {
    TempFolder home;
    c.setUp(home.path());
    auto folder = cs2DemoFolderUnderHome(home.string());
    ASSERT_FALSE(folder) << c.name;
    EXPECT_EQ(folder.error().message(), c.want) << c.name;
  }
  EXPECT_EQ(cs2DemoFolderUnderHome("").error().message(), noInstall);
}
#endif

}  // namespace
}  // namespace kestrum
