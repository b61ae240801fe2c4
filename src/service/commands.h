// The commands the dispatcher hands over to, one small unit per group, each
// given what the dispatcher's lookups found.
#pragma once

#include <string>
#include <vector>

#include "analysis/records.h"
#include "service/api.h"
#include "service/app.h"
#include "storage/session_store.h"
#include "storage/sessions_json.h"  // the JSON form of the records commands answer

namespace kestrum {

// The commands' own refusals, shared by several of them:
//   Message::DialogOpen: a native dialog is open (the folder chooser or the
//     export's save dialog);
//   Message::NothingStarred: the export and the clip recording need at least
//     one starred moment;
//   Message::MomentNotFound: a moment ID that is not among its demo's
//     analysed moments, or a path that names no command;
//   Message::DemoChanged: a demo that is not, or no longer, the one the page
//     listed.

// The analyses of several demos at once (analysis_commands.cpp): one part
// per demo asked for, in that order, each its analysis or its error. At
// most kMostDemosAtOnce demos a request.
inline constexpr size_t kMostDemosAtOnce = 16;
// Each error is written in `language`, as the answer's own error would be.
ApiResult analyzeDemos(App& app, const Session& session, const std::vector<DemoID>& demos,
                       Language language);

// Session and library commands (library_commands.cpp).
ApiResult openSession(App& app, const action& request);
// Reads the chosen language, or keeps the one `request` names ("" for the
// system's) in the sessions file, so the window and a browser agree.
ApiResult chooseLanguage(App& app, const action& request);
ApiResult setFolder(App& app, const Session& session, const action& request);
ApiResult listFolder(App& app, const Session& session);
// The folder chooser speaks `language`: the page that opened it asked in it.
ApiResult pickFolder(App& app, const Session& session, Language language);
ApiResult setDemoVisibility(App& app, const Session& session, const Source& demo, bool hidden);

// Marks on a found moment (mark_commands.cpp).
ApiResult rateMoment(App& app, const Session& session, const Moment& moment,
                     std::optional<int64_t> rating);
ApiResult rejectMoment(App& app, const Session& session, const Moment& moment, bool selected);
ApiResult favoriteMoment(App& app, const Session& session, const Demo& demo, const Moment& moment,
                         bool selected);

// Stars (or, with `selected` false, unstars) every moment of `moments` in
// one write of the sessions file, and answers `favoriteCount`, the
// session's number of stars after it. Each item is checked as the
// one-moment form checks it (its demo in the session's folder listing, its
// moment in that demo's analysis); the first that fails fails the whole
// request, which then changes nothing. At most kMostMomentsAtOnce items.
inline constexpr size_t kMostMomentsAtOnce = 500;
ApiResult favoriteMoments(App& app, const Session& session, const std::vector<MomentRef>& moments,
                          bool selected);

// The report export (export_command.cpp): the text of the session's starred
// moments in `language`, handed to the page in the browser or saved through
// the save dialog.
ApiResult exportReport(App& app, const Session& session, Language language);

// Clip recording (clip_commands.cpp): the start answers as the progress
// does; a refusal for want of HLAE carries `report` true. The reel answers
// {"file"}. The progress's reasons, the reel's file name and, for a start,
// the clips' text files and the script's console lines are in the
// request's language.
ApiResult startClipRecording(App& app, const Session& session, const action& request);
ApiResult clipProgressAnswer(App& app, Language language);
ApiResult stopClipRecording(App& app, Language language);
ApiResult pickClipFolder(App& app, Language language);
ApiResult makeClipReel(App& app, const Session& session, Language language);
ApiResult openClipFolder(App& app);

// Game commands (game_commands.cpp).
ApiResult openDemoInGame(App& app, const Source& demo);
ApiResult playMomentInGame(App& app, const Source& demo, const Moment& moment, Language language);

// Cleanup of the game's demo folder (cleanup_commands.cpp): a plan, or with
// `remove` the deletion of a confirmed plan.
ApiResult demoCleanupCommand(App& app, bool remove, const std::string& token);

}  // namespace kestrum
