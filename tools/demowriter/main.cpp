// demowriter <script> <out.dem>: writes the CS2 demo a match script
// describes. Prints a one-line summary; exits 1 with a message on failure.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "match_script.h"
#include "match_writer.h"

int main(int argc, char** argv) {
  // A wrong argument count exits 2, while every other failure exits 1.
  if (argc != 3) {
    std::fprintf(stderr, "usage: demowriter <script> <out.dem>\n");
    return 2;
  }
  // The file is read in binary mode so the parser sees the bytes unchanged, with no newline
  // translation.
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "demowriter: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto script = demowriter::parseMatchScript(text.str());
  if (!script) {
    std::fprintf(stderr, "demowriter: %s: %s\n", argv[1], script.error().message().c_str());
    return 1;
  }
  demowriter::MatchStats stats;
  // The output file is opened only after the demo is built, so a bad script leaves any existing
  // output untouched.
  auto demo = demowriter::writeMatch(*script, &stats);
  if (!demo) {
    std::fprintf(stderr, "demowriter: %s\n", demo.error().message().c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(demo->data(), static_cast<std::streamsize>(demo->size()));
  // The stream is closed before it is checked, so write errors raised while closing show up in its
  // state.
  out.close();
  if (!out) {
    std::fprintf(stderr, "demowriter: cannot write %s\n", argv[2]);
    return 1;
  }
  // The 64-bit counters are cast to long long to match %lld.
  std::printf("%s: %zu bytes, last tick %lld, %d packets, %lld creates, %lld updates, %lld deletes, %lld events\n",
              argv[2], demo->size(), static_cast<long long>(stats.lastTick), stats.packets,
              static_cast<long long>(stats.entityCreates), static_cast<long long>(stats.entityUpdates),
              static_cast<long long>(stats.entityDeletes), static_cast<long long>(stats.gameEvents));
  return 0;
}
