// The cost of answering a demo from its cache file: a cached read is one
// file read and one JSON decode, with no parse of the demo. Shown side by
// side with its two parts measured alone (reading the file's bytes, and
// decoding the same text), so the catalog's own overhead is visible, and
// beside the tree reader used before the pull reader, on the same text.
//
//   catalog_bench [--seconds S]
//
// Wall time (the work is file I/O), best of five rounds of S seconds each
// (default 0.5), on a demo with 50 moments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "analysis/records_json.h"
#include "bench_data.h"
#include "json/json_file.h"
#include "storage/catalog.h"
#include "tree_reader.h"

namespace {

using namespace kestrum;
using Clock = std::chrono::steady_clock;

// Operations per second of `work`, best of five rounds.
template <class Work>
double ratePerSecond(double seconds, const Work& work) {
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    long n = 0;
    Clock::time_point now;
    do {
      work();
      ++n;
    } while ((now = Clock::now()) < until);
    best = std::max(best, n / std::chrono::duration<double>(now - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0.5;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
  }
  std::random_device random;
  const auto data = std::filesystem::temp_directory_path() /
                    ("kestrum-catalog-bench-" + std::to_string(random()));
  const std::string id = "00112233445566778899aabbccddeeff";
  const Demo demo = bench::sampleDemo(id, 50);

  int analyses = 0;
  auto catalog = newCatalog(data, [&](const Source&) {
    ++analyses;
    return Result<Demo>(demo);
  });
  if (!catalog) {
    std::fprintf(stderr, "%s\n", catalog.error().message().c_str());
    return 1;
  }
  (*catalog)->read({DemoID::unchecked(id), "match.dem", "/demos/match.dem"});  // analyses once, writes the cache
  const auto file = data / "demo-cache" / (id + ".json");
  const std::string text = readWholeFile(file).value();

  const double reads = ratePerSecond(seconds, [&] {
    if (!(*catalog)->read({DemoID::unchecked(id), "match.dem", "/demos/match.dem"})) std::abort();
  });
  const double fileReads = ratePerSecond(seconds, [&] {
    if (!readWholeFile(file)) std::abort();
  });
  const double decodes = ratePerSecond(seconds, [&] {
    Demo decoded;
    if (!json::decode(text, decoded)) std::abort();
  });
  const double treeDecodes = ratePerSecond(seconds, [&] {
    Demo decoded;
    if (!bench::tree::decode(text, decoded)) std::abort();
  });
  std::filesystem::remove_all(data);

  std::printf("cached read, demo with %zu moments, cache file %zu bytes, analyses run %d\n",
              demo.Moments.size(), text.size(), analyses);
  std::printf("  catalog read      %9.0f reads/s  %7.1f us each\n", reads, 1e6 / reads);
  std::printf("  file bytes only   %9.0f reads/s  %7.1f us each\n", fileReads, 1e6 / fileReads);
  std::printf("  JSON decode only  %9.0f per s    %7.1f us each\n", decodes, 1e6 / decodes);
  std::printf("  JSON decode, tree  %9.0f per s    %7.1f us each (the reader used before; ratio old/new %.1fx)\n",
              treeDecodes, 1e6 / treeDecodes, decodes / treeDecodes);
  std::printf("  read / (file + decode) = %.2f\n", (1e6 / reads) / (1e6 / fileReads + 1e6 / decodes));
  return analyses == 1 ? 0 : 1;
}
