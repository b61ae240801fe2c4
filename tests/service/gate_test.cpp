// The gate and the dispatcher over real HTTP: one table of requests and
// their answers for the refusals and failures of every command, then the
// cases that need more than one request.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "json/json_writer.h"
#include "library/sources.h"
#include "running_service.h"

namespace kestrum::testing {
namespace {

constexpr std::string_view kUnreadable = R"({"error":"Не удалось прочитать запрос."})"
                                         "\n";

// Fills placeholders: {A} and {B} the two demos' IDs, {M} the first moment
// of demo A, {DEMOS} the demo folder, {MISSING} an absolute folder that
// does not exist and {NUL} the demo folder with a NUL and more after it,
// all as JSON strings.
std::string fill(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  }
  return text;
}

std::string jsonText(const std::string& text) {
  std::string out;
  json::appendString(out, text);
  return out;
}

class Gate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.started()) << service.failure();
    writeFile(demos / "a.dem", "first demo");
    writeFile(demos / "b.dem", "second demo");
    auto listed = listSources(demos.string());
    ASSERT_TRUE(listed && listed->size() == 2);
    values["{A}"] = (*listed)[0].ID.text();
    values["{B}"] = (*listed)[1].ID.text();
    values["{M}"] = (*listed)[0].ID.text() + "-1";
    values["{DEMOS}"] = jsonText(demos.string());
    values["{MISSING}"] = jsonText((demos / "no" / "such").string());
    values["{NUL}"] = jsonText(demos.string() + std::string("\0/anything", 10));
    // Session 0001 works in the demo folder, 0002 has none.
    ASSERT_EQ(post("/api/session", R"({"id":""})").status, 200);
    ASSERT_EQ(post("/api/folder", R"({"session":"0001","folder":{DEMOS}})").status, 200);
    ASSERT_EQ(post("/api/session", R"({"id":""})").status, 200);
  }

  Reply post(const std::string& path, const std::string& body) {
    return service.post(path, fill(body, values));
  }

  TempFolder demos;
  RunningService service;
  std::map<std::string, std::string> values;
};

struct Row {
  std::string name;
  std::string method;
  std::string path;
  std::string body;
  httplib::Headers headers;  // "{HOST}" and "{PORT}" are filled in
  int status;
  std::string answer;  // the whole body, or with a leading '~' a part of it
  // The HTTP library refused the request line itself: no step of the gate
  // ran, not even the Host test.
  bool refusedByLibrary = false;
};

