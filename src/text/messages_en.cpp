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

    // Clips, the game, the report.

    // (more of clips, the game, the report and the window go here)

    case Message::Count: break;
  }
  return {};
}

}  // namespace kestrum
