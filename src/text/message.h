// Every message the program shows, by name. Each language's catalog
// (messages_ru.cpp, messages_en.cpp) gives its text for every name; the
// compiler refuses a catalog that misses one. In a text, "%s" marks where a
// value goes and "%w" where the message of the failure underneath goes;
// every language has the same marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/language.h"

namespace kestrum {

enum class Message : uint16_t {
  // The request gate, sessions, folders and the commands around them.
  UnreadableRequest,
  UnknownLanguage,
  SessionNotFound,
  SessionsUnreadable,
  SessionNotSaved,
  SessionNumbersUsedUp,
  FolderNotAbsolute,
  FolderHasControls,
  FolderUnavailable,
  PickFolderInBrowser,

  // (more of the service, storage, library, cleanup and update go here)
  DialogOpen,
  NothingStarred,
  MomentNotFound,
  DemoChanged,
  TooManyDemos,
  RatingOutOfRange,
  TooManyMoments,
  BadDemoID,
  AnalysisInterrupted,
  NoFinishedRounds,
  ParseFailed,
  TimeLimitReached,
  RequestCancelled,
  CleanupTokenMissing,
  CleanupFolderNotOpened,
  CleanupFolderNotRead,
  CleanupDemoNotChecked,
  CleanupListChanged,
  SteamGaveNoInstall,
  InstallUnavailable,
  OpenFolderFailed,
  FolderNotOpened,
  ScriptFolderOpen,
  NoWindow,
  AlreadyOpen,
  NoWebView,
  OfferBrowser,
  NoDisplay,
  DemoFolderChooserTitle,
  DialogCancel,
  DialogChoose,
  DialogSave,
  UsageServe,
  UsageData,
  UsageParse,
  UsageVersion,
  UsageUpdate,
  UpdateNotNow,
  UpdateNotStaged,
  UpdateNotDownloaded,
  UpdateInstallNotStarted,
  UpdateAlreadyPrepared,
  UpdateCheckFailed,
  UpdateVersionChanged,
  UpdateRejected,
  UpdateBackupLeft,
  UpdateRolledBack,
  UpdateOpenByShortcut,
  InstallerMisused,
  InstallerNotConfigured,
  UpdateOldStillOpen,
  UpdateWindowNotOpened,
  StagedExecutableSwapped,
  BinaryMismatch,
  UpdateServerStatus,
  ManifestUnreadable,
  SignatureFailed,
  InvalidRelease,

  // Clips, the game, the report.
  // Clips: per-clip reasons, the clip files and the reel, FFmpeg.
  ClipCameraUnverified,
  ClipDemoNotOpened,
  ClipWindowChanged,
  ClipStopped,
  ClipNoVideo,
  ClipOverran,
  ClipFileNotMade,
  ClipFileWrong,
  ClipFileStreams,
  ClipFileLength,
  ReelClipUnfit,
  ReelVideoDiffers,
  ReelNotMade,
  ReelFileName,
  NoHlaeFfmpeg,
  NoClipFiles,
  NoRecordingYet,
  ReelUnderWay,
  FfmpegFailed,
  FfmpegTimedOut,
  FfmpegExitCode,

  // The clip recording dialog.
  PickClipFolderInBrowser,
  ClipFolderMissing,
  ClipFolderUnsafe,
  BadClipOptions,
  ClipPathTooLong,
  ClipFolderTooLong,

  // The game: console input and game control.
  DemoPathUnsafe,
  PathUnsafe,
  NoPlayerToWatch,
  StartTheGame,
  GameWindowChanged,
  NoFocusGiven,
  FocusLost,
  RecordingNeedsHlae,
  InputRefused,
  GameBusy,
  OpenDemoFirst,
  PreviewScriptNotSaved,
  RecordingScriptNotSaved,
  RecordingUnderWay,

  // The in-game scripts' console lines.
  ScriptOtherDemo,
  ScriptOpenThisDemo,
  ScriptBadTarget,
  ScriptPreviewNeedsHlae,
  ScriptPov,
  ScriptCameraNotSwitched,
  ScriptPlayerNotFound,
  ScriptPlayerInSlot,
  ScriptRecordingNeedsHlae,
  ScriptDemoNotOpened,
  ScriptNotStarted,
  ScriptFinished,
  ScriptClipSkipped,
  ScriptDemoInGame,
  ScriptRecordingDone,
  ScriptRecordingStopped,
  ScriptClipOf,
  ScriptDemoChanged,
  ScriptRecordingInto,
  ScriptBadReel,

  // The editor report and its save dialog; the kill words as the page's kill rows have them.
  ReportDialogTitle,
  ReportTypeName,
  ReportNotSaved,
  ReportHeader,
  ReportDemo,
  ReportRound,
  ReportKillTime,
  ReportOpening,
  ReportKnife,
  ReportClutch,
  ReportTeamKill,
  ReportRating,
  ReportPreviewFrom,
  ReportTick,
  KillWallbang,
  KillNoScope,
  KillThroughSmoke,
  KillBlind,
  KillInAir,
  KillDistance,

  // (more of clips, the game, the report and the window go here)

  Count  // not a message: how many there are
};

inline constexpr size_t kMessageCount = static_cast<size_t>(Message::Count);

// The text of `message` in `language`, as its catalog has it.
std::string_view messageText(Message message, Language language);

// Each catalog's own table.
std::string_view russianText(Message message);
std::string_view englishText(Message message);

}  // namespace kestrum