TEST_F(Gate, AnswersEveryRefusalAndFailureAsTheTableSays) {
  const std::string body8192 = [] {
    std::string padded = R"({"session":"0001","folder":")";
    padded += std::string(8192 - padded.size() - 2, 'x');
    return padded + "\"}";
  }();
  ASSERT_EQ(body8192.size(), 8192u);
  const std::string body8193 = R"({"session":"0001","folder":")" +
                               std::string(8193 - 30, 'x') + "\"}";
  ASSERT_EQ(body8193.size(), 8193u);

  // The stars of 501 moments: past the limit of items, and of the one-moment
  // form's body size, so the bulk form's own body limit is read through.
  const std::string tooManyStars = [] {
    std::string body = R"({"session":"0001","selected":true,"moments":[)";
    for (int i = 0; i < 501; ++i) body += std::string(i ? "," : "") + R"({"demo":"{A}","moment":"{M}"})";
    return body + "]}";
  }();

  const std::string local = "Local application only\n";
  const std::string unreadable(kUnreadable);
  const std::vector<Row> rows = {
      // The gate.
      {"page without a key", "GET", "/", "", {{"X-Kestrum-Key", ""}}, 200, "~<html"},
      {"page under localhost", "GET", "/", "", {{"Host", "localhost:{PORT}"}}, 403, local},
      {"API under localhost", "GET", "/api/sessions", "", {{"Host", "localhost:{PORT}"}}, 403, local},
      {"no Host port", "GET", "/", "", {{"Host", "127.0.0.1"}}, 403, local},
      {"missing page file", "GET", "/missing.js", "", {}, 404, "not found\n"},
      {"traversal", "GET", "/../CMakeLists.txt", "", {}, 404, "not found\n"},
      {"encoded traversal", "GET", "/%2e%2e/%2e%2e/CMakeLists.txt", "", {}, 404, "not found\n"},
      {"backslash traversal", "GET", "/..%5c..%5cREADME.md", "", {}, 404, "not found\n"},
      {"web folder prefix", "GET", "/web/index.html", "", {}, 404, "not found\n"},
      {"missing key", "GET", "/api/sessions", "", {{"X-Kestrum-Key", ""}}, 403, "Forbidden\n"},
      {"wrong key", "POST", "/api/session", "{}", {{"X-Kestrum-Key", "0123"}}, 403, "Forbidden\n"},
      {"foreign Origin", "POST", "/api/session", "{}", {{"Origin", "http://evil.example"}}, 403,
       "Forbidden\n"},
      {"localhost Origin", "POST", "/api/session", "{}", {{"Origin", "http://localhost:{PORT}"}}, 403,
       "Forbidden\n"},
      {"own Origin", "GET", "/api/sessions", "", {{"Origin", "http://{HOST}"}}, 200, "~\"next\":3"},
      {"sessions list", "GET", "/api/sessions", "", {}, 200, "~\"sessions\":[{\"id\":\"0001\""},
      {"GET of a command", "GET", "/api/session", "", {}, 400, unreadable},
      {"PUT of a command", "PUT", "/api/session", "{}", {}, 400, unreadable},
      {"POST of the list", "POST", "/api/sessions", "{}", {}, 400,
       R"({"error":"Сессия не найдена."})" "\n"},
      {"empty body", "POST", "/api/session", "", {}, 400, unreadable},
      {"not JSON", "POST", "/api/session", "session", {}, 400, unreadable},
      {"not an object", "POST", "/api/session", "[1]", {}, 400, unreadable},
      {"wrong type", "POST", "/api/sources", R"({"session":1})", {}, 400, unreadable},
      {"8192 bytes", "POST", "/api/folder", body8192, {}, 400, "~Укажи полный путь"},
      {"8193 bytes", "POST", "/api/folder", body8193, {}, 400, unreadable},
      {"two JSON values", "POST", "/api/sources", R"({"session":"0002"} {"session":)", {}, 200,
       R"({"sources":[]})" "\n"},
      {"rating as a fraction", "POST", "/api/rate",
       R"({"session":"0001","demo":"{A}","moment":"{M}","rating":2.5})", {}, 400, unreadable},
      {"rating as text", "POST", "/api/rate",
       R"({"session":"0001","demo":"{A}","moment":"{M}","rating":"3"})", {}, 400, unreadable},
      {"member names in any case", "POST", "/api/sources", R"({"SESSION":"0002"})", {}, 200,
       R"({"sources":[]})" "\n"},
      {"update check without a source", "POST", "/api/check-update", "{}", {}, 200,
       R"({"enabled":false,"version":"1.0.0"})" "\n"},
      {"update install without a source", "POST", "/api/install-update", R"({"version":"9.9.9"})", {},
       200, R"({"enabled":false,"version":"1.0.0"})" "\n"},

      // Every method the HTTP library parses takes the same steps.
      {"TRACE under localhost", "TRACE", "/", "", {{"Host", "localhost:{PORT}"}}, 403, local},
      {"TRACE of the page", "TRACE", "/", "", {}, 405, "method not allowed\n"},
      {"TRACE of a missing file", "TRACE", "/missing.js", "", {}, 404, "not found\n"},
      {"TRACE without a key", "TRACE", "/api/sessions", "", {{"X-Kestrum-Key", ""}}, 403, "Forbidden\n"},
      {"TRACE of the API", "TRACE", "/api/sessions", "", {}, 400, unreadable},
      {"CONNECT under localhost", "CONNECT", "127.0.0.1:443", "", {{"Host", "localhost:{PORT}"}}, 403, local},
      {"CONNECT to an address", "CONNECT", "127.0.0.1:443", "", {}, 404, "not found\n"},
      {"CONNECT of the API with a body", "CONNECT", "/api/session", "{}", {}, 400, unreadable},
      {"POST of the page", "POST", "/", "{}", {}, 405, "method not allowed\n"},
      {"OPTIONS of a page file", "OPTIONS", "/index.html", "", {}, 405, "method not allowed\n"},
      {"an unknown method word", "PROPFIND", "/", "", {}, 400, "", true},

      // The dispatcher's lookups, in their order.
      {"unknown session", "POST", "/api/sources", R"({"session":"0009"})", {}, 400,
       R"({"error":"Сессия не найдена."})" "\n"},
      {"open unknown session", "POST", "/api/session", R"({"id":"0009"})", {}, 400,
       "~\"error\":\"Сессия не найдена.\",\"folders\":"},
      {"relative folder", "POST", "/api/folder", R"({"session":"0002","folder":"demos"})", {}, 400,
       R"({"error":"Укажи полный путь к папке с демками."})" "\n"},
      {"blank folder", "POST", "/api/folder", R"({"session":"0002","folder":"  "})", {}, 400,
       R"({"error":"Укажи полный путь к папке с демками."})" "\n"},
      {"missing folder", "POST", "/api/folder", R"({"session":"0002","folder":{MISSING}})", {}, 400,
       "~Не удалось открыть папку демок"},
      {"NUL in a folder", "POST", "/api/folder", R"({"session":"0002","folder":{NUL}})", {}, 400,
       R"({"error":"Путь к папке с демками содержит управляющие символы."})" "\n"},
      {"sources without a folder", "POST", "/api/sources", R"({"session":"0002"})", {}, 200,
       R"({"sources":[]})" "\n"},
      {"pick folder in the browser", "POST", "/api/pick-folder", R"({"session":"0001"})", {}, 400,
       R"({"error":"Введи путь в поле «Папка демок»."})" "\n"},
      {"export without stars", "POST", "/api/export", R"({"session":"0001"})", {}, 400,
       R"({"error":"Отметь хотя бы один момент звездой."})" "\n"},
      {"demo not listed", "POST", "/api/analyze", R"({"session":"0001","demo":"0123"})", {}, 400,
       R"({"error":"Демка изменилась или больше не в этой папке. Обнови список."})" "\n"},
      {"analyses of too many demos", "POST", "/api/analyze",
       R"({"session":"0001","demos":["{A}","{A}","{A}","{A}","{A}","{A}","{A}","{A}","{A}","{A}",)"
       R"("{A}","{A}","{A}","{A}","{A}","{A}","{A}"]})", {}, 400,
       R"({"error":"Слишком много демок в одном запросе."})" "\n"},
      {"analyses of demos not as a list", "POST", "/api/analyze", R"({"session":"0001","demos":"{A}"})",
       {}, 400, unreadable},
      {"analyses of no demos", "POST", "/api/analyze", R"({"session":"0001","demos":[]})", {}, 200,
       R"({"analyses":[]})" "\n"},
      {"analyses of another session's demo", "POST", "/api/analyze",
       R"({"session":"0002","demos":["{A}"]})", {}, 200,
       R"(~","error":"Демка изменилась или больше не в этой папке. Обнови список."}]})"},
      {"open a demo not listed", "POST", "/api/open-demo", R"({"session":"0001","demo":"0123"})", {},
       400, R"({"error":"Демка изменилась или больше не в этой папке. Обнови список."})" "\n"},
      {"demo of another session", "POST", "/api/analyze", R"({"session":"0002","demo":"{A}"})", {},
       400, R"({"error":"Демка изменилась или больше не в этой папке. Обнови список."})" "\n"},
      {"unknown moment", "POST", "/api/favorite",
       R"({"session":"0001","demo":"{A}","moment":"{B}-1","selected":true})", {}, 400,
       R"({"error":"Момент не найден."})" "\n"},
      {"stars of too many moments", "POST", "/api/favorite", tooManyStars, {}, 400,
       R"({"error":"Слишком много моментов в одном запросе."})" "\n"},
      {"stars with one unknown moment", "POST", "/api/favorite",
       R"({"session":"0001","selected":true,"moments":[{"demo":"{A}","moment":"{M}"},)"
       R"({"demo":"{B}","moment":"{A}-2"},{"demo":"{B}","moment":"{B}-1"}]})", {}, 400,
       R"({"error":"Момент не найден."})" "\n"},
      {"stars of another session's demo", "POST", "/api/favorite",
       R"({"session":"0002","selected":true,"moments":[{"demo":"{A}","moment":"{M}"}]})", {}, 400,
       R"({"error":"Демка изменилась или больше не в этой папке. Обнови список."})" "\n"},
      {"stars of moments not as a list", "POST", "/api/favorite",
       R"({"session":"0001","moments":{"demo":"{A}","moment":"{M}"}})", {}, 400, unreadable},
      {"rating of an unknown moment", "POST", "/api/rate",
       R"({"session":"0001","demo":"{A}","moment":"nothing","rating":9})", {}, 400,
       R"({"error":"Момент не найден."})" "\n"},
      {"rating 6", "POST", "/api/rate", R"({"session":"0001","demo":"{A}","moment":"{M}","rating":6})",
       {}, 400, R"({"error":"Выбери рейтинг от 1 до 5 или сними оценку."})" "\n"},
      {"rating -1", "POST", "/api/rate",
       R"({"session":"0001","demo":"{A}","moment":"{M}","rating":-1})", {}, 400,
       R"({"error":"Выбери рейтинг от 1 до 5 или сними оценку."})" "\n"},
      {"no rating", "POST", "/api/rate", R"({"session":"0001","demo":"{A}","moment":"{M}"})", {}, 400,
       R"({"error":"Выбери рейтинг от 1 до 5 или сними оценку."})" "\n"},
      {"null rating", "POST", "/api/rate",
       R"({"session":"0001","demo":"{A}","moment":"{M}","rating":null})", {}, 400,
       R"({"error":"Выбери рейтинг от 1 до 5 или сними оценку."})" "\n"},
      {"rating 0", "POST", "/api/rate", R"({"session":"0001","demo":"{A}","moment":"{M}","rating":0})",
       {}, 200, R"({"rating":0})" "\n"},
      {"cross never set, cleared", "POST", "/api/reject",
       R"({"session":"0001","demo":"{A}","moment":"{M}","selected":false})", {}, 200,
       R"({"rejected":false})" "\n"},
      {"unknown command path", "POST", "/api/nothing",
       R"({"session":"0001","demo":"{A}","moment":"{M}"})", {}, 400,
       R"({"error":"Момент не найден."})" "\n"},
      {"unknown command without a session", "POST", "/api/nothing", "{}", {}, 400,
       R"({"error":"Сессия не найдена."})" "\n"},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    httplib::Headers headers;
    for (const auto& [name, value] : row.headers) {
      headers.emplace(name, fill(value, {{"{HOST}", service.host()},
                                         {"{PORT}", std::to_string(service.port())}}));
    }
    Reply reply = service.send(row.method, row.path, fill(row.body, values), headers);
    EXPECT_EQ(reply.status, row.status);
    if (row.method == "CONNECT") {
      // The client reads no body after CONNECT (it would be a tunnel's):
      // its length stands for it.
      EXPECT_EQ(reply.header("Content-Length"), std::to_string(row.answer.size()));
    } else if (row.answer.starts_with('~')) {
      EXPECT_NE(reply.body.find(row.answer.substr(1)), std::string::npos) << reply.body;
    } else {
      EXPECT_EQ(reply.body, row.answer);
    }
    // The security headers on everything past the Host test, and only there.
    const bool passedHost = row.answer != local && !row.refusedByLibrary;
    EXPECT_EQ(reply.header("Cache-Control"), passedHost ? "no-store" : "");
    EXPECT_EQ(reply.header("X-Content-Type-Options"), passedHost ? "nosniff" : "");
    EXPECT_EQ(reply.header("Content-Security-Policy").empty(), !passedHost);
    EXPECT_EQ(reply.header("Allow"), reply.status == 405 ? "GET, HEAD" : "");
    if (row.refusedByLibrary) {
      EXPECT_EQ(reply.header("Content-Type"), "");
    } else if (row.path.starts_with("/api/") && reply.status != 403) {
      EXPECT_EQ(reply.header("Content-Type"), "application/json; charset=utf-8");
    } else if (reply.status >= 400) {
      EXPECT_EQ(reply.header("Content-Type"), "text/plain; charset=utf-8");
    }
  }
}

