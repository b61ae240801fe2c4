// The editor report: the starred moments of one session as plain text for
// cutting a highlight film, grouped by demo file. UTF-8 with a byte order
// mark and Windows line ends throughout.
#pragma once

#include <string>

#include "storage/session_store.h"

namespace kestrum {

// The report of `session`'s favourites, ordered by the demo's file name
// (bytes), its identifier, the moment's round and tick. Rejections, hidden
// demos and the demo files themselves play no part: a favourite carries
// every fact the report shows.
std::string editorReport(const Session& session);

}  // namespace kestrum
