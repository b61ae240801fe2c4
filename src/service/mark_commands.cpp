// Marks on moments of analysed demos: rating, cross and star, and the stars
// of many moments at once.
#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "service/commands.h"

namespace kestrum {
namespace {

// How many threads read the analyses of one bulk request.
constexpr size_t kReadersAtOnce = 4;

// The analysis of the demo `id` of the session's folder, as the one-moment
// form finds it.
Result<Demo> analysisOf(App& app, const Session& session, const DemoID& id) {
  auto found = app.sources.find(session.Folder, id);
  if (!found) return fail(found.error());
  if (!*found) return fail(Message::DemoChanged);
  return app.catalog->read(**found);
}

// A star keeps the demo's facts, never its file path.
Favorite starOf(const Demo& demo, const Moment& moment) {
  Favorite star{static_cast<const DemoInfo&>(demo), moment};
  star.Demo.Path.clear();
  return star;
}

}  // namespace

ApiResult rateMoment(App& app, const Session& session, const Moment& moment,
                     std::optional<int64_t> rating) {
  if (!rating || *rating < 0 || *rating > 5) return commandFailed(Message::RatingOutOfRange);
  const int64_t value = *rating;
  auto changed = app.store->change(session.ID, [&](Session& target, sessionData&) {
    target.Ratings = value == 0 ? withoutEntry(target.Ratings, moment.ID)
                                : withEntry(target.Ratings, moment.ID, value);
  });
  ApiResult result;
  result.answer.set("rating", value);
  return withErrorOf(result, changed);
}

ApiResult rejectMoment(App& app, const Session& session, const Moment& moment, bool selected) {
  auto changed = app.store->change(session.ID, [&](Session& target, sessionData&) {
    target.Rejected = selected ? withEntry(target.Rejected, moment.ID, true)
                               : withoutEntry(target.Rejected, moment.ID);
  });
  ApiResult result;
  result.answer.set("rejected", selected);
  return withErrorOf(result, changed);
}

ApiResult favoriteMoment(App& app, const Session& session, const Demo& demo, const Moment& moment,
                         bool selected) {
  const Favorite star = starOf(demo, moment);
  auto changed = app.store->change(session.ID, [&](Session& target, sessionData&) {
    target.Favorites = selected ? withEntry(target.Favorites, moment.ID, star)
                                : withoutEntry(target.Favorites, moment.ID);
  });
  ApiResult result;
  result.answer.set("session", changed ? *changed : Session{});
  return withErrorOf(result, changed);
}

ApiResult favoriteMoments(App& app, const Session& session, const std::vector<MomentRef>& moments,
                          bool selected) {
  if (moments.size() > kMostMomentsAtOnce) return commandFailed(Message::TooManyMoments);
  // Each demo named is listed and read once, however many of its moments
  // come, on a few threads: a cached analysis costs about as much to read
  // as the rest of the request together.
  std::map<DemoID, size_t> index;
  std::vector<DemoID> named;
  for (const MomentRef& item : moments) {
    if (index.emplace(item.Demo, named.size()).second) named.push_back(item.Demo);
  }
  std::vector<Result<Demo>> analyses(named.size(), Result<Demo>(fail(Error())));
  {
    std::mutex mu;
    size_t next = 0;  // under mu
    auto work = [&] {
      for (;;) {
        size_t at;
        {
          std::lock_guard lock(mu);
          if (next == named.size()) return;
          at = next++;
        }
        analyses[at] = analysisOf(app, session, named[at]);
      }
    };
    std::vector<std::thread> readers;
    for (size_t i = 1; i < std::min(named.size(), kReadersAtOnce); ++i) {
      try {
        readers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no thread to be had: the others, this one included, read the rest
      }
    }
    work();
    for (std::thread& reader : readers) reader.join();
  }

  // Every item is checked, in order, before anything changes: the first
  // that fails fails the request with the error the one-moment form gives.
  std::vector<std::pair<std::string, Favorite>> stars;
  stars.reserve(moments.size());
  for (const MomentRef& item : moments) {
    const Result<Demo>& demo = analyses[index.at(item.Demo)];
    if (!demo) return commandFailed(demo.error());
    const Moment* moment = nullptr;
    for (const Moment& candidate : demo->Moments) {
      if (candidate.ID == item.Moment) {
        moment = &candidate;
        break;
      }
    }
    if (moment == nullptr) return commandFailed(Message::MomentNotFound);
    stars.emplace_back(moment->ID, starOf(*demo, *moment));
  }

  ApiResult result;
  if (stars.empty()) {
    result.answer.set("favoriteCount", static_cast<int64_t>(session.Favorites ? session.Favorites->size() : 0));
    return result;
  }
  auto changed = app.store->change(session.ID, [&](Session& target, sessionData&) {
    auto next = target.Favorites ? std::make_shared<std::map<std::string, Favorite>>(*target.Favorites)
                                 : std::make_shared<std::map<std::string, Favorite>>();
    for (auto& [id, star] : stars) {
      if (selected) next->insert_or_assign(id, star);
      else next->erase(id);
    }
    target.Favorites = std::move(next);
  });
  if (!changed) return commandFailed(changed.error());
  result.answer.set("favoriteCount", static_cast<int64_t>(changed->Favorites ? changed->Favorites->size() : 0));
  return result;
}

}  // namespace kestrum
