#include "storage/session_store.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/path_rules.h"
#include "base/unicode_case.h"
#include "json/json_file.h"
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

// The number a new session may take: at least `next` as the file says, and
// above every numeric ID already in use, so that a `next` at or below an
// existing session (a hand-edited or damaged file) cannot make a second
// "0001". IDs too long for 64 bits cannot be met by a new ID and are passed
// over.
int64_t nextFreeNumber(const sessionData& data) {
  int64_t next = std::max<int64_t>(data.Next, 1);
  for (const Session& s : data.Sessions) {
    int64_t number = 0;
    const char* end = s.ID.data() + s.ID.size();
    const auto [ptr, error] = std::from_chars(s.ID.data(), end, number);
    if (error != std::errc() || ptr != end || s.ID.empty() || s.ID.front() == '-') continue;
    // INT64_MAX itself cannot be passed; change() refuses to create then.
    next = std::max(next, number == std::numeric_limits<int64_t>::max() ? number : number + 1);
  }
  return next;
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

std::shared_ptr<const sessionData> SessionStore::current() const {
  std::lock_guard lock(currentMu_);
  return data_;
}

sessionData SessionStore::list() const { return *current(); }

Result<Session> SessionStore::get(const std::string& id) const {
  const std::shared_ptr<const sessionData> data = current();
  for (const Session& s : data->Sessions) {
    if (s.ID == id) return s;
  }
  return fail(Message::SessionNotFound);
}

Result<Session> SessionStore::change(const std::string& id, const SessionEdit& edit) {
  std::lock_guard lock(mu_);
  // Only changes replace data_, and they hold mu_: this is the state the
  // change builds on. Copying shares the sessions' dictionaries; edits
  // replace rather than alter them, so the installed snapshot stays as it
  // is until the write has succeeded.
  auto working = std::make_shared<sessionData>(*current());

  size_t target = working->Sessions.size();
  if (!id.empty()) {
    for (size_t i = 0; i < working->Sessions.size(); ++i) {
      if (working->Sessions[i].ID == id) {
        target = i;
        break;
      }
    }
    if (target == working->Sessions.size()) return fail(Message::SessionNotFound);
  } else {
    if (working->Next == std::numeric_limits<int64_t>::max()) {
      return fail(Message::SessionNumbersUsedUp);
    }
    Session created;
    created.ID = sessionID(working->Next);
    if (working->Folders && !working->Folders->empty()) created.Folder = working->Folders->front();
    created.Favorites = std::make_shared<const std::map<std::string, Favorite>>();
    working->Sessions.push_back(std::move(created));
    working->Next++;
  }

  if (edit) edit(working->Sessions[target], *working);
  Session& changed = working->Sessions[target];
  changed.Updated = LocalTime::now();
  working->Last = changed.ID;

  Session result = changed;
  KESTRUM_TRY(install(std::move(working)));
  return result;
}

Status SessionStore::setLanguage(const std::string& tag) {
  std::lock_guard lock(mu_);
  auto working = std::make_shared<sessionData>(*current());
  working->Language = tag;
  return install(std::move(working));
}

Status SessionStore::install(std::shared_ptr<sessionData> working) {
  if (auto written = writeJSON(path_, *working); !written) {
    return fail(Error::wrap(Message::SessionNotSaved, std::move(written).error()));
  }
  std::shared_ptr<const sessionData> installed = std::move(working);
  {
    std::lock_guard currentLock(currentMu_);
    data_.swap(installed);
  }
  // `installed` now holds the old state; a reader may still hold it too, and
  // whoever lets go last frees it, outside any lock.
  return {};
}

Result<std::unique_ptr<SessionStore>> newStore(const std::filesystem::path& dataFolder) {
  KESTRUM_TRY(makePrivateDir(dataFolder));
  std::filesystem::path path = dataFolder / "sessions.json";

  sessionData data;
  if (auto read = readJSON(path, data); !read && !read.error().isNotFound()) {
    return fail(Error::wrap(Message::SessionsUnreadable, std::move(read).error()));
  }
  // A file may hold "favorites": null; the dictionary is always written as
  // one, never as null.
  for (Session& s : data.Sessions) {
    if (!s.Favorites) s.Favorites = std::make_shared<const std::map<std::string, Favorite>>();
  }
  if (!data.Folders) buildFolders(data);
  data.Next = nextFreeNumber(data);
  return std::unique_ptr<SessionStore>(new SessionStore(std::move(path), std::move(data)));
}

}  // namespace kestrum
