// A folder of demos analysed through the catalog, as the board asks for
// them: every demo requested at once, the catalog running at most two
// analyses at a time. Shown beside the same folder asked one demo at a
// time (one slot busy), so the gain of the second slot is visible.
//
//   folder_bench <demo.dem> [copies]
//
// The demo is linked (or copied) `copies` times (default 20) into a scratch
// folder; each round starts from an empty cache. Prints, per round, wall
// and process CPU time, demos per second, MB of demo per second and the
// cores in use (CPU time over wall time), then the ratio of the two rounds.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/analysis.h"
#include "library/sources.h"
#include "storage/catalog.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrum;

struct Round {
  double wallS = 0;
  double cpuS = 0;
  int failed = 0;
};

// Analyses every source through a fresh catalog over `data`, with
// `clients` requests in flight at once (1: one after the other).
Round analyse(const std::vector<Source>& sources, const fs::path& data, size_t clients) {
  Round round;
  fs::remove_all(data);
  auto catalog = newCatalog(data, [](const Source& source) { return analyzeDemo(source); });
  if (!catalog) {
    std::fprintf(stderr, "catalog: %s\n", catalog.error().message().c_str());
    round.failed = static_cast<int>(sources.size());
    return round;
  }
  std::vector<int> failed(clients, 0);
  auto started = std::chrono::steady_clock::now();
  std::clock_t cpuStarted = std::clock();
  std::vector<std::thread> threads;
  for (size_t c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      for (size_t i = c; i < sources.size(); i += clients) {
        const Source& s = sources[i];
        if (!(*catalog)->read(s)) ++failed[c];
      }
    });
  }
  for (auto& t : threads) t.join();
  round.cpuS = static_cast<double>(std::clock() - cpuStarted) / CLOCKS_PER_SEC;
  round.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  for (int f : failed) round.failed += f;
  return round;
}

void print(const char* name, const Round& r, size_t demos, double megabytes) {
  std::printf("%-22s %8.2f s wall %8.2f s CPU %8.2f demos/s %8.1f MB/s %6.2f cores%s\n", name, r.wallS, r.cpuS,
              demos / r.wallS, megabytes / r.wallS, r.cpuS / r.wallS, r.failed ? "  (some failed)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: folder_bench <demo.dem> [copies]\n");
    return 2;
  }
  const fs::path demo = argv[1];
  const size_t copies = argc > 2 ? std::stoul(argv[2]) : 20;
  const fs::path scratch = fs::temp_directory_path() / ("kestrum-folder-bench-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
  const fs::path folder = scratch / "demos";
  fs::create_directories(folder);
  for (size_t i = 0; i < copies; ++i) {
    fs::path copy = folder / ("match-" + std::to_string(i + 1) + ".dem");
    std::error_code ec;
    fs::create_hard_link(demo, copy, ec);
    if (ec) fs::copy_file(demo, copy, ec);
    if (ec) {
      std::fprintf(stderr, "cannot copy the demo: %s\n", ec.message().c_str());
      return 1;
    }
  }
  auto sources = listSources(folder.string());
  if (!sources || sources->size() != copies) {
    std::fprintf(stderr, "cannot list the copies\n");
    return 1;
  }
  double megabytes = static_cast<double>(fs::file_size(demo)) * static_cast<double>(copies) / (1024.0 * 1024.0);
  std::printf("%zu copies of %s, %.1f MB in all\n", copies, demo.filename().string().c_str(), megabytes);
  Round one = analyse(*sources, scratch / "data-one", 1);
  print("one at a time", one, copies, megabytes);
  Round all = analyse(*sources, scratch / "data-all", copies);
  print("all at once (2 slots)", all, copies, megabytes);
  std::printf("throughput, all at once / one at a time: %.2fx\n", one.wallS / all.wallS);
  fs::remove_all(scratch);
  return one.failed || all.failed ? 1 : 0;
}
