// The program itself in browser mode: the one line it prints, one copy per
// data folder, and a whole session through the API on scripted demos, kept
// across a restart.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "json/json_writer.h"
#include "run_program.h"
#include "serve_process_linux.h"
#include "temp_folder.h"

namespace kestrum::testing {
namespace {

struct Address {
  std::string host;
  int port = 0;
  std::string key;
};

// Starts the program and reads its address line.
Address startServing(ServeProcess& process, std::string& line) {
  line = process.output(10000, 1);
  std::smatch parts;
  static const std::regex format(R"(^http://(127\.0\.0\.1:(\d+))/#([0-9a-f]{64})\n$)");
  if (!std::regex_match(line, parts, format)) return {};
  return {parts[1], std::stoi(parts[2]), parts[3]};
}

httplib::Result call(const Address& address, const std::string& path, const std::string& body) {
  httplib::Client client("127.0.0.1", address.port);
  httplib::Headers headers = {{"X-Kestrum-Key", address.key}};
  if (path == "/api/sessions") return client.Get(path, headers);
  return client.Post(path, headers, body, "application/json");
}

TEST(ServeMode, PrintsExactlyOneLineWhoseKeyOpensTheAPI) {
  TempFolder data;
  ServeProcess process(KESTRUM_PROGRAM, {"-serve", "-data", data.string(), "-update-ready-event", "x"});
  ASSERT_TRUE(process.running());
  std::string line;
  Address address = startServing(process, line);
  ASSERT_NE(address.port, 0) << "not the page address: " << line;

  auto sessions = call(address, "/api/sessions", "");
  ASSERT_TRUE(sessions);
  EXPECT_EQ(sessions->status, 200);
  EXPECT_EQ(sessions->body, R"({"last":"","next":1,"sessions":[],"folders":[]})" "\n");
  Address wrong = address;
  wrong.key[0] = wrong.key[0] == '0' ? '1' : '0';
  EXPECT_EQ(call(wrong, "/api/sessions", "")->status, 403);
  EXPECT_EQ(process.output(300), line) << "more than the one line";

  // Browser mode has no use for the window toolkit, whose libraries would
  // cost it most of its start-up time and memory.
  std::ifstream maps("/proc/" + std::to_string(process.pid()) + "/maps");
  std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  EXPECT_EQ(mapped.find("libgtk-3"), std::string::npos);
  EXPECT_EQ(mapped.find("libwebkit2gtk"), std::string::npos);

  // A second copy on the same data folder is refused; on another folder it
  // serves with another key.
  auto refused = runProgram(KESTRUM_PROGRAM, {"-serve", "-data", data.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "CS2 Kestrum уже открыт.\n");
  TempFolder otherData;
  ServeProcess second(KESTRUM_PROGRAM, {"-serve", "-data", otherData.string()});
  std::string secondLine;
  EXPECT_NE(startServing(second, secondLine).key, address.key);
}

TEST(ServeMode, AScriptedSessionEndToEndIsKeptAcrossARestart) {
  const std::filesystem::path scenarios = KESTRUM_SCENARIO_DEMOS;
  const std::vector<std::string> names = {"full_match.dem", "multi_kill.dem"};
  TempFolder data;
  TempFolder demos;
  for (const auto& name : names) {
    if (!std::filesystem::exists(scenarios / name)) GTEST_SKIP() << "scenario demo not built: " << name;
    std::filesystem::copy_file(scenarios / name, demos / name);
  }
  std::string folder;
  json::appendString(folder, demos.string());

  std::string starred;
  std::string crossed;
  std::string hidden;
  {
    ServeProcess process(KESTRUM_PROGRAM, {"-serve", "-data", data.string()});
    std::string line;
    Address address = startServing(process, line);
    ASSERT_NE(address.port, 0) << line;

    auto created = call(address, "/api/session", R"({"id":""})");
    ASSERT_EQ(created->status, 200) << created->body;
    EXPECT_NE(created->body.find(R"("preview":true)"), std::string::npos);
    auto set = call(address, "/api/folder", R"({"session":"0001","remember":true,"folder":)" + folder + "}");
    ASSERT_EQ(set->status, 200) << set->body;
    auto listed = call(address, "/api/sources", R"({"session":"0001"})");
    ASSERT_EQ(listed->status, 200) << listed->body;

    std::smatch id;
    std::string rest = listed->body;
    std::vector<std::string> ids;
    static const std::regex idPattern(R"re("id":"([0-9a-f]{32})")re");
    while (std::regex_search(rest, id, idPattern)) {
      ids.push_back(id[1]);
      rest = id.suffix();
    }
    ASSERT_EQ(ids.size(), 2u) << listed->body;

    // The scripted match has moments; its first two get the marks.
    auto analysed = call(address, "/api/analyze", R"({"session":"0001","demo":")" + ids[0] + "\"}");
    ASSERT_EQ(analysed->status, 200) << analysed->body;
    auto other = call(address, "/api/analyze", R"({"session":"0001","demo":")" + ids[1] + "\"}");
    ASSERT_EQ(other->status, 200) << other->body;
    std::vector<std::string> moments;
    static const std::regex momentPattern(R"re("id":"([0-9a-f]{32}-[^"]+)")re");
    rest = analysed->body;
    while (std::regex_search(rest, id, momentPattern)) {
      moments.push_back(id[1]);
      rest = id.suffix();
    }
    ASSERT_GE(moments.size(), 2u) << analysed->body;
    starred = moments[0];
    crossed = moments[1];
    hidden = ids[1];
    const std::string demo = R"({"session":"0001","demo":")" + ids[0] + R"(","moment":")";
    EXPECT_EQ(call(address, "/api/favorite", demo + starred + R"(","selected":true})")->status, 200);
    EXPECT_EQ(call(address, "/api/rate", demo + starred + R"(","rating":5})")->body, R"({"rating":5})" "\n");
    EXPECT_EQ(call(address, "/api/reject", demo + crossed + R"(","selected":true})")->body,
              R"({"rejected":true})" "\n");
    EXPECT_EQ(call(address, "/api/demo-visibility",
                   R"({"session":"0001","hidden":true,"demo":")" + hidden + "\"}")->body,
              R"({"hidden":true})" "\n");
    // In the browser the report comes back as text for the page to save.
    auto exported = call(address, "/api/export", R"({"session":"0001"})");
    EXPECT_EQ(exported->status, 200) << exported->body;
    EXPECT_EQ(exported->body.rfind("{\"filename\":\"CS2-moments-0001.txt\",\"text\":\"\xEF\xBB\xBF" R"(CS2 Kestrum\r\n)", 0), 0u)
        << exported->body;
  }

  ServeProcess restarted(KESTRUM_PROGRAM, {"-serve", "-data", data.string()});
  std::string line;
  Address address = startServing(restarted, line);
  ASSERT_NE(address.port, 0) << line;
  auto sessions = call(address, "/api/sessions", "");
  ASSERT_EQ(sessions->status, 200);
  const std::string& kept = sessions->body;
  EXPECT_NE(kept.find(R"("favorites":{")" + starred + R"(":{"demo":)"), std::string::npos) << kept;
  EXPECT_NE(kept.find(R"("rejected":{")" + crossed + R"(":true})"), std::string::npos) << kept;
  EXPECT_NE(kept.find(R"("ratings":{")" + starred + R"(":5})"), std::string::npos) << kept;
  EXPECT_NE(kept.find(R"("hiddenDemos":{")" + hidden + R"(":true})"), std::string::npos) << kept;
  EXPECT_NE(kept.find(R"("folders":[)" + folder + "]"), std::string::npos) << kept;
}

}  // namespace
}  // namespace kestrum::testing
