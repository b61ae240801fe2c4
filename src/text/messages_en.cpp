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

    // (more of clips, the game, the report and the window go here)

    case Message::Count: break;
  }
  return {};
}

}  // namespace kestrum
