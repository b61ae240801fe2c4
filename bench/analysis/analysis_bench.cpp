// What the analysis costs on top of parsing: each file is parsed bare (no
// handlers) and analysed (analyzeDemo's handlers), the two runs interleaved
// so that both see the same caches and clock, best of N each.
//
//   analysis_bench [--runs N] <file.dem>...
//
// Prints one line per file and a total: bare and analysed processor time in
// milliseconds and the analysis' share on top of the bare parse. Processor
// time, not wall time: on a busy machine the wall clock mostly measures the
// other processes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <ctime>
#include <vector>

#include "parser/parser.h"
#include "analysis/analysis.h"
#include "base/path_rules.h"

namespace {

// std::clock is the process's processor time on the platforms this runs on.
double millisecondsOf(const auto& work) {
  const std::clock_t start = std::clock();
  work();
  return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: analysis_bench [--runs N] <file.dem>...\n");
    return 2;
  }

  std::printf("%-36s %10s %10s %8s  %s\n", "file", "bare_ms", "analysis_ms", "extra", "result");
  double totalBare = 0, totalAnalysis = 0;
  for (const std::string& file : files) {
    double bare = 1e300, analysed = 1e300;
    std::string result;
    for (int r = 0; r < runs; ++r) {
      bare = std::min(bare, millisecondsOf([&] {
        const auto status = dem::parseFile(file, dem::Settings{}, [](dem::Parser&) {});
        if (!status) result = status.error().message();
      }));
      analysed = std::min(analysed, millisecondsOf([&] {
        const auto demo = kestrum::analyzeDemo(
            {.ID = kestrum::DemoID::unchecked("bench"), .Name = file, .Path = file});
        result = demo ? std::to_string(demo->Moments.size()) + " moments" : demo.error().message();
      }));
    }
    totalBare += bare;
    totalAnalysis += analysed;
    const std::string name(kestrum::lastPathElement(file));
    std::printf("%-36s %10.2f %10.2f %+7.2f%%  %s\n", name.c_str(), bare, analysed,
                100 * (analysed / bare - 1), result.c_str());
  }
  std::printf("%-36s %10.2f %10.2f %+7.2f%%\n", "total", totalBare, totalAnalysis,
              100 * (totalAnalysis / totalBare - 1));
  return 0;
}
