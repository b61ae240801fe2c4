// The service under load, through the real program in browser mode:
//   - requests per second with 50 clients for the static page (the floor:
//     HTTP alone), GET /api/sessions and a cached /api/analyze;
//   - the latency of /api/favorite alone and while 20 analyses are queued;
//   - resident memory idle and after a board of 30 cached demos was read;
//   - the time from start to the first answer, empty and with a 1 MB
//     sessions.json;
//   - with a library demo given, the stars of 500 moments of 500 cached
//     demos in one request, against the peer of 500 one-moment stars.
//
// Every client sends without delay (TCP_NODELAY) as the browser does: the
// HTTP client here writes a request's header and body apart, and with
// Nagle's algorithm the body would wait for the server's delayed ACK (about
// 40 ms a command).
//
//   service_bench <cs2-kestrum> <demo.dem> <scratch folder> [library demo.dem]
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "json/json_writer.h"
#include "storage/session_store.h"
#include "storage/sessions_json.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The program with -serve; its address once it printed it.
class Program {
 public:
  Program(const std::string& exe, const std::string& data) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {exe, "-serve", "-data", data};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    started = Clock::now();
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    pollfd entry{out[0], POLLIN, 0};
    char c;
    while (poll(&entry, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out[0]);
    std::smatch parts;
    if (std::regex_match(line, parts, std::regex(R"(http://127\.0\.0\.1:(\d+)/#([0-9a-f]{64}))"))) {
      port = std::stoi(parts[1]);
      key = parts[2];
    }
  }
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  httplib::Result call(httplib::Client& client, const std::string& path, const std::string& body) {
    httplib::Headers headers = {{"X-Kestrum-Key", key}};
    if (body.empty()) return client.Get(path, headers);
    return client.Post(path, headers, body, "application/json");
  }
  httplib::Result call(const std::string& path, const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(std::chrono::minutes(10));  // analyses wait for a slot
    return call(client, path, body);
  }

  double residentMB() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
  }

  pid_t pid = -1;
  int port = 0;
  std::string key;
  Clock::time_point started;
};

