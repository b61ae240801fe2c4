#include "platform/script_folder.h"

namespace kestrum {

Status protectScriptFolder(const std::string&) { return {}; }

}  // namespace kestrum
