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
    case Message::DialogOpen: return "Диалог уже открыт.";
    case Message::NothingStarred: return "Отметь хотя бы один момент звездой.";
    case Message::MomentNotFound: return "Момент не найден.";
    case Message::DemoChanged: return "Демка изменилась или больше не в этой папке. Обнови список.";
    case Message::TooManyDemos: return "Слишком много демок в одном запросе.";
    case Message::RatingOutOfRange: return "Выбери рейтинг от 1 до 5 или сними оценку.";
    case Message::TooManyMoments: return "Слишком много моментов в одном запросе.";
    case Message::BadDemoID: return "Неверный идентификатор демки.";
    case Message::AnalysisInterrupted: return "Анализ демки прерван: %s";
    case Message::NoFinishedRounds: return "В записи не найдено законченных раундов матча.";
    case Message::ParseFailed: return "Не удалось разобрать запись: %s";
    case Message::TimeLimitReached: return "время ожидания истекло";
    case Message::RequestCancelled: return "запрос отменён";
    case Message::CleanupTokenMissing: return "Открой окно очистки и подтверди список демок.";
    case Message::CleanupFolderNotOpened: return "Не удалось открыть папку CS2: %w";
    case Message::CleanupFolderNotRead: return "Не удалось прочитать папку CS2: %w";
    case Message::CleanupDemoNotChecked: return "Не удалось проверить демку %s: %w";
    case Message::CleanupListChanged: return "Список демок изменился. Открой окно очистки заново и проверь новый список.";
    case Message::SteamGaveNoInstall: return "Steam не сообщил путь к установленной CS2.";
    case Message::InstallUnavailable: return "Папка установленной CS2 недоступна.";
    case Message::OpenFolderFailed: return "Не удалось открыть папку демок: %w";
    case Message::FolderNotOpened: return "Не удалось открыть папку: %w";
    case Message::ScriptFolderOpen: return "в папку «%s» могут писать другие пользователи компьютера, а закрыть её не удалось: игра выполнила бы подменённый сценарий";
    case Message::NoWindow: return "Окно программы закрыто.";
    case Message::AlreadyOpen: return "CS2 Kestrum уже открыт.";
    case Message::NoWebView: return "Не удалось открыть окно. Установи Microsoft Edge WebView2 Runtime и запусти программу снова.";
    case Message::OfferBrowser: return "Открыть CS2 Kestrum в браузере по умолчанию?";
    case Message::NoDisplay: return "Не удалось открыть окно: нет графического сеанса. Запусти программу с ключом -serve.";
    case Message::DemoFolderChooserTitle: return "Папка с демками CS2";
    case Message::DialogCancel: return "Отмена";
    case Message::DialogChoose: return "Выбрать";
    case Message::DialogSave: return "Сохранить";
    case Message::UsageServe: return "показать интерфейс в браузере";
    case Message::UsageData: return "папка локальных данных";
    case Message::UsageParse: return "разобрать указанный .dem и вывести JSON";
    case Message::UsageVersion: return "вывести номер версии Kestrum";
    case Message::UsageUpdate: return "внутренний аргумент установки обновления";
    case Message::UpdateNotNow: return "Установка обновления сейчас недоступна.";
    case Message::UpdateNotStaged: return "Не удалось подготовить обновление рядом с Kestrum: %w";
    case Message::UpdateNotDownloaded: return "Не удалось скачать обновление: %w";
    case Message::UpdateInstallNotStarted: return "Не удалось запустить установку обновления: %w";
    case Message::UpdateAlreadyPrepared: return "Kestrum уже подготовил обновление к установке.";
    case Message::UpdateCheckFailed: return "Не удалось проверить обновления: %w";
    case Message::UpdateVersionChanged: return "Вышла другая версия. Проверь обновления ещё раз.";
    case Message::UpdateRejected: return "Установщик отклонил подпись или версию обновления.";
    case Message::UpdateBackupLeft: return "Обновление не запустилось. Резервная копия осталась в %s: %w";
    case Message::UpdateRolledBack: return "Новая версия не запустилась. Вернули прежнюю версию: %w";
    case Message::UpdateOpenByShortcut: return "%w. Открой Kestrum через ярлык: %s";
    case Message::InstallerMisused: return "Некорректный запуск установщика Kestrum.";
    case Message::InstallerNotConfigured: return "Установщик Kestrum не настроен.";
    case Message::UpdateOldStillOpen: return "Kestrum всё ещё открыт. Проверь обновления ещё раз.";
    case Message::UpdateWindowNotOpened: return "окно Kestrum не открылось";
    case Message::StagedExecutableSwapped: return "файл обновления подменили после проверки";
    case Message::BinaryMismatch: return "размер или контрольная сумма файла обновления не совпадает";
    case Message::UpdateServerStatus: return "сервер обновлений ответил HTTP %s";
    case Message::ManifestUnreadable: return "не удалось прочитать описание обновления";
    case Message::SignatureFailed: return "подпись релиза не прошла проверку";
    case Message::InvalidRelease: return "некорректные параметры релиза";

    // Clips, the game, the report.

    // (more of clips, the game, the report and the window go here)

    case Message::Count: break;
  }
  return {};
}

}  // namespace kestrum
