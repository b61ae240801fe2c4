#include "update/update_action.h"

#include "base/path_rules.h"
#include "base/version.h"
#include "update/highest_release.h"
#include "update/update_files.h"
#include "update/update_process.h"
#include "update/update_staging.h"

namespace kestrum {
namespace {

// Removes the staging folder on every way out unless the helper was started
// (it owns the folder then). Destroyed while updateLock is still held.
class StagingGuard {
 public:
  StagingGuard(std::string folder, const bool& started) : folder_(std::move(folder)), started_(started) {}
  ~StagingGuard() {
    if (!started_) cleanUpdateFiles(folder_);
  }
  StagingGuard(const StagingGuard&) = delete;
  StagingGuard& operator=(const StagingGuard&) = delete;

 private:
  std::string folder_;
  const bool& started_;
};

Status prepareInstall(const UpdateHost& state, const RequestContext& context,
                      const LatestRelease& newest) {
  KESTRUM_TRY_ASSIGN(const std::string executable,
                     state.executablePath ? state.executablePath() : ownExecutablePath());
  Result<std::string> staging = makeStagingFolder(parentFolder(executable));
  if (!staging) {
    return fail(Error::wrap(Message::UpdateNotStaged, staging.error()));
  }
  const StagingGuard guard(*staging, state.updateStarted);
  // Claimed while this program fills the folder, so that the leftover sweep
  // of another start (another data folder) leaves it alone. Destroyed before
  // the guard, which cannot remove a claimed folder on Windows.
  Result<std::unique_ptr<StagingClaim>> claim = StagingClaim::take(*staging);
  if (!claim) {
    return fail(Error::wrap(Message::UpdateNotStaged, claim.error()));
  }

  if (Status s = download(*state.updates, context, *staging, newest.release); !s) {
    return fail(Error::wrap(Message::UpdateNotDownloaded, s.error()));
  }
  KESTRUM_TRY(writePrivateFile(joinPath(*staging, "latest.json"), newest.manifest));
  // The helper claims the folder as soon as it runs.
  claim->reset();
  const Status started = state.startHelper
                             ? state.startHelper(*staging, executable, state.dataDir)
                             : startUpdateHelper(*staging, executable, state.dataDir);
  if (!started) {
    return fail(Error::wrap(Message::UpdateInstallNotStarted, started.error()));
  }
  state.updateStarted = true;
  return {};
}

}  // namespace

UpdateReply updateAction(const UpdateHost& state, const RequestContext& context, bool install,
                         const std::string& version) {
  UpdateReply reply;
  reply.answer.Version = appVersion;
  reply.answer.Enabled = state.updates != nullptr;
  if (!state.updates) return reply;

  std::unique_lock<std::mutex> lock(state.updateLock, std::defer_lock);
  if (install) {
    if (state.browserMode || !lock.try_lock()) {
      reply.status = fail(Message::UpdateNotNow);
      return reply;
    }
    if (state.updateStarted) {
      reply.status = fail(Message::UpdateAlreadyPrepared);
      return reply;
    }
  }

  Result<LatestRelease> newest = latest(*state.updates, context);
  if (!newest) {
    reply.status = fail(Error::wrap(Message::UpdateCheckFailed, newest.error()));
    return reply;
  }
  // A verified release below one seen before is an old one offered again.
  const std::string highest = highestReleaseSeen(state.dataDir);
  if (!highest.empty() && releases::Newer(highest, newest->release.Version)) return reply;
  noteReleaseSeen(state.dataDir, newest->release.Version);
  if (!releases::Newer(newest->release.Version, appVersion)) return reply;
  reply.answer.Available = newest->release.Version;
  if (!install) return reply;

  if (version != newest->release.Version) {
    reply.status = fail(Message::UpdateVersionChanged);
    return reply;
  }
  reply.status = prepareInstall(state, context, *newest);
  if (reply.status) reply.answer.Installing = true;
  return reply;
}

}  // namespace kestrum
