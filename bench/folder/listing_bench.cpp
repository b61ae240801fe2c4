// The cost of one listing of a large demo folder, as the page asks for it
// every few seconds: the folder's Sources through the service's index, and
// their JSON as the answer carries them. The folder does not change between
// listings, the common case, and each listing still goes through the index
// as the service's does (on Linux the folder's watch answers it); a first
// listing (nothing remembered, no watch yet) is shown beside it.
//
//   listing_bench [demos] [listings]
//
// Empty .dem files (default 2,000) in a scratch folder; processor time of
// the process per listing (median of `listings`, default 200), which is
// what a listing costs a machine the game shares.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/records_json.h"
#include "library/source_index.h"
#include "library/sources.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrum;

double cpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

template <class Work>
double medianCpuMs(int runs, const Work& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    // std::clock is coarse on some systems: time ten and divide.
    const double start = cpuMs();
    for (int k = 0; k < 10; ++k) work();
    times.push_back((cpuMs() - start) / 10);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int demos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int listings = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  const fs::path folder = fs::temp_directory_path() /
      ("kestrum-listing-bench-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
  fs::create_directories(folder);
  for (int i = 0; i < demos; ++i) {
    std::ofstream(folder / ("match-" + std::to_string(100000 + i * 7919 % 100000) + ".dem"));
  }
  std::ofstream(folder / "notes.txt");
  const std::string path = folder.string();

  size_t listed = 0;
  size_t answerBytes = 0;
  const double fresh = medianCpuMs(std::max(1, listings / 10), [&] {
    SourceIndex index;
    listed = index.list(path).value().size();
  });
  SourceIndex index;
  (void)index.list(path);
  const double again = medianCpuMs(listings, [&] { listed = index.list(path).value().size(); });
  const std::vector<Source> sources = index.list(path).value();
  const double encode = medianCpuMs(listings, [&] { answerBytes = json::encode(sources).value().size(); });
  fs::remove_all(folder);

  std::printf("listing a folder of %zu demos, CPU time per listing (median)\n", listed);
  std::printf("  first listing              %7.3f ms\n", fresh);
  std::printf("  unchanged folder, again    %7.3f ms\n", again);
  std::printf("  the answer's JSON          %7.3f ms  (%zu bytes)\n", encode, answerBytes);
  std::printf("  again + JSON               %7.3f ms\n", again + encode);
  return listed == static_cast<size_t>(demos) ? 0 : 1;
}