TEST_F(Gate, ServesPageFilesWithTheirContentTypes) {
  Reply root = service.send("GET", "/");
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(service.send("GET", "/index.html").body, root.body);
  EXPECT_EQ(service.send("HEAD", "/").status, 200);
}

TEST_F(Gate, FolderCommandsCleanCompareAndRemember) {
  // The same folder with a trailing separator: only checked, not listed.
  Reply same = post("/api/folder", fill(R"({"session":"0001","folder":@})",
                                        {{"@", jsonText(demos.string() + "/")}}));
  EXPECT_EQ(same.status, 200) << same.body;
  EXPECT_EQ(same.body.find("\"sources\""), std::string::npos) << same.body;

  // Remember false keeps the saved folders; true puts the folder first.
  Reply kept = post("/api/folder", R"({"session":"0002","folder":{DEMOS}})");
  ASSERT_EQ(kept.status, 200) << kept.body;
  EXPECT_NE(kept.body.find("\"sources\":[{\"id\":\"" + values["{A}"] + "\",\"name\":\"a.dem\",\"modified\":"),
            std::string::npos)
      << kept.body;
  EXPECT_NE(kept.body.find("\"folders\":[]"), std::string::npos) << kept.body;
  Reply remembered = post("/api/folder", R"({"session":"0002","folder":{DEMOS},"remember":true})");
  EXPECT_NE(remembered.body.find("\"folders\":[" + values["{DEMOS}"] + "]"), std::string::npos)
      << remembered.body;

  // The session's own folder, gone: not available, and nothing changes.
  std::filesystem::remove_all(demos.path());
  Reply gone = post("/api/folder", R"({"session":"0002","folder":{DEMOS}})");
  EXPECT_EQ(gone.body, R"({"error":"Папка с демками недоступна."})" "\n");
}

