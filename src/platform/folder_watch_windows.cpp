#include "platform/folder_watch.h"

namespace kestrum {

// No watch is trusted here; every listing examines every file. A folder's
// change notifications learn of a file's new size lazily while another
// process still has it open for writing, and CS2 writes the demo being
// recorded in the very folder listed, so a quiet folder does not mean an
// unchanged demo.
FolderWatch::FolderWatch(const std::string& folder, NameFilter relevant)
    : folder_(folder), relevant_(relevant) {}

FolderWatch::~FolderWatch() = default;

std::optional<uint64_t> FolderWatch::changes() { return std::nullopt; }

}  // namespace kestrum
