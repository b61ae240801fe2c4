#include "game/console_lines.h"

#include <algorithm>

#include "base/utf8.h"

namespace kestrum {

bool splitsConsoleLine(std::string_view path) {
  return path.find_first_of("\";") != std::string_view::npos || holdsControlCharacter(path);
}

std::string forwardSlashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string openLine(std::string_view demoPath) {
  return "hideconsole; playdemo \"" + forwardSlashes(demoPath) + "\"";
}

std::string seekLine(int64_t previewTick) {
  return "demo_gototick " + std::to_string(previewTick) + "; demo_pause";
}

std::string spectateLine(int64_t observerSlot) {
  // Observer mode 2 is the game's in-eye view (0 none, 1 fixed, 3 chase, 4 roaming).
  return "spec_mode 2; spec_player " + std::to_string(observerSlot) + "; hideconsole; demo_resume";
}

std::string steamIDText(std::string_view steamID) {
  return steamID.empty() ? std::string("0") : std::string(steamID);
}

std::string hlaeLine(std::string_view scriptPath, int64_t previewTick, std::string_view steamIDText,
                     int64_t observerSlot, std::string_view demoPath) {
  return "mirv_script_load \"" + forwardSlashes(scriptPath) + "\"; kestrum_play " +
         std::to_string(previewTick) + " " + std::string(steamIDText) + " " +
         std::to_string(observerSlot) + " \"" + forwardSlashes(demoPath) + "\"";
}

}  // namespace kestrum
