// The program's command line: eight optional flags in the common single-dash
// form.
//
//   -name / --name            a boolean flag set to true
//   -name=value               any flag; a boolean takes true or false
//   -name value               a text or number flag; the value is the next
//                             argument, whatever it looks like
//
// Parsing stops at the first argument that is not a flag ("x", "-" or "") and
// after a lone "--"; what follows is ignored. A flag given twice keeps its
// last value. "-h" and "-help" (unless defined as flags) ask for the usage.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "text/language.h"

namespace kestrum {

// The values of the command line's flags, defaults where a flag is absent.
struct Flags {
  bool serve = false;
  std::string data;
  std::string parse;
  bool version = false;
  // Internal: written only by the program itself when it hands over to its
  // update helper and when the helper starts the new version.
  std::string updateInstall;
  std::uint64_t updateParent = 0;
  std::string updateReadyEvent;
  std::string updateCleanup;

  bool operator==(const Flags&) const = default;
};

// Why the command line did not yield Flags: either the usage was asked for
// (help is true, complaint empty), or an argument was wrong and complaint
// says which, worded for standard error.
struct FlagProblem {
  bool help = false;
  std::string complaint;
};

// Parses the arguments after the program name.
std::expected<Flags, FlagProblem> parseFlags(std::span<const std::string> args);

// "Usage of cs2-kestrum:" followed by every flag with its value kind and
// usage text in `language`, one flag per two lines; ends with a line feed.
std::string usageText(Language language);

}  // namespace kestrum
