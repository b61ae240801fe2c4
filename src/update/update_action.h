// The update check and installation behind "/api/check-update" and
// "/api/install-update". Once an installation has started the update
// helper, the service asks its shell to close the window.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "base/error.h"
#include "base/request_context.h"
#include "json/json_binding.h"
#include "update/update_source.h"

namespace kestrum {

// The answer's members.
struct UpdateAnswer {
  std::string Version;     // always: appVersion
  bool Enabled = false;    // always: whether an update source exists
  std::string Available;   // a newer release's version, when there is one
  bool Installing = false; // an install started the update helper
};

// The members of the application object the update commands use; the
// application owns them for the life of the process.
struct UpdateHost {
  const updateSource* updates;  // null: updates are off
  bool browserMode;             // started with -serve: no installing
  const std::string& dataDir;   // handed to the helper as given; keeps the highest release seen

  // Guards installing; only ever tried, never waited for.
  std::mutex& updateLock;
  // Set once a helper has been started; read and set under updateLock.
  bool& updateStarted;

  // Replaceable for tests: the running executable's path, and the start of
  // the helper (startUpdateHelper).
  std::function<Result<std::string>()> executablePath = {};
  std::function<Status(const std::string& stagingDir, const std::string& executable,
                       const std::string& dataDir)>
      startHelper = {};
};

struct UpdateReply {
  UpdateAnswer answer;  // the members gathered so far, also after a failure
  Status status;
};

// Checks for a newer release and, with `install`, downloads `version` of it
// into a new staging folder beside the executable and starts the update
// helper. `context` is the API request's: it ends when the request does.
UpdateReply updateAction(const UpdateHost& state, const RequestContext& context, bool install,
                         const std::string& version);

}  // namespace kestrum

template <>
struct kestrum::json::Binding<kestrum::UpdateAnswer> {
  static constexpr auto fields = std::make_tuple(
      json::field("version", &UpdateAnswer::Version),
      json::field("enabled", &UpdateAnswer::Enabled),
      json::field("available", &UpdateAnswer::Available, json::omitEmpty),
      json::field("installing", &UpdateAnswer::Installing, json::omitEmpty));
};
