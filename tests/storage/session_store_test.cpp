#include "storage/session_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/path_rules.h"
#include "storage/sessions_json.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

SessionEdit rate(const std::string& moment, int64_t rating) {
  return [=](Session& s, sessionData&) {
    s.Ratings = rating == 0 ? withoutEntry(s.Ratings, moment) : withEntry(s.Ratings, moment, rating);
  };
}

SessionEdit setFolder(const std::string& folder) {
  return [=](Session& s, sessionData& data) {
    s.Folder = folder;
    data.rememberFolder(folder);
  };
}

std::unique_ptr<SessionStore> open(const fs::path& dataFolder) {
  auto store = newStore(dataFolder);
  EXPECT_TRUE(store) << store.error().message();
  return store ? std::move(*store) : nullptr;
}

// Folders as the running platform stores them (Windows: '\\' separators).
std::vector<std::string> cleaned(std::vector<std::string> folders) {
  for (std::string& f : folders) f = cleanPath(f);
  return folders;
}

sessionData readSessionsFile(const fs::path& file) {
  sessionData data;
  const auto decoded = json::decode(readFile(file), data);
  EXPECT_TRUE(decoded) << decoded.error().message();
  return data;
}

TEST(SessionStore, FirstStartHasAnEmptyStore) {
  TempFolder dir;
  auto store = open(dir / "data" / "nested");
  ASSERT_TRUE(store);
  EXPECT_EQ(json::encode(store->list()).value(), "{\"last\":\"\",\"next\":1,\"sessions\":[],\"folders\":[]}\n");
  EXPECT_FALSE(fs::exists(dir / "data" / "nested" / "sessions.json"));  // written with the first change
#ifndef _WIN32
  EXPECT_EQ(fs::status(dir / "data").permissions() & fs::perms::all, fs::perms::owner_all);
#endif
}

TEST(SessionStore, CreatesSessionsWithTheFirstSavedFolder) {
  TempFolder dir;
  auto store = open(dir.path());
  const auto first = store->change("", nullptr);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->ID, "0001");
  EXPECT_EQ(first->Folder, "");
  EXPECT_NE(first->Updated.unixNanos, 0);

  ASSERT_TRUE(store->change("0001", setFolder("/demos/a/")));
  const auto second = store->change("", nullptr);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->ID, "0002");
  const std::string folder = cleanPath("/demos/a");
  EXPECT_EQ(second->Folder, folder);

  const sessionData data = store->list();
  EXPECT_EQ(data.Last, "0002");
  EXPECT_EQ(data.Next, 3);
  EXPECT_EQ(data.Folders, std::vector<std::string>{folder});

  // The file holds exactly what the store holds; favorites are always
  // written, the other dictionaries only when they have entries.
  const std::string text = readFile(dir / "sessions.json");
  EXPECT_EQ(text, json::encode(data).value());
  std::string folderJson = json::encode(folder).value();
  folderJson.pop_back();  // the line feed
  EXPECT_NE(text.find("\"id\":\"0002\",\"folder\":" + folderJson + ",\"updated\":"), std::string::npos) << text;
  EXPECT_NE(text.find("\"favorites\":{}}"), std::string::npos) << text;
  EXPECT_EQ(text.find("rejected"), std::string::npos) << text;
}

TEST(SessionStore, UnknownSessionChangesNothing) {
  TempFolder dir;
  auto store = open(dir.path());
  EXPECT_EQ(store->change("0042", rate("m", 3)).error().message(), "Сессия не найдена.");
  EXPECT_EQ(store->get("0042").error().message(), "Сессия не найдена.");
  EXPECT_FALSE(fs::exists(dir / "sessions.json"));

  ASSERT_TRUE(store->change("", nullptr));
  const std::string before = readFile(dir / "sessions.json");
  EXPECT_EQ(store->change("1", nullptr).error().message(), "Сессия не найдена.");  // IDs match byte for byte
  EXPECT_EQ(readFile(dir / "sessions.json"), before);
}