// Milliseconds from the start of the process to the first 200 of GET
// /api/sessions.
double firstAnswer(Program& program) {
  for (;;) {
    if (auto reply = program.call("/api/sessions", ""); reply && reply->status == 200) {
      return msSince(program.started);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct Throughput {
  double perSecond = 0;
  double medianMs = 0;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// `clients` keep-alive clients sending the same request for `seconds`.
Throughput load(Program& program, int clients, double seconds, const std::string& path,
                const std::string& body) {
  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> latencies(clients);
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", program.port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      while (!stop) {
        const auto sent = Clock::now();
        auto reply = program.call(client, path, body);
        if (!reply || reply->status != 200) {
          std::fprintf(stderr, "failed: %s\n", path.c_str());
          return;
        }
        latencies[i].push_back(msSince(sent));
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  return {static_cast<double>(all.size()) / (msSince(start) / 1000), percentile(all, 0.5)};
}

std::string quoted(const std::string& text) {
  std::string out;
  kestrum::json::appendString(out, text);
  return out;
}

// The identifier of the first moment of an /api/analyze answer.
std::string firstMomentID(const std::string& analysis) {
  std::smatch moment;
  std::regex_search(analysis, moment, std::regex(R"re("moments":\[\{"id":"([^"]+)")re"));
  return moment[1];
}

// `demo` once more at `target`: a hard link where the system allows one,
// else a copy. Each name is a demo of its own (its path is part of its
// identifier); a link spares the disk space.
void placeDemo(const fs::path& demo, const fs::path& target) {
  std::error_code error;
  fs::create_hard_link(demo, target, error);
  if (error) fs::copy_file(demo, target);
}

std::vector<std::string> ids(const std::string& sourcesJson) {
  std::vector<std::string> found;
  static const std::regex id(R"re("id":"([0-9a-f]{32})")re");
  for (std::sregex_iterator it(sourcesJson.begin(), sourcesJson.end(), id), end; it != end; ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

// A sessions.json of about `bytes`: sessions of 40 favourites each.
void writeLargeSessions(const fs::path& data, size_t bytes) {
  using namespace kestrum;
  sessionData all;
  all.Folders = std::vector<std::string>{"/demos"};
  for (int s = 1;; ++s) {
    Session session;
    char id[16];
    std::snprintf(id, sizeof id, "%04d", s);
    session.ID = id;
    session.Folder = "/demos";
    session.Updated = LocalTime::now();
    auto favorites = std::make_shared<std::map<std::string, Favorite>>();
    for (int f = 0; f < 40; ++f) {
      Favorite star;
      star.Demo.ID = kestrum::DemoID::unchecked(std::string(32, 'a'));
      star.Demo.Name = "match.dem";
      star.Demo.Map = "de_inferno";
      star.Demo.Match = "Northern Lights vs Southern Cross";
      star.Demo.Rounds = 24;
      star.Demo.TickRate = 64;
      star.Moment.ID = star.Demo.ID.text() + "-" + std::to_string(f) + "-76561198000000001";
      star.Moment.Player = "Anna";
      star.Moment.SteamID = "76561198000000001";
      star.Moment.Side = "CT";
      star.Moment.Round = f;
      star.Moment.Kills = {Frag{1000, "Finn", "76561198000000006", "AK-47", false, true},
                           Frag{1100, "Gust", "76561198000000007", "AK-47", false, false}};
      favorites->emplace(star.Moment.ID, star);
    }
    session.Favorites = favorites;
    all.Sessions.push_back(session);
    all.Next = s + 1;
    all.Last = id;
    auto text = json::encode(all);
    if (text->size() >= bytes) {
      fs::create_directories(data);
      std::ofstream(data / "sessions.json", std::ios::binary) << *text;
      return;
    }
  }
}

// The stars of 500 moments, one of each of 500 cached demos (the most
// demos one request can name, each listed and read once), set and taken
// off in one request each, five times; the peer is the same 500 stars set
// one request after another, as the page did before. The sessions file
// holds the 500 stars while they are set.
void bulkStars(Program& program, const fs::path& libraryDemo, const fs::path& folder) {
  constexpr size_t kDemos = 500;
  fs::create_directories(folder);
  for (size_t i = 0; i < kDemos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "demo-%03zu.dem", i);
    placeDemo(libraryDemo, folder / name);
  }
  const std::string session = [&] {
    std::smatch id;
    const std::string body = program.call("/api/session", "{}")->body;
    std::regex_search(body, id, std::regex(R"re("session":\{"id":"(\d+)")re"));
    return std::string(id[1]);
  }();
  program.call("/api/folder", R"({"session":")" + session + R"(","folder":)" + quoted(folder.string()) + "}");
  const auto demos = ids(program.call("/api/sources", R"({"session":")" + session + "\"}")->body);
  if (demos.size() != kDemos) {
    std::fprintf(stderr, "library: %zu demos listed\n", demos.size());
    return;
  }
  // Every analysis cached first, eight at a time.
  std::string firstMoment;
  {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
      workers.emplace_back([&] {
        httplib::Client client("127.0.0.1", program.port);
        client.set_tcp_nodelay(true);
        for (size_t i; (i = next++) < demos.size();) {
          program.call(client, "/api/analyze", R"({"session":")" + session + R"(","demo":")" + demos[i] + "\"}");
        }
      });
    }
    for (auto& t : workers) t.join();
    firstMoment = firstMomentID(
        program.call("/api/analyze", R"({"session":")" + session + R"(","demo":")" + demos[0] + "\"}")->body);
  }
  // A moment's ID starts with its demo's: the same round and player in
  // every copy of the match.
  const std::string suffix = firstMoment.substr(32);
  auto body = [&](bool selected) {
    std::string text = R"({"session":")" + session + R"(","selected":)" + (selected ? "true" : "false") +
                       R"(,"moments":[)";
    for (size_t i = 0; i < demos.size(); ++i) {
      text += std::string(i ? "," : "") + R"({"demo":")" + demos[i] + R"(","moment":")" + demos[i] + suffix + "\"}";
    }
    return text + "]}";
  };
  const std::string set = body(true);
  const std::string clear = body(false);
  std::vector<double> setting, clearing;
  httplib::Client client("127.0.0.1", program.port);
  client.set_tcp_nodelay(true);
  for (int round = 0; round < 5; ++round) {
    auto sent = Clock::now();
    auto reply = program.call(client, "/api/favorite", set);
    setting.push_back(msSince(sent));
    if (!reply || reply->body != "{\"favoriteCount\":500}\n") {
      std::fprintf(stderr, "bulk star failed: %s\n", reply ? reply->body.c_str() : "no answer");
      return;
    }
    sent = Clock::now();
    program.call(client, "/api/favorite", clear);
    clearing.push_back(msSince(sent));
  }
  const auto one = Clock::now();
  for (const auto& id : demos) {
    program.call(client, "/api/favorite", R"({"session":")" + session + R"(","demo":")" + id +
                                              R"(","moment":")" + id + suffix + R"(","selected":true})");
  }
  const double peer = msSince(one);
  program.call(client, "/api/favorite", clear);
  std::sort(setting.begin(), setting.end());
  std::sort(clearing.begin(), clearing.end());
  std::printf("stars of 500 moments of 500 cached demos, one request (%zu bytes), five times:\n", set.size());
  std::printf("  set %.1f ms median (%.1f to %.1f), taken off %.1f ms median (%.1f to %.1f)\n", setting[2],
              setting.front(), setting.back(), clearing[2], clearing.front(), clearing.back());
  std::printf("  the peer, 500 one-moment stars one after another: %.0f ms (%.1fx the one request)\n", peer,
              peer / setting[2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s <cs2-kestrum> <demo.dem> <scratch folder> [library demo.dem]\n", argv[0]);
    return 2;
  }
  const std::string exe = argv[1];
  const fs::path demo = argv[2];
  const fs::path scratch = argv[3];
  fs::remove_all(scratch);
  fs::create_directories(scratch / "board");

  // Start-up: an empty data folder against a 1 MB sessions file.
  writeLargeSessions(scratch / "data-large", 1 << 20);
  double emptyStart = 0;
  double largeStart = 0;
  for (int round = 0; round < 5; ++round) {  // the best of five each
    fs::remove_all(scratch / "data-empty");
    Program empty(exe, (scratch / "data-empty").string());
    const double e = firstAnswer(empty);
    Program large(exe, (scratch / "data-large").string());
    const double l = firstAnswer(large);
    emptyStart = round == 0 ? e : std::min(emptyStart, e);
    largeStart = round == 0 ? l : std::min(largeStart, l);
  }
  std::printf("first answer after start: %.1f ms empty, %.1f ms with a %.1f MB sessions.json (%.2fx)\n",
              emptyStart, largeStart,
              static_cast<double>(fs::file_size(scratch / "data-large" / "sessions.json")) / (1 << 20),
              largeStart / emptyStart);

  Program program(exe, (scratch / "data").string());
  firstAnswer(program);
  const double idleMB = program.residentMB();

  // A board of 30 demos: analysed once, then read from the cache.
  auto place = [&](const std::string& name) { placeDemo(demo, scratch / "board" / name); };
  for (int i = 0; i < 30; ++i) place("demo" + std::to_string(i) + ".dem");
  program.call("/api/session", "{}");
  program.call("/api/folder", R"({"session":"0001","folder":)" + quoted((scratch / "board").string()) + "}");
  const auto board = ids(program.call("/api/sources", R"({"session":"0001"})")->body);
  auto analyze = [&](const std::string& id) {
    return program.call("/api/analyze", R"({"session":"0001","demo":")" + id + "\"}");
  };
  const auto warm = Clock::now();
  std::atomic<int> failures{0};
  {
    std::vector<std::thread> first;
    for (const auto& id : board) {
      first.emplace_back([&, id] {
        if (auto r = analyze(id); !r || r->status != 200) {
          std::fprintf(stderr, "analysis failed: %s\n", r ? r->body.c_str() : "no answer");
          ++failures;
        }
      });
    }
    for (auto& t : first) t.join();
  }
  if (failures > 0) return 1;
  const double warmMs = msSince(warm);
  for (const auto& id : board) analyze(id);
  const double boardMB = program.residentMB();
  std::printf("resident memory: %.1f MB idle, %.1f MB after a board of 30 cached demos (%.2fx)\n",
              idleMB, boardMB, boardMB / idleMB);
  std::printf("  (analysing the 30 demos first took %.1f s, all asked at once)\n", warmMs / 1000);

  const std::string star = R"({"session":"0001","demo":")" + board[0] + R"(","moment":")" +
                           firstMomentID(analyze(board[0])->body) + R"(","selected":true})";

  const auto page = load(program, 50, 3, "/", "");
  const auto sessions = load(program, 50, 3, "/api/sessions", "");
  const auto cached = load(program, 50, 3, "/api/analyze", R"({"session":"0001","demo":")" + board[0] + "\"}");
  std::printf("50 clients, requests/s (median latency):\n");
  std::printf("  GET /             %8.0f (%.2f ms)  the floor: HTTP and the static page\n", page.perSecond, page.medianMs);
  std::printf("  GET /api/sessions %8.0f (%.2f ms)  %.2fx the floor\n", sessions.perSecond,
              sessions.medianMs, sessions.perSecond / page.perSecond);
  std::printf("  cached analyze    %8.0f (%.2f ms)  %.2fx the floor\n", cached.perSecond,
              cached.medianMs, cached.perSecond / page.perSecond);
  std::printf("  one client, cached analyze: %.2f ms median\n",
              load(program, 1, 2, "/api/analyze", R"({"session":"0001","demo":")" + board[0] + "\"}").medianMs);

  // Stars alone, then while 20 uncached demos are analysed.
  auto stars = [&](std::atomic<bool>& stop, size_t least) {
    std::vector<double> latencies;
    httplib::Client client("127.0.0.1", program.port);
    client.set_tcp_nodelay(true);
    while (!stop || latencies.size() < least) {
      const auto sent = Clock::now();
      program.call(client, "/api/favorite", star);
      latencies.push_back(msSince(sent));
    }
    return latencies;
  };
  std::atomic<bool> done{true};
  const auto quiet = stars(done, 200);
  for (int i = 0; i < 20; ++i) place("fresh" + std::to_string(i) + ".dem");
  const auto all = ids(program.call("/api/sources", R"({"session":"0001"})")->body);
  std::vector<std::string> fresh;
  for (const auto& id : all) {
    if (std::find(board.begin(), board.end(), id) == board.end()) fresh.push_back(id);
  }
  std::atomic<bool> analysed{false};
  std::vector<std::thread> queue;
  const auto busyStart = Clock::now();
  for (const auto& id : fresh) queue.emplace_back([&, id] { analyze(id); });
  std::thread finisher([&] {
    for (auto& t : queue) t.join();
    analysed = true;
  });
  const auto busy = stars(analysed, 20);
  finisher.join();
  std::printf("/api/favorite p50 / p99: %.2f / %.2f ms alone; %.2f / %.2f ms while 20 analyses ran (%.1f s, %zu stars)\n",
              percentile(quiet, 0.5), percentile(quiet, 0.99), percentile(busy, 0.5), percentile(busy, 0.99),
              msSince(busyStart) / 1000, busy.size());
  if (argc == 5) bulkStars(program, argv[4], scratch / "library");
  return 0;
}
