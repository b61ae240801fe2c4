// The update helper's mode: replaces the program at `target` with the
// prepared release once the process behind the handle value `parent` has
// ended. `dataDir` is passed on exactly as given (possibly empty).
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace kestrum {

Status installPreparedUpdate(const std::string& target, std::uint64_t parent,
                             const std::string& dataDir);

}  // namespace kestrum
