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
    // Clips: per-clip reasons, the clip files and the reel, FFmpeg.
    case Message::ClipCameraUnverified: return "камеру не удалось проверить";
    case Message::ClipDemoNotOpened: return "демку не удалось открыть";
    case Message::ClipWindowChanged: return "окно игры сменилось";
    case Message::ClipStopped: return "запись остановлена";
    case Message::ClipNoVideo: return "HLAE не записала видео: нет FFmpeg, или запись перехватывает оверлей.";
    case Message::ClipOverran: return "запись клипа не закончилась вовремя";
    case Message::ClipFileNotMade: return "файл клипа не собран: %w";
    case Message::ClipFileWrong: return "файл клипа не прошёл проверку: %s";
    case Message::ClipFileStreams: return "потоков видео %s, звука %s";
    case Message::ClipFileLength: return "длина %s с вместо %s с";
    case Message::ReelClipUnfit: return "Клип «%s» не подходит для ролика: %w";
    case Message::ReelVideoDiffers: return "видео %s, а у первого клипа %s";
    case Message::ReelNotMade: return "Ролик не собран: %w";
    case Message::ReelFileName: return "Сессия %s — ролик";
    case Message::NoHlaeFfmpeg: return "Для «Видео» HLAE нужен FFmpeg, а его нет: %s. Положи FFmpeg туда (или укажи его в ffmpeg\\ffmpeg.ini в папке HLAE) либо выбери «Кадры TGA».";
    case Message::NoClipFiles: return "В последней записи этой сессии нет файлов клипов.";
    case Message::NoRecordingYet: return "Сначала запиши клипы.";
    case Message::ReelUnderWay: return "Ролик уже собирается.";
    case Message::FfmpegFailed: return "FFmpeg не справился: %w";
    case Message::FfmpegTimedOut: return "FFmpeg не уложился во время.";
    case Message::FfmpegExitCode: return "код выхода %s";

    // The clip recording dialog.
    case Message::PickClipFolderInBrowser: return "Введи путь в поле «Папка для клипов».";
    case Message::ClipFolderMissing: return "Укажи существующую папку для клипов.";
    case Message::ClipFolderUnsafe: return "Путь к папке для клипов содержит символы, которые консоль CS2 воспринимает как команды.";
    case Message::BadClipOptions: return "Частота кадров — 30, 60 или 120, формат — видео или кадры TGA, секунды — от 0 до 60.";
    case Message::ClipPathTooLong: return "Путь к файлам клипа длиннее 259 знаков, которые допускает Windows: %s. Выбери папку с путём покороче.";
    case Message::ClipFolderTooLong: return "Путь к папке, которую HLAE создаёт для клипа, длиннее 247 знаков, которые Windows допускает для новых папок: %s. Выбери папку с путём покороче.";

    // The game: console input and game control.
    case Message::DemoPathUnsafe: return "Путь к демке содержит символы, которые консоль CS2 воспринимает как команды.";
    case Message::PathUnsafe: return "Путь содержит символы, которые консоль CS2 воспринимает как команды.";
    case Message::NoPlayerToWatch: return "Не удалось определить игрока для просмотра этого момента.";
    case Message::StartTheGame: return "Запусти CS2, включи консоль разработчика и повтори.";
    case Message::GameWindowChanged: return "Окно CS2 изменилось. Снова открой демку из её колонки.";
    case Message::NoFocusGiven: return "Windows не перевела фокус в CS2. Команду можно скопировать.";
    case Message::FocusLost: return "CS2 потеряла фокус. Вернись в Kestrum и повтори команду.";
    case Message::RecordingNeedsHlae: return "Для записи клипов нужна HLAE: запусти CS2 через HLAE и повтори. Без неё можно выгрузить отчёт для монтажёра.";
    case Message::InputRefused: return "Windows не приняла ввод для CS2. Запусти обе программы с одинаковыми правами.";
    case Message::GameBusy: return "Предыдущая команда ещё отправляется в CS2.";
    case Message::OpenDemoFirst: return "Сначала нажми «Открыть демку» в её колонке и дождись загрузки в CS2.";
    case Message::PreviewScriptNotSaved: return "Не удалось сохранить сценарий предпросмотра: %w";
    case Message::RecordingScriptNotSaved: return "Не удалось сохранить сценарий записи клипов: %w";
    case Message::RecordingUnderWay: return "Идёт запись клипов. Дождись её конца или нажми «Стоп».";

    // The in-game scripts' console lines.
    case Message::ScriptOtherDemo: return "В CS2 открыта другая демка. Открой демку этой карточки и повтори.";
    case Message::ScriptOpenThisDemo: return "Открой демку этой карточки и дождись её загрузки.";
    case Message::ScriptBadTarget: return "Некорректные данные для перехода к игроку.";
    case Message::ScriptPreviewNeedsHlae: return "Эта версия HLAE слишком старая: для предпросмотра нужна HLAE %s или новее. Обнови HLAE.";
    case Message::ScriptPov: return "POV %s · тик %s";
    case Message::ScriptCameraNotSwitched: return "CS2 не переключила камеру на выбранного игрока.";
    case Message::ScriptPlayerNotFound: return "Не удалось дождаться тика или найти игрока.";
    case Message::ScriptPlayerInSlot: return "игрока в слоте %s";
    case Message::ScriptRecordingNeedsHlae: return "Эта версия HLAE слишком старая: для записи клипов нужна HLAE %s или новее. Обнови HLAE.";
    case Message::ScriptDemoNotOpened: return "демку не удалось открыть.";
    case Message::ScriptNotStarted: return "HLAE не начала запись.";
    case Message::ScriptFinished: return "%s Записано клипов: %s из %s";
    case Message::ScriptClipSkipped: return "Клип %s не записан: %s";
    case Message::ScriptDemoInGame: return "Демка в игре: %s";
    case Message::ScriptRecordingDone: return "Запись закончена.";
    case Message::ScriptRecordingStopped: return "Запись остановлена.";
    case Message::ScriptClipOf: return "Клип %s из %s";
    case Message::ScriptDemoChanged: return "Демка в CS2 сменилась, запись прервана.";
    case Message::ScriptRecordingInto: return "Запись в %s";
    case Message::ScriptBadReel: return "Некорректный список клипов для записи.";

    // The editor report and its save dialog; the kill words as the page's kill rows have them.
    case Message::ReportDialogTitle: return "Экспорт для монтажёра";
    case Message::ReportTypeName: return "Текстовый отчёт";
    case Message::ReportNotSaved: return "Не удалось сохранить отчёт: %w";
    case Message::ReportHeader: return "Сессия %s · моментов %s";
    case Message::ReportDemo: return "Демка: %s";
    case Message::ReportRound: return "Раунд %s";
    case Message::ReportKillTime: return "за %s с";
    case Message::ReportOpening: return "открытие";
    case Message::ReportKnife: return "нож";
    case Message::ReportClutch: return "выигранный клатч 1×%s (с тика %s)";
    case Message::ReportTeamKill: return "тимкилл";
    case Message::ReportRating: return "рейтинг %s/5";
    case Message::ReportPreviewFrom: return "Старт просмотра: %s · тик %s";
    case Message::ReportTick: return "тик %s";
    case Message::KillWallbang: return "прострел";
    case Message::KillNoScope: return "без прицела";
    case Message::KillThroughSmoke: return "сквозь дым";
    case Message::KillBlind: return "вслепую";
    case Message::KillInAir: return "в воздухе";
    case Message::KillDistance: return "%s м";

    // (more of clips, the game, the report and the window go here)

    case Message::Count: break;
  }
  return {};
}

}  // namespace kestrum
