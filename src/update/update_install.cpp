// Stands in for the update installation until the updater is part of the
// build.
#include "update/update_install.h"

namespace kestrum {

Status installPreparedUpdate(const std::string&, std::uint64_t, const std::string&) {
  return fail("update installation is not available in this build yet");
}

void finishInstalledUpdate(const std::string&, const std::string&) {}

}  // namespace kestrum