TEST(SessionStore, NumbersSessionsWithAtLeastFourDigits) {
  TempFolder dir;
  writeFile(dir / "sessions.json", R"({"last":"","next":10000,"sessions":[],"folders":[]})");
  auto store = open(dir.path());
  EXPECT_EQ(store->change("", nullptr)->ID, "10000");
}

// `next` from the file is not trusted to be above the sessions it holds, nor
// to leave room for one more.
TEST(SessionStore, NewSessionsNeverRepeatAnID) {
  const struct {
    const char* name;
    const char* file;
    const char* created;  // nullptr: refused
  } cases[] = {
      {"next below an existing ID", R"({"next":1,"sessions":[{"id":"0001"},{"id":"0005"},{"id":"x9"}]})", "0006"},
      {"next at an existing ID", R"({"next":2,"sessions":[{"id":"0002"}]})", "0003"},
      {"next above", R"({"next":42,"sessions":[{"id":"0002"}]})", "0042"},
      {"next zero or negative", R"({"next":-5,"sessions":[]})", "0001"},
      {"ID beyond 64 bits", R"({"next":7,"sessions":[{"id":"99999999999999999999"}]})", "0007"},
      {"next at the largest integer", R"({"next":9223372036854775807,"sessions":[]})", nullptr},
      {"ID at the largest integer", R"({"next":3,"sessions":[{"id":"9223372036854775807"}]})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    writeFile(dir / "sessions.json", c.file);
    auto store = open(dir.path());
    ASSERT_TRUE(store);
    const auto created = store->change("", nullptr);
    if (c.created) {
      ASSERT_TRUE(created) << created.error().message();
      EXPECT_EQ(created->ID, c.created);
    } else {
      ASSERT_FALSE(created);
      EXPECT_EQ(created.error().message(), "Номера сессий закончились.");
      EXPECT_EQ(readFile(dir / "sessions.json"), c.file);
    }
  }
}

// list() and get() take the installed snapshot; a change holding the store
// (here inside its edit, before its write) does not make them wait.
TEST(SessionStore, ReadersDoNotWaitForAChange) {
  TempFolder dir;
  auto store = open(dir.path());
  ASSERT_TRUE(store->change("", rate("m1", 2)));

  std::mutex mu;
  std::condition_variable changed;
  bool editing = false;
  bool readersDone = false;
  std::thread writer([&] {
    EXPECT_TRUE(store->change("0001", [&](Session& s, sessionData& data) {
      rate("m1", 5)(s, data);
      std::unique_lock lock(mu);
      editing = true;
      changed.notify_all();
      changed.wait_for(lock, std::chrono::seconds(10), [&] { return readersDone; });
    }));
  });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return editing; }));
  }
  const auto during = store->get("0001");
  const sessionData listed = store->list();
  {
    std::lock_guard lock(mu);
    readersDone = true;
    changed.notify_all();
  }
  writer.join();
  ASSERT_TRUE(during);
  EXPECT_EQ(during->Ratings->at("m1"), 2);
  EXPECT_EQ(listed.Sessions[0].Ratings->at("m1"), 2);
  EXPECT_EQ(store->get("0001")->Ratings->at("m1"), 5);
}

TEST(SessionStore, SnapshotsKeepTheirMarks) {
  TempFolder dir;
  auto store = open(dir.path());
  ASSERT_TRUE(store->change("", rate("m1", 4)));
  const sessionData snapshot = store->list();
  const Session session = store->get("0001").value();

  ASSERT_TRUE(store->change("0001", rate("m1", 0)));
  ASSERT_TRUE(store->change("0001", rate("m2", 5)));

  EXPECT_EQ(*snapshot.Sessions[0].Ratings, (std::map<std::string, int64_t>{{"m1", 4}}));
  EXPECT_EQ(*session.Ratings, (std::map<std::string, int64_t>{{"m1", 4}}));
  EXPECT_EQ(*store->get("0001")->Ratings, (std::map<std::string, int64_t>{{"m2", 5}}));
}

