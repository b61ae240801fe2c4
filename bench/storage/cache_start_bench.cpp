// A start over a large cache: the catalog opened over a data folder of
// 10,000 cache files (a library of a few thousand demos, renamed and
// touched over time), the page's board of 100 cached demos read, and, with
// --sweep, the cache upkeep's sweep over every file run once as it runs after
// start-up. The limit is above what the folder holds, so runs are
// repeatable: the sweep examines everything and removes nothing. Meant to
// be timed as a whole process, with and without --sweep, alternately.
//
//   cache_start_bench --make DATA [files]   writes the cache files (once)
//   cache_start_bench DATA [--sweep]        the timed start
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "analysis/records_json.h"
#include "bench_data.h"
#include "json/json_file.h"
#include "storage/catalog.h"

namespace {

using namespace kestrum;
namespace fs = std::filesystem;

std::string idOf(int n) {
  char id[33];
  std::snprintf(id, sizeof id, "%032x", n * 2654435761u);
  return id;
}

int make(const fs::path& data, int files) {
  const fs::path cache = data / "demo-cache";
  if (!makePrivateDir(cache)) return 1;
  for (int n = 0; n < files; ++n) {
    const std::string id = idOf(n);
    if (!writeJSON(cache / (id + ".json"), bench::sampleDemo(id, 8), Durability::rebuildable)) return 1;
    // Ages a minute apart, as a library used over weeks leaves them.
    fs::last_write_time(cache / (id + ".json"), fs::file_time_type::clock::now() - std::chrono::minutes(n));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string_view(argv[1]) == "--make") return make(argv[2], argc > 3 ? std::atoi(argv[3]) : 10000);
  if (argc < 2) {
    std::fprintf(stderr, "usage: cache_start_bench --make DATA [files] | cache_start_bench DATA [--sweep]\n");
    return 2;
  }
  const bool sweep = argc > 2 && std::string_view(argv[2]) == "--sweep";
  auto catalog = newCatalog(argv[1], [](const Source&) { return Result<Demo>(fail("not cached")); }, 4ull << 30);
  if (!catalog) return 1;
  for (int n = 0; n < 100; ++n) {
    const std::string id = idOf(n * 97);
    if (!(*catalog)->read({DemoID::unchecked(id), "match.dem", "/demos/match.dem"})) return 1;
  }
  if (sweep) {
    const auto start = std::chrono::steady_clock::now();
    const CacheSweep swept = (*catalog)->sweepCache();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("sweep: %zu files, %.1f MB, %zu removed, %.1f ms\n", swept.files, swept.bytes / 1048576.0,
                swept.removed, ms);
  }
  return 0;
}
