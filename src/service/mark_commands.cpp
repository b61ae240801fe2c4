// Marks on moments of analysed demos: rating, cross and star, and the stars
// of many moments at once.
#include <map>

#include "service/commands.h"

namespace kestrum {
namespace {

// The page offers the same range on every card (ratingMax in web/app/facts.js).
constexpr std::string_view kRatingOutOfRange = "Выбери рейтинг от 1 до 5 или сними оценку.";
constexpr std::string_view kTooManyMoments = "Слишком много моментов в одном запросе.";

// A star keeps the demo's facts, never its file path.
Favorite starOf(const Demo& demo, const Moment& moment) {
  Favorite star{static_cast<const DemoInfo&>(demo), moment};
  star.Demo.Path.clear();
  return star;
}

}  // namespace

apiResult rateMoment(App& app, const Session& session, const Moment& moment,
                     std::optional<int64_t> rating) {
  if (!rating || *rating < 0 || *rating > 5) return commandFailed(std::string(kRatingOutOfRange));
  const int64_t value = *rating;
  auto changed = app.store->change(session.ID, [&](Session& target, sessionData&) {
    target.Ratings = value == 0 ? withoutEntry(target.Ratings, moment.ID)
                                : withEntry(target.Ratings, moment.ID, value);
  });
  apiResult result;
  result.answer.set("rating", value);
  return withErrorOf(result, changed);
}

apiResult rejectMoment(App& app, const Session& session, const Moment& moment, bool selected) {
  auto changed = app.store->change(session.ID, [&](Session& target, sessionData&) {
    target.Rejected = selected ? withEntry(target.Rejected, moment.ID, true)
                               : withoutEntry(target.Rejected, moment.ID);
  });
  apiResult result;
  result.answer.set("rejected", selected);
  return withErrorOf(result, changed);
}

apiResult favoriteMoment(App& app, const Session& session, const Demo& demo, const Moment& moment,
                         bool selected) {
  const Favorite star = starOf(demo, moment);
  auto changed = app.store->change(session.ID, [&](Session& target, sessionData&) {
    target.Favorites = selected ? withEntry(target.Favorites, moment.ID, star)
                                : withoutEntry(target.Favorites, moment.ID);
  });
  apiResult result;
  result.answer.set("session", changed ? *changed : Session{});
  return withErrorOf(result, changed);
}

apiResult favoriteMoments(App& app, const Session& session, const std::vector<MomentRef>& moments,
                          bool selected) {
  if (moments.size() > kMostMomentsAtOnce) return commandFailed(std::string(kTooManyMoments));
  // Every item is found before anything changes, each demo listed and read
  // once however many of its moments come.
  std::map<DemoID, Demo> demos;
  std::vector<std::pair<std::string, Favorite>> stars;
  stars.reserve(moments.size());
  for (const MomentRef& item : moments) {
    auto known = demos.find(item.Demo);
    if (known == demos.end()) {
      auto found = app.sources.find(session.Folder, item.Demo);
      if (!found) return commandFailed(found.error());
      if (!*found) return commandFailed(std::string(kDemoChanged));
      auto demo = app.catalog->read(**found);
      if (!demo) return commandFailed(demo.error());
      known = demos.emplace(item.Demo, std::move(*demo)).first;
    }
    const Moment* moment = nullptr;
    for (const Moment& candidate : known->second.Moments) {
      if (candidate.ID == item.Moment) {
        moment = &candidate;
        break;
      }
    }
    if (moment == nullptr) return commandFailed(std::string(kMomentNotFound));
    stars.emplace_back(moment->ID, starOf(known->second, *moment));
  }

  apiResult result;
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
