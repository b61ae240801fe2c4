// A file carried in the program, made by a build step
// (cmake/embed_files.cmake): the page's files, the in-game preview script.
#pragma once

#include <span>
#include <string_view>

namespace kestrum {

struct EmbeddedFile {
  std::string_view name;  // relative to the folder it was taken from, '/'-separated
  std::string_view content;
};

}  // namespace kestrum
