// The user's sessions and saved demo folders, kept in "sessions.json" in
// the data folder and rewritten whole on every change.
//
// Snapshots are values that later changes never alter. Copying a session is
// cheap because its dictionaries are shared and immutable: a change that
// sets or removes a key builds a new dictionary (withEntry / withoutEntry)
// and puts it in place of the old one, so every copy handed out earlier
// keeps seeing its own version.
//
// Threading: every method may be called from any number of threads.
// Changes take `mu` from the working copy through the file write until the
// new state is installed, so they are applied and written one after
// another, in the order they take it. The installed state is an immutable
// snapshot behind `current`, whose own mutex is held only to copy or swap
// the pointer: list() and get() never wait for a change's write, and see
// the state from before it until it is installed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/records.h"
#include "base/error.h"
#include "json/local_time.h"

namespace kestrum {


// A starred moment with the facts of its demo, as analysed when the star
// was set: enough for the editor report even after the demo file is gone.
struct Favorite {
  DemoInfo Demo;  // the file path is never stored
  kestrum::Moment Moment;

  bool operator==(const Favorite&) const = default;
};

// An immutable dictionary shared between versions of a session.
template <class V>
using SharedDictionary = std::shared_ptr<const std::map<std::string, V>>;

struct Session {
  std::string ID;      // "%04d" of the store's Next when created
  std::string Folder;  // absolute and cleaned, or "" while none is chosen
  LocalTime Updated;   // local time of the last change
  SharedDictionary<Favorite> Favorites;   // moment ID -> star; never null in a store
  SharedDictionary<bool> Rejected;        // moment ID -> true; may be null
  SharedDictionary<int64_t> Ratings;      // moment ID -> 1..5; may be null
  SharedDictionary<bool> HiddenDemos;     // demo source ID -> true; may be null
};

// The whole content of the sessions file.
struct sessionData {
  // The program's language as the user chose it: "en", "ru", or "" for the
  // system's (and in files that predate the choice).
  std::string Language;
  std::string Last;               // ID of the session changed last; "" before any change
  int64_t Next = 1;               // number of the next new session
  std::vector<Session> Sessions;  // in order of creation
  // Saved folders, most recent first, no two equal without regard to case.
  // Absent (not just empty) only in a file that predates the list.
  std::optional<std::vector<std::string>> Folders;
  // The output folder of the last clip recording, as typed or chosen; ""
  // before the first one (and in files that predate recording).
  std::string ClipFolder;

  // Puts `folder`, lexically cleaned, first in Folders and drops every
  // other entry equal to it without regard to letter case (Unicode simple
  // case folding): a new spelling replaces an old one. Nothing is cut off.
  void rememberFolder(std::string_view folder);
};

// `dict` with `key` set to `value`, as a new dictionary; `dict` may be null.
template <class V>
SharedDictionary<V> withEntry(const SharedDictionary<V>& dict, const std::string& key, V value) {
  auto next = dict ? std::make_shared<std::map<std::string, V>>(*dict)
                   : std::make_shared<std::map<std::string, V>>();
  next->insert_or_assign(key, std::move(value));
  return next;
}

// `dict` without `key`, as a new dictionary (or `dict` itself when the key
// is not there, as nothing changes).
template <class V>
SharedDictionary<V> withoutEntry(const SharedDictionary<V>& dict, const std::string& key) {
  if (!dict || !dict->contains(key)) return dict;
  auto next = std::make_shared<std::map<std::string, V>>(*dict);
  next->erase(key);
  return next;
}

// A change to one session, given that session and the whole working data
// (to update Folders). It cannot fail, must not change a dictionary in
// place (see withEntry) and must not add or remove sessions.
using SessionEdit = std::function<void(Session& target, sessionData& working)>;

class SessionStore {
 public:
  // A snapshot of the whole data.
  sessionData list() const;

  // A snapshot of the session whose ID equals `id` byte for byte, or
  // Message::SessionNotFound.
  Result<Session> get(const std::string& id) const;

  // Applies `edit` (may be empty) to the session `id`, or to a new session
  // when `id` is empty, stamps its Updated time, makes it Last and writes
  // the whole data to the file. Returns the changed session. Errors:
  // Message::SessionNotFound (nothing written), or Message::SessionNotSaved wrapping the
  // write's error, in which case memory and file keep the previous state.
  Result<Session> change(const std::string& id, const SessionEdit& edit);
  // Keeps `tag` ("en", "ru" or "") as the chosen language and writes the
  // file; no session changes. Errors as change() does when writing.
  Status setLanguage(const std::string& tag);

 private:
  friend Result<std::unique_ptr<SessionStore>> newStore(const std::filesystem::path& dataFolder);
  SessionStore(std::filesystem::path path, sessionData data)
      : path_(std::move(path)), data_(std::make_shared<const sessionData>(std::move(data))) {}

  std::shared_ptr<const sessionData> current() const;
  // Writes `working` to the file and installs it, under mu_.
  Status install(std::shared_ptr<sessionData> working);

  std::mutex mu_;  // one change at a time, held across the file write
  const std::filesystem::path path_;  // sessions.json
  mutable std::mutex currentMu_;  // guards the pointer data_ only, never held for work
  // What the file last received from this store, or what was read at
  // opening (with the folder list opening may have built). Never altered:
  // a change installs a new one.
  std::shared_ptr<const sessionData> data_;
};

// Opens the store of `dataFolder`: creates the folder (0700, parents too;
// its error unchanged), reads "sessions.json" when it exists (otherwise an
// empty store), and builds Folders from the sessions when the file has
// none. A file that cannot be read as sessions gives Message::SessionsUnreadable
// and is left untouched; so does one larger than kMaxJsonFileBytes. Next is
// raised to one past the highest numeric session ID when it is not already
// above it, so that a new session never repeats an existing ID.
Result<std::unique_ptr<SessionStore>> newStore(const std::filesystem::path& dataFolder);

}  // namespace kestrum
