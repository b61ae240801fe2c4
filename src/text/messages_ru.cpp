// The Russian catalog: the program's texts as Russian users know them. A
// text here changes what users and their stored reports see; change one
// only on purpose.
#include "text/message.h"

namespace kestrum {

std::string_view russianText(Message message) {
  switch (message) {
    // The request gate, sessions, folders and the commands around them.
    case Message::UnreadableRequest: return "Не удалось прочитать запрос.";
    case Message::UnknownLanguage: return "Язык может быть только «en» или «ru».";
    case Message::SessionNotFound: return "Сессия не найдена.";
    case Message::SessionsUnreadable: return "Не удалось прочитать сессии: %w";
    case Message::SessionNotSaved: return "Не удалось сохранить сессию: %w";
    case Message::SessionNumbersUsedUp: return "Номера сессий закончились.";
    case Message::FolderNotAbsolute: return "Укажи полный путь к папке с демками.";
    case Message::FolderHasControls: return "Путь к папке с демками содержит управляющие символы.";
    case Message::FolderUnavailable: return "Папка с демками недоступна.";
    case Message::PickFolderInBrowser: return "Введи путь в поле «Папка демок».";

    // (more of the service, storage, library, cleanup and update go here)

    // Clips, the game, the report.

    // (more of clips, the game, the report and the window go here)

    case Message::Count: break;
  }
  return {};
}

}  // namespace kestrum