TEST_F(Gate, MarksChangeTheSessionAndItsFile) {
  Reply star = post("/api/favorite", R"({"session":"0001","demo":"{A}","moment":"{M}","selected":true})");
  ASSERT_EQ(star.status, 200) << star.body;
  // The whole session comes back, the star holding the demo's facts.
  EXPECT_NE(star.body.find(R"("favorites":{")" + values["{M}"] +
                           R"(":{"demo":{"id":")" + values["{A}"] +
                           R"(","name":"a.dem","map":"de_test","match":"Alpha vs Beta")"),
            std::string::npos)
      << star.body;
  EXPECT_EQ(post("/api/rate", R"({"session":"0001","demo":"{A}","moment":"{M}","rating":4})").body,
            R"({"rating":4})" "\n");
  EXPECT_EQ(post("/api/reject", R"({"session":"0001","demo":"{A}","moment":"{M}","selected":true})").body,
            R"({"rejected":true})" "\n");
  EXPECT_EQ(post("/api/demo-visibility", R"({"session":"0001","demo":"{B}","hidden":true})").body,
            R"({"hidden":true})" "\n");

  const std::string file = readFile(std::filesystem::path(service.app().dataDir) / "sessions.json");
  EXPECT_NE(file.find(R"("ratings":{")" + values["{M}"] + R"(":4})"), std::string::npos) << file;
  EXPECT_NE(file.find(R"("rejected":{")" + values["{M}"] + R"(":true})"), std::string::npos);
  EXPECT_NE(file.find(R"("hiddenDemos":{")" + values["{B}"] + R"(":true})"), std::string::npos);

  // Rating 0 and clearing remove the keys again.
  post("/api/rate", R"({"session":"0001","demo":"{A}","moment":"{M}","rating":0})");
  post("/api/demo-visibility", R"({"session":"0001","demo":"{B}","hidden":false})");
  const std::string after = readFile(std::filesystem::path(service.app().dataDir) / "sessions.json");
  EXPECT_EQ(after.find("\"ratings\""), std::string::npos) << after;
  EXPECT_EQ(after.find("\"hiddenDemos\""), std::string::npos) << after;
}

// The bulk form: every star in one write, and a refused request leaves the
// file as it was.
TEST_F(Gate, StarsOfManyMomentsAtOnceAllOrNothing) {
  const auto file = [&] { return readFile(std::filesystem::path(service.app().dataDir) / "sessions.json"); };
  const std::string both = R"([{"demo":"{A}","moment":"{M}"},{"demo":"{B}","moment":"{B}-2"},)"
                           R"({"demo":"{A}","moment":"{M}"}])";
  Reply starred = post("/api/favorite", R"({"session":"0001","selected":true,"moments":)" + both + "}");
  EXPECT_EQ(starred.body, R"({"favoriteCount":2})" "\n");
  const std::string written = file();
  EXPECT_NE(written.find(fill(R"("{B}-2":{"demo":{"id":"{B}","name":"b.dem")", values)), std::string::npos)
      << written;

  Reply refused = post("/api/favorite", R"({"session":"0001","selected":false,"moments":[)"
                                        R"({"demo":"{A}","moment":"{M}"},{"demo":"{A}","moment":"nothing"}]})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(file(), written);

  EXPECT_EQ(post("/api/favorite", R"({"session":"0001","selected":false,"moments":)" + both + "}").body,
            R"({"favoriteCount":0})" "\n");
  EXPECT_EQ(post("/api/favorite", R"({"session":"0001","moments":[]})").body, R"({"favoriteCount":0})" "\n");
}

TEST_F(Gate, ADialogInUseRefusesTheSecondAtOnce) {
  RunningService window(false);
  ASSERT_TRUE(window.started());
  ASSERT_EQ(window.post("/api/session", "{}").status, 200);
  std::lock_guard open(window.app().picker);
  EXPECT_EQ(window.post("/api/pick-folder", R"({"session":"0001"})").body,
            R"({"error":"Диалог уже открыт."})" "\n");
}

// Several demos at once: one part per demo asked for, in that order, each
// the analysis the one-demo command answers or that command's error.
TEST_F(Gate, AnalysesOfSeveralDemosAnswerEachInItsPlace) {
  const std::string single = post("/api/analyze", R"({"session":"0001","demo":"{A}"})").body;
  const std::string prefix = R"({"demo":)";
  ASSERT_EQ(single.rfind(prefix, 0), 0u) << single;
  const std::string analysis = single.substr(prefix.size(), single.size() - prefix.size() - 2);

  const Reply several = post("/api/analyze", R"({"session":"0001","demos":["0123","{A}","{A}"]})");
  EXPECT_EQ(several.status, 200);
  const std::string part = fill(R"({"id":"{A}","demo":)", values) + analysis + "}";
  EXPECT_EQ(several.body, R"({"analyses":[{"id":"0123","error":"Демка изменилась или больше не в этой )"
                          R"(папке. Обнови список."},)" + part + "," + part + "]}\n");
}

