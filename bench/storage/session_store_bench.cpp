// A large store: 200 sessions with 200 starred moments each.
//   - Opening it: the pull reader against the tree reader used before it
//     (nlohmann-json's SAX parser into a tree, then bound), same file.
//   - One change: every change rewrites the whole file, so it is shown
//     beside its parts measured alone: the working copy of the data (shared
//     dictionaries, as the store makes it, and a deep copy for comparison),
//     the JSON encoding, and writing the file by replacement, durably (data
//     and folder flushed) and, for comparison, without the flushes.
//   - get() while changes are written back to back on another thread,
//     against get() on an idle store: readers take the installed snapshot
//     and never wait for a write.
//
//   session_store_bench [--changes N]
//
// Wall time, median of N changes (default 15).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <atomic>
#include <fstream>
#include <thread>

#include "bench_data.h"
#include "json/json_file.h"
#include "storage/session_store.h"
#include "storage/sessions_json.h"
#include "tree_reader.h"

namespace {

using namespace kestrum;
using Clock = std::chrono::steady_clock;

template <class Work>
double medianMilliseconds(int runs, const Work& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work(i);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double sinceMs(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of `runs` results of `timed`, which returns milliseconds.
template <class Timed>
double medianOf(int runs, const Timed& timed) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(timed());
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

sessionData largeStore(int sessions, int favorites) {
  sessionData data;
  for (int s = 1; s <= sessions; ++s) {
    Session session;
    char id[16];
    std::snprintf(id, sizeof id, "%04d", s);
    session.ID = id;
    session.Folder = "/home/player/demos/season-" + std::to_string(s);
    session.Updated = LocalTime::now();
    auto stars = std::make_shared<std::map<std::string, Favorite>>();
    for (int f = 0; f < favorites; ++f) {
      char demoID[33];
      std::snprintf(demoID, sizeof demoID, "%08x%08x%016x", s, f / 10, 0x5eed);
      Favorite favorite{bench::sampleInfo(demoID), bench::sampleMoment(demoID, f % 10)};
      stars->emplace(favorite.Moment.ID, std::move(favorite));
    }
    session.Favorites = std::move(stars);
    data.Sessions.push_back(std::move(session));
  }
  data.Next = sessions + 1;
  data.Last = data.Sessions.back().ID;
  data.Folders = std::vector<std::string>{"/home/player/demos/season-1"};
  return data;
}

// Writing by replacement as it was done before the flushes: write, close,
// rename.
void writeWithoutFlush(const std::filesystem::path& path, const std::string& text) {
  const auto temporary = path.parent_path() / ".moment-bench.tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) std::abort();
  }
  std::filesystem::rename(temporary, path);
}

// Latencies of get() in microseconds: median and the slowest.
struct Latency {
  double median = 0;
  double worst = 0;
};

Latency getLatency(const SessionStore& store, const std::string& id, const std::atomic<bool>& until) {
  std::vector<double> times;
  do {
    const auto start = Clock::now();
    if (!store.get(id)) std::abort();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  } while (!until && times.size() < 200000);
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

sessionData deepCopy(const sessionData& data) {
  sessionData copy = data;
  for (Session& s : copy.Sessions) {
    s.Favorites = std::make_shared<const std::map<std::string, Favorite>>(*s.Favorites);
  }
  return copy;
}

}  // namespace

int main(int argc, char** argv) {
  int changes = 15;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--changes" && i + 1 < argc) changes = std::max(1, std::atoi(argv[++i]));
  }
  std::random_device random;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kestrum-store-bench-" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  const sessionData data = largeStore(200, 200);
  if (!writeJSON(dir / "sessions.json", data)) return 1;
  const auto fileSize = std::filesystem::file_size(dir / "sessions.json");

  // Opening, each reader three times, median; what the previous round read
  // is freed before the clock starts.
  std::unique_ptr<SessionStore> store;
  const double openMs = medianOf(3, [&] {
    store.reset();
    const auto start = Clock::now();
    store = std::move(newStore(dir).value());
    return sinceMs(start);
  });
  auto treeRead = std::make_unique<sessionData>();
  const double treeOpenMs = medianOf(3, [&] {
    treeRead = std::make_unique<sessionData>();
    const auto start = Clock::now();
    const std::string text = readWholeFile(dir / "sessions.json").value();
    if (!bench::tree::decode(text, *treeRead)) std::abort();
    return sinceMs(start);
  });
  const std::string fileText = readWholeFile(dir / "sessions.json").value();
  const double decodeMs = medianOf(3, [&] {
    treeRead = std::make_unique<sessionData>();
    const auto start = Clock::now();
    if (!json::decode(fileText, *treeRead)) std::abort();
    return sinceMs(start);
  });
  const double treeDecodeMs = medianOf(3, [&] {
    treeRead = std::make_unique<sessionData>();
    const auto start = Clock::now();
    if (!bench::tree::decode(fileText, *treeRead)) std::abort();
    return sinceMs(start);
  });
  treeRead.reset();

  const double changeMs = medianMilliseconds(changes, [&](int i) {
    const std::string id = data.Sessions[static_cast<size_t>(i * 37) % data.Sessions.size()].ID;
    const auto changed = store->change(id, [i](Session& s, sessionData&) {
      s.Ratings = withEntry(s.Ratings, "moment-" + std::to_string(i), int64_t{1 + i % 5});
    });
    if (!changed) std::abort();
  });
  const sessionData current = store->list();
  const double sharedCopyMs = medianMilliseconds(changes, [&](int) { sessionData copy = current; });
  const double deepCopyMs = medianMilliseconds(changes, [&](int) { sessionData copy = deepCopy(current); });
  std::string text;
  const double encodeMs = medianMilliseconds(changes, [&](int) { text = json::encode(current).value(); });
  const double writeMs = medianMilliseconds(changes, [&](int) {
    if (!writeFileReplacing(dir / "copy.json", text)) std::abort();
  });
  const double plainWriteMs = medianMilliseconds(changes, [&](int) { writeWithoutFlush(dir / "plain.json", text); });

  // get() on an idle store, then while another thread changes back to back.
  const std::string readID = data.Sessions[7].ID;
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  const Latency idle = getLatency(*store, readID, stop);
  stopper.join();
  stop = false;
  int written = 0;
  std::thread writer([&] {
    for (int i = 0; i < changes; ++i, ++written) {
      const auto changed = store->change(data.Sessions[static_cast<size_t>(i) % 5].ID, [i](Session& s, sessionData&) {
        s.Rejected = withEntry(s.Rejected, "moment-" + std::to_string(i), true);
      });
      if (!changed) std::abort();
    }
    stop = true;
  });
  const Latency busy = getLatency(*store, readID, stop);
  writer.join();
  std::filesystem::remove_all(dir);

  std::printf("store of 200 sessions x 200 favourites, file %.1f MB\n", fileSize / 1e6);
  std::printf("  open (newStore, median of 3)   %8.0f ms   tree reader %8.0f ms   ratio old/new %.1fx\n",
              openMs, treeOpenMs, treeOpenMs / openMs);
  std::printf("    JSON decode alone            %8.0f ms   tree reader %8.0f ms   ratio old/new %.1fx\n",
              decodeMs, treeDecodeMs, treeDecodeMs / decodeMs);
  std::printf("  change (median of %d)          %8.1f ms\n", changes, changeMs);
  std::printf("    working copy, shared         %8.3f ms\n", sharedCopyMs);
  std::printf("    working copy, deep           %8.1f ms (for comparison)\n", deepCopyMs);
  std::printf("    JSON encode                  %8.1f ms\n", encodeMs);
  std::printf("    file write, flushed + rename %8.1f ms   without flushes %6.1f ms   flush cost %+.1f ms per change\n",
              writeMs, plainWriteMs, writeMs - plainWriteMs);
  std::printf("  get(): idle median %.1f us, worst %.0f us; during %d changes median %.1f us, worst %.0f us\n",
              idle.median, idle.worst, written, busy.median, busy.worst);
  std::printf("    worst get() during changes / one change = %.3f (a reader held up by a write would be ~1)\n",
              busy.worst / 1000 / changeMs);
  return 0;
}
