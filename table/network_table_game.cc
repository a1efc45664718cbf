/*
 * Connects the match driver to a table game played over the network. initOnline builds the game
 * and gives it this adapter, network() hands the adapter out, and the driver then reads and
 * changes the table through it. The adapter holds a plain reference to the game, so it must not be
 * used once the game is gone. While the presenter is missing presenter() throws, but calls that
 * can do without it or the view skip that step or return an empty list.
 */
#include "table/network_table_game.h"

#include <utility>

#include "base/errors.h"
#include "table/card_sprite.h"
#include "table/table_game.h"

namespace vellisar {

// cardSlots passes zone numbers on unconverted, so both sides must use the same number for the
// widow.
static_assert(kNetworkWidowZone == kZoneWidow);

std::shared_ptr<TableGame> TableGame::initOnline(SettingsStore& settings, Scheduler& scheduler,
                                                 CardArtStore& art, std::function<void()> onChanged,
                                                 std::array<std::string, 3> seatNames,
                                                 Agreements rules, GameLog& log) {
  TableMatchSetup setup{.online = true, .seed = 0, .rules = std::move(rules)};
  auto game = std::make_shared<TableGame>(settings, scheduler, art, std::move(setup),
                                          std::move(seatNames), log);
  game->setOnChanged(std::move(onChanged));
  game->network_ = std::make_shared<NetworkTableGame>(*game);
  return game;
}

NetworkTableGame& TableGame::network() {
  if (!network_) throw StateError("not a network table");
  // The cast is unchecked and relies on initOnline having stored a NetworkTableGame here.
  return static_cast<NetworkTableGame&>(*network_);
}

HumanSeatQuestions& NetworkTableGame::questions() { return game_.match_; }

MatchPresenter& NetworkTableGame::presenter() {
  if (!game_.presenter_) throw StateError("the network table has not loaded");
  return *game_.presenter_;
}

void NetworkTableGame::setPresenterFastForward(bool on) { game_.setPresenterFastForward(on); }

void NetworkTableGame::setPresenterRunningScores(const std::array<Points, 3>& scores) {
  if (game_.presenter_) game_.presenter_->setRunningScores(scores);
  game_.refreshSeatPanels();
}

void NetworkTableGame::clearPreMovedCard() {
  if (game_.presenter_) game_.presenter_->clearPreMovedCard();
}

std::vector<CardSlot> NetworkTableGame::cardSlots() const {
  std::vector<CardSlot> slots;
  if (!game_.view_) return slots;
  for (const auto& sprite : game_.view_->cards()) {
    slots.push_back({sprite->card(), sprite->zone, sprite->order});
  }
  return slots;
}

// Each sprite keeps its card and takes the other's zone and order: cards at zone 0, order 3 and
// zone 2, order 5 end up at 2/5 and 0/3.
void NetworkTableGame::swapCardSlots(Card a, Card b) {
  if (a == b || !game_.view_) return;
  auto first = game_.view_->spriteOf(a);
  auto second = game_.view_->spriteOf(b);
  // Both sprites are checked before either changes, so a throw leaves the table as it was. If both
  // are missing, the message names a.
  if (!first || !second) throw StateError("no sprite for " + (first ? b : a).toString());
  std::swap(first->zone, second->zone);
  std::swap(first->order, second->order);
  game_.view_->relayout();
}

std::array<std::string, 3>& NetworkTableGame::seatNames() { return game_.seatNames_; }

std::string NetworkTableGame::tableSeatLabel(int seat) const {
  if (seat < 0 || seat > 2) return {};
  if (seat == 0 && !game_.settings_.showYouOnTable()) return {};
  return game_.seatNames_[static_cast<size_t>(seat)];
}

// Changes only the text on the view; the array behind seatNames() is stored separately.
void NetworkTableGame::setSeatName(int seat, const std::string& text) {
  if (game_.view_) game_.view_->setSeatName(seat, text);
}

void NetworkTableGame::highlightSeat(std::optional<int> seat) {
  if (game_.view_) game_.view_->highlightSeat(seat);
}

void NetworkTableGame::setMatchResult(MatchResult result) {
  // Stored before the callback runs, so a listener can already read matchResult().
  result_ = std::move(result);
  if (game_.onChanged_) game_.onChanged_();
}

Future<void> NetworkTableGame::loaded() const { return game_.loaded(); }

bool NetworkTableGame::isLoaded() const { return game_.loaded_; }

}  // namespace vellisar
