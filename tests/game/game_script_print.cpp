// Prints an in-game script as the program writes it for the game, so that
// the scripts' own tests in Node run exactly those bytes:
//   game_script_print <moment-preview.js | clip-recording.js> <ru | en>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/preview_script.h"
#include "game/recording_script.h"
#include "text/language.h"

int main(int argc, char** argv) {
  using namespace kestrum;
  const auto language = argc == 3 ? languageOfTag(argv[2]) : std::nullopt;
  if (!language) {
    std::fputs("usage: game_script_print <script name> <ru|en>\n", stderr);
    return 2;
  }
  const std::string_view name = argv[1];
  std::string script;
  if (name == kPreviewScriptName) {
    script = previewScript(*language);
  } else if (name == kRecordingScriptName) {
    script = recordingScript(*language);
  } else {
    std::fprintf(stderr, "no script named %s\n", argv[1]);
    return 2;
  }
  return std::fwrite(script.data(), 1, script.size(), stdout) == script.size() ? 0 : 1;
}
