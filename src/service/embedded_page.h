// The page's files, compiled into the program from the web folder by a build
// step: nothing is read from disk at run time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "base/embedded_file.h"

namespace kestrum {

// Every file of the web folder (generated at build time).
std::span<const EmbeddedFile> embeddedPageFiles();

// The file a request path names ("/" is "index.html", "/a/" is
// "a/index.html"), or nullptr. Only exact names of the embedded set match,
// so no path reaches outside it.
const EmbeddedFile* findPageFile(std::string_view requestPath);

// The content type for a file name by its extension.
std::string_view contentTypeOf(std::string_view name);

}  // namespace kestrum
