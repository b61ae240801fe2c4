// The English catalog: short, and in the game's own words.
#include "text/message.h"

namespace kestrum {

std::string_view englishText(Message message) {
  switch (message) {
    // The request gate, sessions, folders and the commands around them.
    case Message::UnreadableRequest: return "Couldn't read the request.";
    case Message::UnknownLanguage: return "The language can only be \"en\" or \"ru\".";
    case Message::SessionNotFound: return "Session not found.";
    case Message::SessionsUnreadable: return "Couldn't read the sessions: %w";
    case Message::SessionNotSaved: return "Couldn't save the session: %w";
    case Message::SessionNumbersUsedUp: return "Out of session numbers.";
    case Message::FolderNotAbsolute: return "Enter the full path of the demo folder.";
    case Message::FolderHasControls: return "The demo folder's path contains control characters.";
    case Message::FolderUnavailable: return "The demo folder can't be reached.";
    case Message::PickFolderInBrowser: return "Type the path into the \"Demo folder\" field.";

    // (more of the service, storage, library, cleanup and update go here)
    case Message::DialogOpen: return "A dialog is already open.";
    case Message::NothingStarred: return "Star at least one moment.";
    case Message::MomentNotFound: return "Moment not found.";
    case Message::DemoChanged: return "The demo changed or is no longer in this folder. Refresh the list.";
    case Message::TooManyDemos: return "Too many demos in one request.";
    case Message::RatingOutOfRange: return "Pick a rating from 1 to 5, or clear it.";
    case Message::TooManyMoments: return "Too many moments in one request.";
    case Message::BadDemoID: return "Invalid demo ID.";
    case Message::AnalysisInterrupted: return "Demo analysis cut short: %s";
    case Message::NoFinishedRounds: return "No finished match rounds in this demo.";
    case Message::ParseFailed: return "Couldn't parse the demo: %s";
    case Message::TimeLimitReached: return "timed out";
    case Message::RequestCancelled: return "request cancelled";
    case Message::CleanupTokenMissing: return "Open the cleanup window and confirm the demo list.";
    case Message::CleanupFolderNotOpened: return "Couldn't open the CS2 folder: %w";
    case Message::CleanupFolderNotRead: return "Couldn't read the CS2 folder: %w";
    case Message::CleanupDemoNotChecked: return "Couldn't check demo %s: %w";
    case Message::CleanupListChanged: return "The demo list changed. Open the cleanup window again and check the new list.";
    case Message::SteamGaveNoInstall: return "Steam didn't say where CS2 is installed.";
    case Message::InstallUnavailable: return "The CS2 install folder can't be reached.";
    case Message::OpenFolderFailed: return "Couldn't open the demo folder: %w";
    case Message::FolderNotOpened: return "Couldn't open the folder: %w";
    case Message::ScriptFolderOpen: return "other users of this computer can write to the folder \"%s\", and it couldn't be locked down: the game would run a swapped script";
    case Message::NoWindow: return "The program window is closed.";
    case Message::AlreadyOpen: return "CS2 Kestrum is already open.";
    case Message::NoWebView: return "Couldn't open the window. Install the Microsoft Edge WebView2 Runtime and start the program again.";
    case Message::OfferBrowser: return "Open CS2 Kestrum in the default browser?";
    case Message::NoDisplay: return "Couldn't open the window: no graphical session. Start the program with -serve.";
    case Message::DemoFolderChooserTitle: return "CS2 demo folder";
    case Message::DialogCancel: return "Cancel";
    case Message::DialogChoose: return "Select";
    case Message::DialogSave: return "Save";
    case Message::UsageServe: return "show the interface in a browser";
    case Message::UsageData: return "local data folder";
    case Message::UsageParse: return "parse the given .dem and print JSON";
    case Message::UsageVersion: return "print the Kestrum version";
    case Message::UsageUpdate: return "internal argument of the update install";
    case Message::UpdateNotNow: return "The update can't be installed right now.";
    case Message::UpdateNotStaged: return "Couldn't prepare the update next to Kestrum: %w";
    case Message::UpdateNotDownloaded: return "Couldn't download the update: %w";
    case Message::UpdateInstallNotStarted: return "Couldn't start installing the update: %w";
    case Message::UpdateAlreadyPrepared: return "Kestrum has already prepared the update for install.";
    case Message::UpdateCheckFailed: return "Couldn't check for updates: %w";
    case Message::UpdateVersionChanged: return "A different version is out. Check for updates again.";
    case Message::UpdateRejected: return "The installer rejected the update's signature or version.";
    case Message::UpdateBackupLeft: return "The update didn't start. The backup is still in %s: %w";
    case Message::UpdateRolledBack: return "The new version didn't start. The previous version is back: %w";
    case Message::UpdateOpenByShortcut: return "%w. Open Kestrum from its shortcut: %s";
    case Message::InstallerMisused: return "The Kestrum installer was started the wrong way.";
    case Message::InstallerNotConfigured: return "The Kestrum installer isn't set up.";
    case Message::UpdateOldStillOpen: return "Kestrum is still open. Check for updates again.";
    case Message::UpdateWindowNotOpened: return "the Kestrum window didn't open";
    case Message::StagedExecutableSwapped: return "the update file was swapped after its check";
    case Message::BinaryMismatch: return "the update file's size or checksum doesn't match";
    case Message::UpdateServerStatus: return "the update server answered HTTP %s";
    case Message::ManifestUnreadable: return "couldn't read the update description";
    case Message::SignatureFailed: return "the release signature didn't verify";
    case Message::InvalidRelease: return "invalid release parameters";

    // Clips, the game, the report.
    // Clips: per-clip reasons, the clip files and the reel, FFmpeg.
    case Message::ClipCameraUnverified: return "couldn't verify the camera";
    case Message::ClipDemoNotOpened: return "the demo didn't open";
    case Message::ClipWindowChanged: return "the game window changed";
    case Message::ClipStopped: return "recording stopped";
    case Message::ClipNoVideo: return "HLAE recorded no video: FFmpeg is missing, or an overlay is grabbing the frames.";
    case Message::ClipOverran: return "the clip didn't finish recording in time";
    case Message::ClipFileNotMade: return "couldn't make the clip file: %w";
    case Message::ClipFileWrong: return "clip file failed the check: %s";
    case Message::ClipFileStreams: return "video streams %s, audio %s";
    case Message::ClipFileLength: return "length %s s instead of %s s";
    case Message::ReelClipUnfit: return "Clip \"%s\" can't go into the reel: %w";
    case Message::ReelVideoDiffers: return "video %s, but the first clip's is %s";
    case Message::ReelNotMade: return "Couldn't make the reel: %w";
    case Message::ReelFileName: return "Session %s — reel";
    case Message::NoHlaeFfmpeg: return "\"Video\" needs the FFmpeg HLAE records with, and it isn't there: %s. Put FFmpeg there (or name it in ffmpeg\\ffmpeg.ini in the HLAE folder), or pick \"TGA frames\".";
    case Message::NoClipFiles: return "The last recording of this session has no clip files.";
    case Message::NoRecordingYet: return "Record some clips first.";
    case Message::ReelUnderWay: return "The reel is already being made.";
    case Message::FfmpegFailed: return "FFmpeg failed: %w";
    case Message::FfmpegTimedOut: return "FFmpeg took too long.";
    case Message::FfmpegExitCode: return "exit code %s";

    // The clip recording dialog.
    case Message::PickClipFolderInBrowser: return "Type the path into the \"Clip folder\" field.";
    case Message::ClipFolderMissing: return "Choose an existing folder for the clips.";
    case Message::ClipFolderUnsafe: return "The clip folder's path has characters the CS2 console reads as commands.";
    case Message::BadClipOptions: return "Frame rate: 30, 60 or 120; format: video or TGA frames; seconds: 0 to 60.";
    case Message::ClipPathTooLong: return "A clip file's path is longer than the 259 characters Windows allows: %s. Pick a folder with a shorter path.";
    case Message::ClipFolderTooLong: return "The folder HLAE makes for a clip would pass the 247 characters Windows allows for a new folder: %s. Pick a folder with a shorter path.";

    // The game: console input and game control.
    case Message::DemoPathUnsafe: return "The demo's path has characters the CS2 console reads as commands.";
    case Message::PathUnsafe: return "The path has characters the CS2 console reads as commands.";
    case Message::NoPlayerToWatch: return "Couldn't tell which player to spectate for this moment.";
    case Message::StartTheGame: return "Start CS2, enable the developer console and try again.";
    case Message::GameWindowChanged: return "The CS2 window changed. Open the demo again from its column.";
    case Message::NoFocusGiven: return "Windows didn't bring CS2 to the front. You can copy the command.";
    case Message::FocusLost: return "CS2 lost focus. Go back to Kestrum and send the command again.";
    case Message::RecordingNeedsHlae: return "Recording clips needs HLAE: start CS2 through HLAE and try again. Without it you can still export the report for your editor.";
    case Message::InputRefused: return "Windows refused the input for CS2. Run both programs with the same rights.";
    case Message::GameBusy: return "The previous command is still being sent to CS2.";
    case Message::OpenDemoFirst: return "Press \"Open demo\" in its column first and wait for CS2 to load it.";
    case Message::PreviewScriptNotSaved: return "Couldn't save the preview script: %w";
    case Message::RecordingScriptNotSaved: return "Couldn't save the clip recording script: %w";
    case Message::RecordingUnderWay: return "Recording clips. Wait until it's done or press \"Stop\".";

    // The in-game scripts' console lines.
    case Message::ScriptOtherDemo: return "CS2 is playing another demo. Open this card's demo and try again.";
    case Message::ScriptOpenThisDemo: return "Open this card's demo and wait for it to load.";
    case Message::ScriptBadTarget: return "Invalid data for jumping to the player.";
    case Message::ScriptPreviewNeedsHlae: return "This HLAE is too old: the preview needs HLAE %s or newer. Update HLAE.";
    case Message::ScriptPov: return "POV %s · tick %s";
    case Message::ScriptCameraNotSwitched: return "CS2 didn't switch the camera to the chosen player.";
    case Message::ScriptPlayerNotFound: return "Couldn't reach the tick or find the player.";
    case Message::ScriptPlayerInSlot: return "player in slot %s";
    case Message::ScriptRecordingNeedsHlae: return "This HLAE is too old: recording clips needs HLAE %s or newer. Update HLAE.";
    case Message::ScriptDemoNotOpened: return "the demo didn't open.";
    case Message::ScriptNotStarted: return "HLAE didn't start recording.";
    case Message::ScriptFinished: return "%s Clips recorded: %s of %s";
    case Message::ScriptClipSkipped: return "Clip %s not recorded: %s";
    case Message::ScriptDemoInGame: return "Demo in game: %s";
    case Message::ScriptRecordingDone: return "Recording done.";
    case Message::ScriptRecordingStopped: return "Recording stopped.";
    case Message::ScriptClipOf: return "Clip %s of %s";
    case Message::ScriptDemoChanged: return "The demo in CS2 changed; recording aborted.";
    case Message::ScriptRecordingInto: return "Recording to %s";
    case Message::ScriptBadReel: return "Invalid list of clips to record.";

    // The editor report and its save dialog; the kill words as the page's kill rows have them.
    case Message::ReportDialogTitle: return "Export for the editor";
    case Message::ReportTypeName: return "Text report";
    case Message::ReportNotSaved: return "Couldn't save the report: %w";
    case Message::ReportHeader: return "Session %s · moments: %s";
    case Message::ReportDemo: return "Demo: %s";
    case Message::ReportRound: return "Round %s";
    case Message::ReportKillTime: return "in %s s";
    case Message::ReportOpening: return "opening kill";
    case Message::ReportKnife: return "knife";
    case Message::ReportClutch: return "won clutch 1v%s (from tick %s)";
    case Message::ReportTeamKill: return "team kill";
    case Message::ReportRating: return "rating %s/5";
    case Message::ReportPreviewFrom: return "Preview from: %s · tick %s";
    case Message::ReportTick: return "tick %s";
    case Message::KillWallbang: return "wallbang";
    case Message::KillNoScope: return "no-scope";
    case Message::KillThroughSmoke: return "through smoke";
    case Message::KillBlind: return "blind";
    case Message::KillInAir: return "mid-air";
    case Message::KillDistance: return "%s m";

    // (more of clips, the game, the report and the window go here)

    case Message::Count: break;
  }
  return {};
}

}  // namespace kestrum
