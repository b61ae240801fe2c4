// The console lines typed into CS2 to open a demo and to play a moment, and
// the checks that keep a path from being read as more than one command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum {

// True when `path` holds a double quote or a semicolon, which inside a
// quoted console argument would end the argument or the command, or any
// control character (C0, DEL, C1): typed into the console these act as keys
// (a line feed ends the line, a backspace eats the character before it).
bool splitsConsoleLine(std::string_view path);

// `path` with every backslash replaced by a forward slash; the console
// reads a backslash as an escape.
std::string forwardSlashes(std::string_view path);

// "hideconsole; playdemo \"<path>\"".
std::string openLine(std::string_view demoPath);
// "demo_gototick <tick>; demo_pause".
std::string seekLine(int64_t previewTick);
// "spec_mode 2; spec_player <slot>; hideconsole; demo_resume": the player's
// own view (observer mode 2, in-eye).
std::string spectateLine(int64_t observerSlot);
// The moment's Steam ID, or "0" when it has none.
std::string steamIDText(std::string_view steamID);
// "mirv_script_load \"<script>\"; kestrum_play <tick> <steam id> <slot> \"<demo>\"".
std::string hlaeLine(std::string_view scriptPath, int64_t previewTick, std::string_view steamIDText,
                     int64_t observerSlot, std::string_view demoPath);

}  // namespace kestrum