TEST(SessionStore, RemembersFoldersNewestSpellingFirst) {
  const struct {
    const char* name;
    std::vector<std::string> before;
    const char* folder;
    std::vector<std::string> after;
  } cases[] = {
      {"case and trailing separator", {"/other", "/Demos/Final"}, "/demos/FINAL/",
       {"/demos/FINAL", "/other"}},
      {"lexical cleaning", {}, "/a//b/./c/..", {"/a/b"}},
      {"unicode case", {"/Демки", "/x"}, "/дЕМКИ", {"/дЕМКИ", "/x"}},
      {"already first", {"/a", "/b"}, "/a", {"/a", "/b"}},
  };
  for (const auto& c : cases) {
    sessionData data;
    data.Folders = cleaned(c.before);
    data.rememberFolder(c.folder);
    EXPECT_EQ(data.Folders, cleaned(c.after)) << c.name;
  }

  sessionData many;
  for (int i = 0; i < 300; ++i) many.rememberFolder("/f" + std::to_string(i));
  EXPECT_EQ(many.Folders->size(), 300u);  // nothing is cut off
  EXPECT_EQ(many.Folders->front(), cleanPath("/f299"));
}

TEST(SessionStore, BuildsSavedFoldersForOlderFiles) {
  constexpr char kSessions[] =
      R"("sessions":[{"id":"0001","folder":"/a","favorites":{}},{"id":"0002","folder":"/b","favorites":null},{"id":"0003","folder":""}])";
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> folders;
  } cases[] = {
      {"no folders member", std::string(R"({"last":"0001",)") + kSessions + "}", {"/a", "/b"}},
      {"folders null", std::string(R"({"last":"0002",)") + kSessions + R"(,"folders":null})", {"/b", "/a"}},
      {"folders empty", std::string(R"({"last":"0001",)") + kSessions + R"(,"folders":[]})", {}},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    writeFile(dir / "sessions.json", c.file);
    auto store = open(dir.path());
    ASSERT_TRUE(store) << c.name;
    const sessionData data = store->list();
    EXPECT_EQ(data.Folders, cleaned(c.folders)) << c.name;
    EXPECT_EQ(data.Next, 4) << c.name;  // absent: 1, raised above the sessions held
    // A null favorites dictionary is written as {} from now on.
    ASSERT_TRUE(data.Sessions[1].Favorites) << c.name;
  }
}

// The output folder of the last clip recording lives beside the sessions:
// a file without it reads as none and gains it only once one is set.
TEST(SessionStore, KeepsTheLastClipFolderAndReadsFilesWithoutIt) {
  TempFolder dir;
  writeFile(dir / "sessions.json", R"({"last":"0001","sessions":[{"id":"0001","folder":"/a","favorites":{}}]})");
  auto store = open(dir.path());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->list().ClipFolder, "");
  ASSERT_TRUE(store->change("0001", [](Session&, sessionData&) {}));
  EXPECT_EQ(readFile(dir / "sessions.json").find("clipFolder"), std::string::npos);
  ASSERT_TRUE(store->change("0001", [](Session&, sessionData& working) { working.ClipFolder = "/clips"; }));
  auto again = open(dir.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->list().ClipFolder, "/clips");
}

