// Marks on one moment of an analysed demo: rating, cross and star.
#include "service/commands.h"

namespace kestrum {
namespace {

// The page offers the same range on every card (ratingMax in web/app/facts.js).
constexpr std::string_view kRatingOutOfRange = "Выбери рейтинг от 1 до 5 или сними оценку.";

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
  Favorite star{static_cast<const DemoInfo&>(demo), moment};
  star.Demo.Path.clear();  // a star keeps the demo's facts, never its file path
  auto changed = app.store->change(session.ID, [&](Session& target, sessionData&) {
    target.Favorites = selected ? withEntry(target.Favorites, moment.ID, star)
                                : withoutEntry(target.Favorites, moment.ID);
  });
  apiResult result;
  result.answer.set("session", changed ? *changed : Session{});
  return withErrorOf(result, changed);
}

}  // namespace kestrum
