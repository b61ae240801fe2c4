#include "storage/session_store.h"

#include <cstdio>
#include <utility>

#include "base/path_rules.h"
#include "base/unicode_case.h"
#include "storage/json_file.h"
#include "storage/sessions_json.h"

namespace kestrum {
namespace {

std::string sessionID(int64_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(number));
  return text;
}

// The saved folders of a file written before they were kept: every
// session's folder, the most recently changed session's first.
void buildFolders(sessionData& data) {
  data.Folders.emplace();
  for (const Session& s : data.Sessions) {
    if (!s.Folder.empty()) data.rememberFolder(s.Folder);
  }
  for (const Session& s : data.Sessions) {
    if (s.ID != data.Last) continue;
    if (!s.Folder.empty()) data.rememberFolder(s.Folder);
    break;
  }
}

}  // namespace

void sessionData::rememberFolder(std::string_view folder) {
  std::string cleaned = cleanPath(folder);
  std::vector<std::string> next;
  next.reserve(Folders ? Folders->size() + 1 : 1);
  if (Folders) {
    for (std::string& old : *Folders) {
      if (!equalFold(old, cleaned)) next.push_back(std::move(old));
    }
  }
  next.insert(next.begin(), std::move(cleaned));
  Folders = std::move(next);
}

sessionData SessionStore::list() const {
  std::lock_guard lock(mu_);
  return data_;
}

Result<Session> SessionStore::get(const std::string& id) const {
  std::lock_guard lock(mu_);
  for (const Session& s : data_.Sessions) {
    if (s.ID == id) return s;
  }
  return fail(std::string(kSessionNotFound));
}

Result<Session> SessionStore::change(const std::string& id, const SessionEdit& edit) {
  std::lock_guard lock(mu_);
  // Copying shares the sessions' dictionaries; edits replace rather than
  // alter them, so data_ stays as it is until the write has succeeded.
  sessionData working = data_;

  size_t target = working.Sessions.size();
  if (!id.empty()) {
    for (size_t i = 0; i < working.Sessions.size(); ++i) {
      if (working.Sessions[i].ID == id) {
        target = i;
        break;
      }
    }
    if (target == working.Sessions.size()) return fail(std::string(kSessionNotFound));
  } else {
    Session created;
    created.ID = sessionID(working.Next);
    if (working.Folders && !working.Folders->empty()) created.Folder = working.Folders->front();
    created.Favorites = std::make_shared<const std::map<std::string, Favorite>>();
    working.Sessions.push_back(std::move(created));
    working.Next++;
  }

  if (edit) edit(working.Sessions[target], working);
  Session& changed = working.Sessions[target];
  changed.Updated = LocalTime::now();
  working.Last = changed.ID;

  if (auto written = writeJSON(path_, working); !written) {
    return fail(Error::wrap(kSessionNotSaved, std::move(written).error()));
  }
  Session result = changed;
  data_ = std::move(working);
  return result;
}

Result<std::unique_ptr<SessionStore>> newStore(const std::filesystem::path& dataFolder) {
  KESTRUM_TRY(makePrivateDir(dataFolder));
  std::filesystem::path path = dataFolder / "sessions.json";

  sessionData data;
  if (auto read = readJSON(path, data); !read && !read.error().isNotFound()) {
    return fail(Error::wrap(kSessionsUnreadable, std::move(read).error()));
  }
  // A file may hold "favorites": null; the dictionary is always written as
  // one, never as null.
  for (Session& s : data.Sessions) {
    if (!s.Favorites) s.Favorites = std::make_shared<const std::map<std::string, Favorite>>();
  }
  if (!data.Folders) buildFolders(data);
  return std::unique_ptr<SessionStore>(new SessionStore(std::move(path), std::move(data)));
}

}  // namespace kestrum
