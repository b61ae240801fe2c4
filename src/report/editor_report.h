// The editor report: the starred moments of one session as plain text for
// cutting a highlight film, grouped by demo file. UTF-8 with a byte order
// mark and Windows line ends throughout.
#pragma once

#include <string>
#include <vector>

#include "storage/session_store.h"
#include "text/language.h"

namespace kestrum {

// The report of `session`'s favourites, ordered by the demo's file name
// (bytes), its identifier, the moment's round and tick. Rejections, hidden
// demos and the demo files themselves play no part: a favourite carries
// every fact the report shows. Its words are in `language`, and so are its
// numbers: a decimal comma in Russian, a point in English.
std::string editorReport(const Session& session, Language language = Language::Russian);

// One favourite of a session: its moment ID and its star. Both point into
// the session, which must outlive them.
struct ReportEntry {
  const std::string* id;
  const Favorite* favorite;
};

// `session`'s favourites in the report's order (as editorReport lists them).
std::vector<ReportEntry> reportOrder(const Session& session);

// The lines the report gives for one favourite, with its demo's lines
// ("<match> · <map>", then the file's name after ReportDemo's word) before
// them: for a text file beside the moment's clip. UTF-8 with a byte order
// mark and Windows line ends.
std::string momentReport(const Session& session, const ReportEntry& entry,
                         Language language = Language::Russian);

}  // namespace kestrum
