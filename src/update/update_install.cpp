#include "update/update_install.h"

#include <sodium.h>

#include <chrono>
#include <thread>

#include "base/path_rules.h"
#include "base/unicode_case.h"
#include "base/version.h"
#include "update/byte_stream.h"
#include "update/update_files.h"
#include "update/update_process.h"
#include "update/update_staging.h"
#include "update/verify_binary.h"

namespace kestrum {
namespace {

using std::chrono::milliseconds;

constexpr int kLeftoverTries = 20;
constexpr milliseconds leftoverPause{500};

// Steps from the second check of the staged files to the new version's
// ready signal. `restart` says whether a failure should start the target
// again; it is off while the new executable sits in place.
Status replaceAndStart(const updateSource& source, const std::string& target,
                       const std::string& staging, const std::string& dataDir,
                       const InstallLimits& limits, bool& restart) {
  KESTRUM_TRY_ASSIGN(const std::string manifest, readUpdateFile(joinPath(staging, "latest.json")));
  Result<releases::Release> release = releases::Verify(manifest, source.key);
  if (!release || !releases::Newer(release->Version, appVersion)) return fail(Message::UpdateRejected);

  // Held from the check to the move: the file checked is the file moved.
  KESTRUM_TRY_ASSIGN(std::unique_ptr<StagedExecutable> staged,
                     StagedExecutable::open(joinPath(staging, "downloaded.exe")));
  {
    DiscardWriter nowhere;
    KESTRUM_TRY(verifyUpdateBinary(*staged, nowhere, *release));
  }
  if (limits.afterCheck) limits.afterCheck();

  KESTRUM_TRY_ASSIGN(const std::string eventName, readyEventName(staging));
  KESTRUM_TRY_ASSIGN(std::unique_ptr<ReadyEvent> ready, ReadyEvent::create(eventName, staging));

  const std::string backup = joinPath(staging, "previous.exe");
  if (Status s = copyUpdateFile(target, backup); !s) {
    (void)removeUpdateFile(backup);
    return s;
  }
  bool targetChanged = false;
  if (Status s = staged->moveOver(target, targetChanged); !s) {
    if (!targetChanged) {
      (void)removeUpdateFile(backup);
      return s;
    }
    // Another file took the staged one's place: it must not stay, let alone
    // start. With the backup back the previous version starts again.
    if (Status back = replaceUpdateFile(backup, target); !back) {
      restart = false;
      return fail(Error::wrap(Message::UpdateBackupLeft, Text(backup), back.error()));
    }
    return s;
  }
  staged.reset();
  restart = false;

  const Status started = ready->startAndWaitUntilReady(
      target, {"-data", dataDir, "-update-cleanup", staging, "-update-ready-event", eventName},
      limits.ready);
  if (started) {
    (void)removeUpdateFile(backup);
    return {};
  }
  if (Status back = replaceUpdateFile(backup, target); !back) {
    return fail(Error::wrap(Message::UpdateBackupLeft, Text(backup), back.error()));
  }
  restart = true;
  return fail(Error::wrap(Message::UpdateRolledBack, started.error()));
}

// Removes the staging files of a helper that gives up, unless another
// process claims the folder (a helper at work there).
void cleanUnclaimed(const std::string& staging) {
  if (!StagingClaim::take(staging)) return;
  cleanUpdateFiles(staging);
}

}  // namespace

Result<std::string> readyEventName(const std::string& stagingDir) {
  // The staging folder's number is only 32 bits and can be read from the
  // folder listing; the name must not be guessable ahead of the helper.
  if (sodium_init() < 0) return fail("random numbers are not available");
  unsigned char random[16];
  randombytes_buf(random, sizeof random);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = std::string(kReadyEventPrefix) + lastElement(stagingDir) + "-";
  for (unsigned char byte : random) {
    name.push_back(kDigits[byte >> 4]);
    name.push_back(kDigits[byte & 0xF]);
  }
  return name;
}

bool validUpdateDirectory(const std::string& folder, const std::string& executable) {
  if (!isAbsolutePath(folder)) return false;
  const std::string cleaned = cleanPath(folder);
  return equalFold(parentFolder(cleaned), parentFolder(cleanPath(executable))) &&
         lastElement(cleaned).starts_with(kStagingPrefix);
}

Status installPreparedUpdateWith(const std::optional<updateSource>& source,
                                 const std::string& target, std::uint64_t parent,
                                 const std::string& dataDir, const InstallLimits& limits) {
  KESTRUM_TRY_ASSIGN(const std::string self, ownExecutablePath());
  const std::string staging = parentFolder(self);
  // Only a helper that runs as "updater.exe" from a staging folder removes
  // anything: started from anywhere else, the files beside it are not ours.
  const bool inStaging = equalFold(lastElement(self), "updater.exe") &&
                         lastElement(staging).starts_with(kStagingPrefix);
  const bool accepted = parent != 0 && isAbsolutePath(target) &&
                        equalFold(pathExtension(target), ".exe") && inStaging &&
                        validUpdateDirectory(staging, target);
  if (!accepted) {
    if (inStaging) cleanUnclaimed(staging);
    return fail(Message::InstallerMisused);
  }
  // Claimed before anything else: the preparing program let go of the
  // folder just before starting this helper.
  std::unique_ptr<StagingClaim> claim;
  if (Result<std::unique_ptr<StagingClaim>> taken = StagingClaim::take(staging); taken) {
    claim = std::move(*taken);
  } else {
    return fail(Message::InstallerMisused);
  }

  Status result;
  if (!source) {
    result = fail(Message::InstallerNotConfigured);
  } else if (!waitForParentExit(parent, limits.oldProgram)) {
    result = fail(Message::UpdateOldStillOpen);
  } else {
    bool restart = true;
    result = replaceAndStart(*source, target, staging, dataDir, limits, restart);
    if (!result && restart) {
      if (Status again = startProcess(target, {"-data", dataDir, "-update-cleanup", staging}); !again) {
        result = fail(Error::wrap(Text(Message::UpdateOpenByShortcut).with(again.error().text()),
                                  result.error()));
      }
    }
  }
  // On every way out. The helper's own "updater.exe" stays while it runs
  // (on Windows), and with it the folder: the started program, or the
  // sweep of the next start, removes what is left.
  claim.reset();
  cleanUpdateFiles(staging);
  return result;
}

Status installPreparedUpdate(const std::string& target, std::uint64_t parent,
                             const std::string& dataDir) {
  return installPreparedUpdateWith(configuredUpdateSource(), target, parent, dataDir);
}

void finishInstalledUpdate(const std::string& cleanupDir, const std::string& readyEvent) {
  finishInstalledUpdateAs(ownExecutablePath(), cleanupDir, readyEvent);
}

void finishInstalledUpdateAs(const Result<std::string>& self, const std::string& cleanupDir,
                             const std::string& readyEvent) {
  // The signal comes first and needs no path of ours: without it the helper
  // would take a working new version for a failed one.
  if (readyEvent.starts_with(kReadyEventPrefix)) signalReadyEvent(readyEvent);
  if (!self || !validUpdateDirectory(cleanupDir, *self)) return;

  // The helper may still be running from "updater.exe"; once that file can
  // be removed, the rest can too.
  std::thread([cleanupDir] {
    const std::string helper = joinPath(cleanupDir, "updater.exe");
    for (int attempt = 0; attempt < kLeftoverTries; ++attempt) {
      Status removed = removeUpdateFile(helper);
      if (removed || removed.error().isNotFound()) {
        cleanUpdateFiles(cleanupDir);
        return;
      }
      std::this_thread::sleep_for(leftoverPause);
    }
  }).detach();
}

}  // namespace kestrum
