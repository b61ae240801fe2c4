#include "cleanup/cleanup_facts.h"

#include <string_view>

#include "cleanup/cleanup_folder.h"

namespace kestrum {

bool sameCleanupFile(const FileFacts& earlier, const FileFacts& fresh) {
  return fresh.kind == FileKind::regular && fresh.identity == earlier.identity &&
         fresh.size == earlier.size && fresh.modifiedNs == earlier.modifiedNs;
}

bool confinedName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
#ifdef _WIN32
  return name.find_first_of("/\\:") == std::string_view::npos;
#else
  return name.find('/') == std::string_view::npos;
#endif
}

}  // namespace kestrum