TEST_F(Gate, AStaleDemoIsNotFoundAfterItsFileChanged) {
  writeFile(demos / "a.dem", "rewritten with other content");
  EXPECT_EQ(post("/api/analyze", R"({"session":"0001","demo":"{A}"})").body,
            R"({"error":"Демка изменилась или больше не в этой папке. Обнови список."})" "\n");
}

// The answer's error follows X-Kestrum-Language: English for "en", Russian
// for "ru", and Russian as always without the header or for a language the
// program does not speak. Per-demo errors of the bulk analysis too.
TEST_F(Gate, ErrorsAreWrittenInTheLanguageTheRequestAsksFor) {
  struct Case {
    const char* name;
    const char* language;  // "" leaves the header out
    std::string path;
    std::string body;
    std::string answer;
  };
  const std::string noSession = R"({"session":"0009"})";
  const std::string badRating = R"({"session":"0001","demo":"{A}","moment":"{M}","rating":7})";
  const std::string staleDemo = R"({"session":"0001","demos":["0123"]})";
  const Case cases[] = {
      {"unreadable, no header", "", "/api/session", "", R"({"error":"Не удалось прочитать запрос."})"},
      {"unreadable, English", "en", "/api/session", "", R"({"error":"Couldn't read the request."})"},
      {"command, no header", "", "/api/sources", noSession, R"({"error":"Сессия не найдена."})"},
      {"command, Russian", "ru", "/api/sources", noSession, R"({"error":"Сессия не найдена."})"},
      {"command, English", "en", "/api/sources", noSession, R"({"error":"Session not found."})"},
      {"command, German", "de", "/api/sources", noSession, R"({"error":"Сессия не найдена."})"},
      {"command, English in capitals", "EN", "/api/sources", noSession, R"({"error":"Сессия не найдена."})"},
      {"rating, English", "en", "/api/rate", badRating,
       R"({"error":"Pick a rating from 1 to 5, or clear it."})"},
      {"rating, Russian", "ru", "/api/rate", badRating,
       R"({"error":"Выбери рейтинг от 1 до 5 или сними оценку."})"},
      {"per-demo error, English", "en", "/api/analyze", staleDemo,
       R"({"analyses":[{"id":"0123","error":"The demo changed or is no longer in this folder. Refresh the list."}]})"},
      {"per-demo error, no header", "", "/api/analyze", staleDemo,
       R"({"analyses":[{"id":"0123","error":"Демка изменилась или больше не в этой папке. Обнови список."}]})"},
  };
  for (const Case& c : cases) {
    const Reply reply =
        service.send("POST", c.path, fill(c.body, values), {{"X-Kestrum-Language", c.language}});
    EXPECT_EQ(reply.body, c.answer + "\n") << c.name;
  }
}

// The language chosen with the header's switch is kept in the sessions file,
// read back by any page, and still there after the program starts again.
TEST_F(Gate, TheChosenLanguageIsKeptAcrossAStart) {
  TempFolder data;
  {
    RunningService first(true, fakeAnalysis, data.string());
    ASSERT_TRUE(first.started()) << first.failure();
    EXPECT_EQ(first.post("/api/language", "{}").body, R"({"language":""})" "\n");
    EXPECT_EQ(first.post("/api/language", R"({"language":"en"})").body, R"({"language":"en"})" "\n");
    const Reply refused = first.post("/api/language", R"({"language":"de"})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, R"({"error":"Язык может быть только «en» или «ru»."})" "\n");
    EXPECT_EQ(first.post("/api/language", "{}").body, R"({"language":"en"})" "\n");
  }
  RunningService again(true, fakeAnalysis, data.string());
  ASSERT_TRUE(again.started()) << again.failure();
  EXPECT_EQ(again.post("/api/language", "{}").body, R"({"language":"en"})" "\n");
  EXPECT_NE(again.post("/api/session", R"({"id":""})").body.find(R"("language":"en")"), std::string::npos);
}

}  // namespace
}  // namespace kestrum::testing