// The chosen language sits at the top of the file and only once chosen: a
// file without it reads as automatic, and keeps its bytes until a change.
TEST(SessionStore, KeepsTheChosenLanguageAndReadsFilesWithoutIt) {
  TempFolder dir;
  const std::string older = R"({"last":"0001","next":2,"sessions":[{"id":"0001","folder":"/a","favorites":{}}]})";
  writeFile(dir / "sessions.json", older);
  auto store = open(dir.path());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->list().Language, "");
  ASSERT_TRUE(store->change("0001", [](Session&, sessionData&) {}));
  EXPECT_EQ(readFile(dir / "sessions.json").find("\"language\""), std::string::npos);

  ASSERT_TRUE(store->setLanguage("en"));
  EXPECT_TRUE(readFile(dir / "sessions.json").starts_with(R"({"language":"en",)"));
  auto again = open(dir.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->list().Language, "en");
  EXPECT_EQ(again->list().Sessions.size(), 1u);

  ASSERT_TRUE(again->setLanguage(""));
  EXPECT_EQ(readFile(dir / "sessions.json").find("\"language\""), std::string::npos);
}

TEST(SessionStore, RefusesUnreadableFilesAndLeavesThemAlone) {
  const char* files[] = {"{\"last\":", "{\"next\":\"7\"}", "[1,2]", "{\"sessions\":[{\"ratings\":{\"m\":1.5}}]}"};
  for (const char* content : files) {
    TempFolder dir;
    writeFile(dir / "sessions.json", content);
    auto store = newStore(dir.path());
    ASSERT_FALSE(store) << content;
    EXPECT_EQ(store.error().message().rfind("Не удалось прочитать сессии: ", 0), 0u)
        << store.error().message();
    EXPECT_NE(store.error().cause(), nullptr);
    EXPECT_EQ(readFile(dir / "sessions.json"), content);
  }
}

// A sessions file of absurd size (here sparse) is refused with the usual
// message instead of being read into memory whole.
TEST(SessionStore, RefusesAHugeFile) {
  TempFolder dir;
  const fs::path file = dir / "sessions.json";
  writeFile(file, "{}");
  std::error_code sparse;
  fs::resize_file(file, uint64_t{256} << 30, sparse);
  if (sparse) GTEST_SKIP() << "no sparse file here: " << sparse.message();
  auto store = newStore(dir.path());
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().message().rfind("Не удалось прочитать сессии: ", 0), 0u)
      << store.error().message();
  EXPECT_TRUE(store.error().is(std::errc::file_too_large));
  EXPECT_EQ(fs::file_size(file), uint64_t{256} << 30);
}

TEST(SessionStore, ConcurrentChangesAreAllWrittenAndTheFileStaysValid) {
  TempFolder dir;
  auto store = open(dir.path());
  ASSERT_TRUE(store->change("", nullptr));

  constexpr int kThreads = 8;
  constexpr int kChanges = 25;
  std::atomic<bool> writing{true};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    // Every state of the file a reader can see is a whole, valid file.
    // (Not on Windows, where an open reader makes the replacing rename fail.)
#ifdef _WIN32
    return;
#endif
    while (writing) {
      sessionData data;
      const std::string text = readFile(dir / "sessions.json");
      if (!json::decode(text, data)) ++badReads;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kChanges; ++i) {
        std::string moment = "t";
        moment.append(std::to_string(t)).append("-").append(std::to_string(i));
        EXPECT_TRUE(store->change("0001", rate(moment, 1 + i % 5)));
        if (i % 5 == 0) {
          EXPECT_TRUE(store->change("", nullptr));
        }
      }
    });
  }
  for (auto& w : writers) w.join();
  writing = false;
  reader.join();

  EXPECT_EQ(badReads, 0);
  const sessionData onDisk = readSessionsFile(dir / "sessions.json");
  EXPECT_EQ(onDisk.Sessions[0].Ratings->size(), size_t{kThreads * kChanges});
  EXPECT_EQ(onDisk.Sessions.size(), size_t{1 + kThreads * kChanges / 5});
  EXPECT_EQ(onDisk.Next, int64_t{2 + kThreads * kChanges / 5});
  EXPECT_EQ(json::encode(onDisk).value(), json::encode(store->list()).value());
}

}  // namespace
}  // namespace kestrum
